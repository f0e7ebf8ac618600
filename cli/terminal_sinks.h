#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/sinks.h"

// Progress as a one-line bar on a terminal; silent when the stream is not one.
class CTerminalProgress final : public IProgressSink {
 public:
  explicit CTerminalProgress(std::FILE* stream);
  void Open() override;
  void SetTexts(std::string_view title, std::string_view processLine, std::string_view label,
                std::string_view status) override;
  void SetStatus(std::string_view status) override;
  void Refresh() override;
  void SetRange(int32_t lower, int32_t upper) override;
  void SetStep(int32_t step) override;
  void Step() override;
  void Close() override;

 private:
  void Draw();
  std::FILE* m_stream;
  bool m_enabled;
  std::string m_title;
  std::string m_status;
  int32_t m_lower = 0;
  int32_t m_upper = 100;
  int32_t m_step = 10;
  int32_t m_position = 0;
  int32_t m_drawn = -1;
};

// Messages on a stream, converted from code page 1250 to UTF-8.
class CStreamMessages final : public IMessageSink {
 public:
  explicit CStreamMessages(std::FILE* stream) : m_stream(stream) {}
  void ShowMessage(std::string_view text) override;
  int count() const { return m_count; }

 private:
  std::FILE* m_stream;
  int m_count = 0;
};
