#pragma once

#include <cstdint>

// A wall-clock span in whole seconds split into hours (whole days dropped),
// minutes and seconds, with division truncating toward zero.
struct Duration {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
};

Duration SplitDuration(int32_t elapsedSeconds);

// Wall-clock time in whole seconds.
int64_t WallClockSeconds();
