#pragma once

#include <cstdint>
#include <string>

// A wall-clock span in whole seconds split into hours (whole days dropped),
// minutes and seconds, with division truncating toward zero.
struct Duration {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
};

Duration SplitDuration(int32_t elapsedSeconds);

// "%d h, %d m, %d s", as the analysis dialogs and the batch runner show a time.
std::string FormatDuration(int32_t hours, int32_t minutes, int32_t seconds);

// Wall-clock time in whole seconds.
int64_t WallClockSeconds();
