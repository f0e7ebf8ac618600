/*
 * Buffers report text, converts each LF to CR LF on the way out and passes the result to an atomic
 * file, so a report is written in chunks and replaces the target only when Finish commits it.
 * WriteReport ties a producer to a writer and turns the two kinds of failure into messages for the
 * user.
 */
#include "engine/text_output.h"

#include <cstring>

#include "engine/sinks.h"
#include "engine/text_format.h"
#include "fileio/file_errors.h"

CReportWriter::CReportWriter(const std::string& path) : m_file(path) { m_text.reserve(kDrainSize * 2); }

CReportWriter::~CReportWriter() = default;

void CReportWriter::Write() {
  if (!m_file.IsOpen()) return;
  // At most twice the text once every LF has become CR LF.
  if (m_converted.size() < m_text.size() * 2) m_converted.resize(m_text.size() * 2);
  char* out = m_converted.data();
  const char* p = m_text.data();
  const char* const end = p + m_text.size();
  while (p != end) {
    const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* const stop = found != nullptr ? static_cast<const char*>(found) : end;
    std::memcpy(out, p, static_cast<size_t>(stop - p));
    out += stop - p;
    // Text after the last LF is copied as it is and gets no line end.
    if (stop == end) break;
    *out++ = '\r';
    *out++ = '\n';
    p = stop + 1;
  }
  m_file.Write(std::string_view(m_converted.data(), static_cast<size_t>(out - m_converted.data())));
  m_text.clear();
}

WriteStatus CReportWriter::Finish() {
  // A file that never opened reports CannotCreate and writes nothing.
  if (!m_file.IsOpen()) return WriteStatus::CannotCreate;
  Write();
  return m_file.Commit() ? WriteStatus::Written : WriteStatus::WriteFailed;
}

namespace {
std::string WithReason(std::string message, int error) {
  if (error != 0) message += "\n(" + ErrorReason(error) + ")";
  return message;
}
}  // namespace

WriteStatus WriteReport(const std::string& path, IMessageSink& messages, const ReportProducer& produce) {
  CReportWriter writer(path);
  WriteStatus status = WriteStatus::CannotCreate;
  if (writer.IsOpen()) {
    produce(writer.Text(), [&writer] { writer.Drain(); });
    status = writer.Finish();
  }
  // Both messages carry the writer's error number, which is appended as the reason only when it is
  // not 0.
  if (status == WriteStatus::CannotCreate) messages.ShowMessage(CannotWriteMessage(path, writer.Error()));
  if (status == WriteStatus::WriteFailed) messages.ShowMessage(WriteFailedMessage(path, writer.Error()));
  return status;
}

std::string CannotWriteMessage(std::string_view fileName, int error) {
  // "Nije moguće zapisati datoteku %s!" in code page 1250.
  return WithReason(Format("Nije mogu\xE6" "e zapisati datoteku %s!", {fileName}), error);
}

std::string WriteFailedMessage(std::string_view fileName, int error) {
  return WithReason(Format("Disk full while accessing %s.", {fileName}), error);
}

WriteStatus WriteReportFile(const std::string& path, std::string_view content, IMessageSink& messages) {
  return WriteReport(path, messages, [content](std::string& text, const std::function<void()>& drain) {
    // Content goes over in 64 KiB pieces, each followed by a drain that writes it, so the
    // converted buffer stays near twice that size.
    for (size_t from = 0; from < content.size(); from += 1 << 16) {
      text.append(content.substr(from, 1 << 16));
      drain();
    }
  });
}
