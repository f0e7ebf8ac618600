#include "engine/timing.h"

#include <ctime>

Duration SplitDuration(int32_t s) {
  Duration d;
  d.hours = s / 3600 - (s / 86400) * 24;
  d.minutes = s / 60 - (s / 3600) * 60;
  d.seconds = s - (s / 60) * 60;
  return d;
}

int64_t WallClockSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
