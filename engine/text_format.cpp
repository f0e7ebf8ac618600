/*
 * Turns a printf-style format and a list of FormatArg values into text by walking the format once,
 * copying literal runs and taking one argument per conversion in order. Integers go through
 * std::to_chars, strings are appended as they are, and reals go through AppendFixed. For six
 * decimals of a value that is exactly a float, AppendFixed first tries an exact integer route, and
 * otherwise it uses to_chars in fixed notation. Every piece is right-aligned to its width with
 * leading spaces and is never cut, and no step reads the locale.
 */
#include "engine/text_format.h"

#include <charconv>
#include <cmath>


namespace {

// Pads on the left only when the piece is shorter than the width, so a width of 0 or a longer
// piece is appended unchanged.
void AppendPadded(std::string& out, std::string_view piece, int width) {
  if (static_cast<int>(piece.size()) < width) out.append(static_cast<size_t>(width) - piece.size(), ' ');
  out.append(piece);
}

// "%.6f" of a value that came from a float, by exact integer arithmetic: the
// float is m * 2^-k, so value * 10^6 = m * 10^6 / 2^k, rounded half to even
// as printf rounds. Returns false where this does not apply.
bool FixedSixFromFloat(double value, char* buffer, size_t& length) {
  const auto f = static_cast<float>(value);
  // Only a value that is exactly a non-negative float below 2^20 qualifies; NaN fails the >= test
  // and negatives fail it too, so both fall to the other branches of AppendFixed.
  if (static_cast<double>(f) != value || !(value >= 0.0) || value >= 1048576.0) return false;
  int exponent = 0;
  const float fraction = std::frexp(f, &exponent);  // f = fraction * 2^exponent, fraction in [0.5, 1)
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 24));  // f = mantissa * 2^(exponent - 24)
  // For example 0.5 gives fraction 0.5, exponent 0, mantissa 2^23 and shift 24, so scaled is 2^23
  // * 10^6 >> 24 = 500000, printed as 0.500000.
  const int shift = 24 - exponent;  // f = mantissa / 2^shift
  uint64_t scaled = 0;
  if (f != 0.0f) {
    if (shift <= 0) return false;
    if (shift >= 64) {
      scaled = 0;  // far below half a millionth
    } else {
      const uint64_t n = mantissa * 1000000ull;  // below 2^44
      scaled = n >> shift;
      const uint64_t rest = n & ((uint64_t{1} << shift) - 1);
      const uint64_t half = uint64_t{1} << (shift - 1);
      // Rounds half to even: a remainder above half rounds up, and one exactly at half rounds up
      // only when the kept last digit is odd.
      if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
    }
  }
  const uint64_t whole = scaled / 1000000;
  uint64_t part = scaled % 1000000;
  const auto result = std::to_chars(buffer, buffer + 32, whole);
  char* p = result.ptr;
  *p++ = '.';
  // Fills the six decimals from right to left so the fraction's leading zeros stay; part 5000
  // becomes 005000.
  for (int i = 5; i >= 0; --i) {
    p[i] = static_cast<char>('0' + part % 10);
    part /= 10;
  }
  length = static_cast<size_t>(p + 6 - buffer);
  return true;
}

void AppendFixed(std::string& out, double value, int precision, int width) {
  char buffer[400];
  std::string_view piece;
  size_t length = 0;
  // The exact route is tried only for precision 6; a NaN or an infinity never passes it and is
  // spelled out below.
  if (precision == 6 && FixedSixFromFloat(value, buffer, length)) {
    piece = std::string_view(buffer, length);
  } else if (std::isnan(value)) {
    piece = "nan";
  } else if (std::isinf(value)) {
    piece = value < 0 ? "-inf" : "inf";
  } else {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    piece = std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
  }
  AppendPadded(out, piece, width);
}

void AppendInteger(std::string& out, int64_t value, int width) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  AppendPadded(out, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)), width);
}

}  // namespace

// Each conversion takes the next argument whatever its kind; a conversion other than d, f or s
// still uses up its argument and prints nothing.
void AppendFormat(std::string& out, std::string_view format, std::initializer_list<FormatArg> args) {
  auto next = args.begin();
  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format.substr(i));
      return;
    }
    out.append(format.substr(i, percent - i));
    size_t j = percent + 1;
    if (j < format.size() && format[j] == '%') {
      out.push_back('%');
      i = j + 1;
      continue;
    }
    // [width][.precision][l]conversion
    int width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') width = width * 10 + (format[j++] - '0');
    // Precision defaults to 6 as in printf, and a bare '.' with no digits means 0.
    int precision = 6;
    if (j < format.size() && format[j] == '.') {
      precision = 0;
      ++j;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') precision = precision * 10 + (format[j++] - '0');
    }
    while (j < format.size() && format[j] == 'l') ++j;
    // A format that ends inside a specification drops that specification.
    if (j >= format.size()) return;
    const char conversion = format[j];
    i = j + 1;
    // With no argument left, the conversion prints nothing and the format goes on.
    if (next == args.end()) continue;
    const FormatArg& arg = *next++;
    const bool real = arg.kind() == FormatArg::Kind::Real;
    switch (conversion) {
      case 'd':
        // %d of a real truncates toward zero through the cast; %f of an integer prints it as a
        // double.
        AppendInteger(out, real ? static_cast<int64_t>(arg.real()) : arg.integer(), width);
        break;
      case 'f':
        AppendFixed(out, real ? arg.real() : static_cast<double>(arg.integer()), precision, width);
        break;
      case 's':
        AppendPadded(out, arg.text(), width);
        break;
      default:
        break;
    }
  }
}

void AppendFixed(std::string& out, double value, int precision) { AppendFixed(out, value, precision, 0); }

std::string FormatFixed(double value, int precision) {
  std::string out;
  AppendFixed(out, value, precision, 0);
  return out;
}

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  AppendFormat(out, format, args);
  return out;
}
