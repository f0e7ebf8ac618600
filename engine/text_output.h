#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fileio/atomic_output.h"

class IMessageSink;

// Writes report files as Windows text: every "\n" of the content reaches the
// disk as CR LF, on every platform. A report goes to a temporary file in
// the same folder and replaces an existing file only once it is complete;
// a failed write leaves the old file as it was.
enum class WriteStatus { Written, CannotCreate, WriteFailed };

// The user's message for a report file that could not be created, with the
// reason (an errno value; 0 for none) on a line of its own.
std::string CannotWriteMessage(std::string_view fileName, int error = 0);
// The user's message for a report file whose writing failed midway.
std::string WriteFailedMessage(std::string_view fileName, int error = 0);

// Writes a report and tells the user through `messages` when that fails:
// "cannot write" when the file cannot be created, "disk full" when a write
// fails midway (the old file stays as it was, no part of the new one stays).
WriteStatus WriteReportFile(const std::string& path, std::string_view content, IMessageSink& messages);

// A report written while it is produced: the producer appends text with "\n"
// line ends to Text() and calls Drain() now and then; the text so far goes
// to the file (as CR LF) and the buffer starts again, so a large report is
// never held whole in memory.
class CReportWriter {
 public:
  explicit CReportWriter(const std::string& path);
  ~CReportWriter();
  CReportWriter(const CReportWriter&) = delete;
  CReportWriter& operator=(const CReportWriter&) = delete;

  bool IsOpen() const { return m_file.IsOpen(); }
  int Error() const { return m_file.Error(); }
  std::string& Text() { return m_text; }
  // Writes the buffered text when enough has gathered.
  void Drain() {
    if (m_text.size() >= kDrainSize) Write();
  }
  // Writes the rest and puts the file in place.
  WriteStatus Finish();
  // Gives up: the old file stays as it was.
  void Abandon() { m_file.Discard(); }

 private:
  static constexpr size_t kDrainSize = 1 << 16;
  void Write();
  CAtomicFile m_file;
  std::string m_text;
  std::string m_converted;
};

// Produces a report's text: appends to `text`, calling `drain` now and then
// so that a writer can take what has gathered.
using ReportProducer = std::function<void(std::string& text, const std::function<void()>& drain)>;

// Produces a report through a writer and tells the user through `messages`
// when the file cannot be created or a write fails (as WriteReportFile does).
WriteStatus WriteReport(const std::string& path, IMessageSink& messages, const ReportProducer& produce);
