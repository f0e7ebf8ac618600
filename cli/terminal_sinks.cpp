/*
 * Draws progress as a 30-character bar on one terminal line, only when the stream is a terminal,
 * and writes messages as UTF-8 lines.
 */
#include "cli/terminal_sinks.h"

#include <unistd.h>

#include "settings/codepage.h"

CTerminalProgress::CTerminalProgress(std::FILE* stream)
    : m_stream(stream), m_enabled(isatty(fileno(stream)) != 0) {}

void CTerminalProgress::Open() { m_position = m_lower; m_drawn = -1; }

// The process line and the label are not shown.
void CTerminalProgress::SetTexts(std::string_view title, std::string_view, std::string_view,
                                 std::string_view status) {
  m_title = cp1250::ToUtf8(title);
  m_status = cp1250::ToUtf8(status);
}

void CTerminalProgress::SetStatus(std::string_view status) { m_status = cp1250::ToUtf8(status); }

void CTerminalProgress::Refresh() {
  m_drawn = -1;
  Draw();
}

void CTerminalProgress::SetRange(int32_t lower, int32_t upper) {
  m_lower = lower;
  m_upper = upper;
  m_position = lower;
}

void CTerminalProgress::SetStep(int32_t step) { m_step = step; }

void CTerminalProgress::Step() {
  m_position += m_step;
  // Like a progress bar control, a step past the end starts again from empty.
  if (m_position > m_upper) m_position = m_lower + (m_position - m_upper);
  Draw();
}

void CTerminalProgress::Draw() {
  if (!m_enabled) return;
  // A span of at least 1 keeps an empty or inverted range from dividing by zero.
  const int32_t span = m_upper > m_lower ? m_upper - m_lower : 1;
  const int width = 30;
  // Position 50 in 0 to 100 fills 50 × 30 / 100 = 15 cells; a step that moves no cell draws
  // nothing.
  const int filled = static_cast<int>(static_cast<int64_t>(m_position - m_lower) * width / span);
  if (filled == m_drawn) return;
  m_drawn = filled;
  std::string bar(static_cast<size_t>(filled < 0 ? 0 : filled > width ? width : filled), '#');
  bar.resize(width, '.');
  // The carriage return goes back to the line start, and the ANSI erase clears what a longer
  // earlier line left.
  std::fprintf(m_stream, "\r%s [%s] %s\x1b[K", m_title.c_str(), bar.c_str(), m_status.c_str());
  std::fflush(m_stream);
}

void CTerminalProgress::Close() {
  if (!m_enabled) return;
  std::fprintf(m_stream, "\r\x1b[K");
  std::fflush(m_stream);
}

void CStreamMessages::ShowMessage(std::string_view text) {
  ++m_count;
  std::fprintf(m_stream, "%s\n", cp1250::ToUtf8(text).c_str());
  std::fflush(m_stream);
}
