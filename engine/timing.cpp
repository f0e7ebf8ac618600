/*
 * Splits seconds into hours, minutes and seconds and formats them; 90061 s drops one day and gives
 * 1 h, 1 m, 1 s.
 */
#include "engine/timing.h"

#include <ctime>

#include "engine/text_format.h"

Duration SplitDuration(int32_t s) {
  Duration d;
  d.hours = s / 3600 - (s / 86400) * 24;
  d.minutes = s / 60 - (s / 3600) * 60;
  d.seconds = s - (s / 60) * 60;
  return d;
}

int64_t WallClockSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::string FormatDuration(int32_t hours, int32_t minutes, int32_t seconds) {
  return Format("%d h, %d m, %d s", {hours, minutes, seconds});
}
