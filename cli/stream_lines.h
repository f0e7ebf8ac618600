#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Lines of a file or of standard input, read in blocks: a line runs to
// its LF (removed, with a CR before it). A line longer than
// `maxLine` bytes is reported as too long, without being held.
class CStreamLines {
 public:
  using Source = std::function<int64_t(char*, size_t)>;
  CStreamLines(Source source, bool endAtCtrlZ, size_t maxLine)
      : m_source(std::move(source)), m_endAtCtrlZ(endAtCtrlZ), m_maxLine(maxLine) {}

  // The next line; false at the end (or after a read error: Failed()).
  bool Next(std::string_view& line, bool& tooLong);
  int64_t LineNumber() const { return m_number; }
  bool Failed() const { return m_failed; }

 private:
  bool Fill();

  Source m_source;
  bool m_endAtCtrlZ;
  size_t m_maxLine;
  std::vector<char> m_buffer;
  size_t m_pos = 0;
  size_t m_filled = 0;
  bool m_ended = false;
  bool m_failed = false;
  std::string m_line;
  int64_t m_number = 0;
};
