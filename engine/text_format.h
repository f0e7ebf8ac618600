#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// printf-style formatting for the report files and figures, independent of
// the process locale: a decimal comma can never reach a file. Supported
// conversions: %d, %ld, %s, %<width>s (right-aligned, never cut), %f,
// %.<precision>f and %%. A float that is not a number prints as "nan".
class FormatArg {
 public:
  FormatArg(int32_t value) : m_kind(Kind::Integer), m_integer(value) {}
  FormatArg(int64_t value) : m_kind(Kind::Integer), m_integer(value) {}
  FormatArg(double value) : m_kind(Kind::Real), m_real(value) {}
  FormatArg(float value) : m_kind(Kind::Real), m_real(value) {}
  FormatArg(std::string_view value) : m_kind(Kind::Text), m_text(value) {}
  FormatArg(const std::string& value) : m_kind(Kind::Text), m_text(value) {}
  FormatArg(const char* value) : m_kind(Kind::Text), m_text(value) {}

  enum class Kind { Integer, Real, Text };
  Kind kind() const { return m_kind; }
  int64_t integer() const { return m_integer; }
  double real() const { return m_real; }
  std::string_view text() const { return m_text; }

 private:
  Kind m_kind;
  int64_t m_integer = 0;
  double m_real = 0.0;
  std::string_view m_text;
};

// Appends the formatted text to `out`.
void AppendFormat(std::string& out, std::string_view format, std::initializer_list<FormatArg> args);
std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

// A real number in fixed notation with `precision` decimals, as "%.Nf" prints it.
std::string FormatFixed(double value, int precision);
void AppendFixed(std::string& out, double value, int precision);
