#pragma once

#include <string>

// Croatian, code page 1250 text for a system error number, as the reason in
// a message ("pristup nije dopušten", "na disku nema mjesta", ...).
std::string ErrorReason(int error);
