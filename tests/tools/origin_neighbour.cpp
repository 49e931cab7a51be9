// The library that the $ORIGIN stand-ins of the component need, beside them:
// found only through their $ORIGIN.
extern "C" __attribute__((visibility("default"))) int M4qOriginNeighbour() { return 1; }
