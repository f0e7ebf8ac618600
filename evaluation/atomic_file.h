#pragma once

#include <string>
#include <string_view>

// Writes `bytes` to `path` through a temporary file in the same folder that
// is renamed over `path` only once it is complete and closed, so that a
// reader never sees a half-written file and a failure leaves any earlier
// file as it was. Gives an empty string on success, otherwise the reason
// (the temporary file is removed).
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);
