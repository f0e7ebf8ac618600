#pragma once

#include <string>

// Croatian, code page 1250 text for a system error number, as the reason in
// a message ("pristup nije dopušten", "na disku nema mjesta", ...).
std::string ErrorReason(int error);

// The reason of a write refused because its target exists and is not a
// regular file (a device, a pipe, a socket); no errno has this value.
inline constexpr int kNotRegularFile = -1000;
