#include "engine/text_format.h"

#include <charconv>
#include <cmath>

std::string FormatFixed(double value, int precision) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  return std::string(buffer, result.ptr);
}

void AppendFormat(std::string& out, std::string_view format, std::initializer_list<FormatArg> args) {
  auto next = args.begin();
  const auto take = [&]() -> const FormatArg* { return next == args.end() ? nullptr : &*next++; };
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // Parse [width][.precision][l]conversion.
    size_t j = i + 1;
    int width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') width = width * 10 + (format[j++] - '0');
    int precision = 6;
    if (j < format.size() && format[j] == '.') {
      precision = 0;
      ++j;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') precision = precision * 10 + (format[j++] - '0');
    }
    while (j < format.size() && format[j] == 'l') ++j;
    if (j >= format.size()) break;
    const char conversion = format[j];
    i = j;
    const FormatArg* arg = take();
    std::string piece;
    if (arg != nullptr) {
      switch (conversion) {
        case 'd':
          piece = arg->kind() == FormatArg::Kind::Integer ? std::to_string(arg->integer())
                                                          : std::to_string(static_cast<int64_t>(arg->real()));
          break;
        case 'f':
          piece = FormatFixed(arg->kind() == FormatArg::Kind::Real ? arg->real() : static_cast<double>(arg->integer()),
                              precision);
          break;
        case 's':
          piece = std::string(arg->text());
          break;
        default:
          break;
      }
    }
    if (static_cast<int>(piece.size()) < width) out.append(static_cast<size_t>(width) - piece.size(), ' ');
    out += piece;
  }
}

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  AppendFormat(out, format, args);
  return out;
}
