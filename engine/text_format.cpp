#include "engine/text_format.h"

#include <charconv>
#include <cmath>


namespace {

void AppendPadded(std::string& out, std::string_view piece, int width) {
  if (static_cast<int>(piece.size()) < width) out.append(static_cast<size_t>(width) - piece.size(), ' ');
  out.append(piece);
}

void AppendFixed(std::string& out, double value, int precision, int width) {
  char buffer[400];
  std::string_view piece;
  if (std::isnan(value)) {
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
    int precision = 6;
    if (j < format.size() && format[j] == '.') {
      precision = 0;
      ++j;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') precision = precision * 10 + (format[j++] - '0');
    }
    while (j < format.size() && format[j] == 'l') ++j;
    if (j >= format.size()) return;
    const char conversion = format[j];
    i = j + 1;
    if (next == args.end()) continue;
    const FormatArg& arg = *next++;
    const bool real = arg.kind() == FormatArg::Kind::Real;
    switch (conversion) {
      case 'd':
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
