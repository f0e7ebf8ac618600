#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "evaluation/report_files.h"

// JSON pieces the analysis outputs share: a string literal of UTF-8 text,
// and a number as the reports write it (null when it is not finite, as a
// faithful product that left the float range can be).
inline std::string JsonText(std::string_view utf8) { return JsonString(utf8); }
inline std::string JsonNumber(double value) { return std::isfinite(value) ? RealText(value) : std::string("null"); }
