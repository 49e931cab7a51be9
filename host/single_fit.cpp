#include "host/single_fit.h"

#include <cmath>
#include <limits>

namespace hart {

bool FitsSingle(double number) {
  return std::isfinite(number) && std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace hart
