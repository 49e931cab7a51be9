// A stand-in library for the export check, built with hidden visibility: a
// weak definition of an export is an export (the loader finds it), a weak
// reference that nothing defines is not, nor is a function kept hidden.
extern "C" {

__attribute__((weak, visibility("default"))) int DllCanUnloadNow() { return 0; }
__attribute__((visibility("default"))) int DllUnregisterServer() { return 0; }
__attribute__((weak)) int DllRegisterServer();  // referenced, defined nowhere
int DllGetClassObject() { return 1; }           // hidden

__attribute__((visibility("default"))) int RegisterIfThere() {
  return DllRegisterServer != nullptr ? DllRegisterServer() : 1;
}

}  // extern "C"
