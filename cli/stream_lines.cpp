/*
 * Splits a byte source into lines; Fill reads a new block of up to 1 MiB whenever Next has used up
 * the last one.
 */
#include "cli/stream_lines.h"

#include <cstring>

bool CStreamLines::Next(std::string_view& line, bool& tooLong) {
  m_line.clear();
  tooLong = false;
  bool any = false;
  for (;;) {
    if (m_pos == m_filled) {
      if (m_ended || !Fill()) break;
    }
    any = true;
    const char* start = m_buffer.data() + m_pos;
    const void* lf = std::memchr(start, '\n', m_filled - m_pos);
    const size_t take = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - start) : m_filled - m_pos;
    if (!tooLong) {
      // Past m_maxLine the line is dropped, but its bytes are still consumed up to the LF, and it
      // comes back empty with tooLong set.
      if (m_line.size() + take > m_maxLine) {
        tooLong = true;
        m_line.clear();
      } else {
        m_line.append(start, take);
      }
    }
    m_pos += take;
    if (lf != nullptr) {
      ++m_pos;
      break;
    }
  }
  // A last line without an LF is still returned; Next gives false only when no byte was read.
  if (!any) return false;
  ++m_number;
  if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
  line = m_line;
  return true;
}

bool CStreamLines::Fill() {
  m_buffer.resize(1 << 20);
  const int64_t got = m_source(m_buffer.data(), m_buffer.size());
  m_pos = 0;
  m_filled = 0;
  // A negative count marks a read error, and both it and zero end the stream.
  if (got < 0) m_failed = true;
  if (got <= 0) {
    m_ended = true;
    return false;
  }
  m_filled = static_cast<size_t>(got);
  if (m_endAtCtrlZ) {
    if (const void* eof = std::memchr(m_buffer.data(), '\x1A', m_filled)) {
      m_filled = static_cast<size_t>(static_cast<const char*>(eof) - m_buffer.data());
      m_ended = true;
      return m_filled > 0;
    }
  }
  return true;
}
