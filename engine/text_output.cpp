#include "engine/text_output.h"

#include "engine/sinks.h"
#include "engine/text_format.h"
#include "fileio/file_errors.h"

CReportWriter::CReportWriter(const std::string& path) : m_file(path) { m_text.reserve(kDrainSize * 2); }

CReportWriter::~CReportWriter() = default;

void CReportWriter::Write() {
  if (!m_file.IsOpen()) return;
  m_converted.clear();
  size_t from = 0;
  while (from < m_text.size()) {
    const size_t lf = m_text.find('\n', from);
    const size_t to = lf == std::string::npos ? m_text.size() : lf;
    m_converted.append(m_text, from, to - from);
    if (lf == std::string::npos) break;
    m_converted.append("\r\n");
    from = lf + 1;
  }
  m_file.Write(m_converted);
  m_text.clear();
}

WriteStatus CReportWriter::Finish() {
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
    for (size_t from = 0; from < content.size(); from += 1 << 16) {
      text.append(content.substr(from, 1 << 16));
      drain();
    }
  });
}
