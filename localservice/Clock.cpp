/*
 * Counts whole seconds on the steady clock, which wall-clock changes never move.
 */
#include "localservice/Clock.h"

namespace localservice {

std::chrono::seconds SystemClock::Now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace localservice
