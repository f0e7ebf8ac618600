#include "engine/text_output.h"

#include <cstdio>

#include "engine/sinks.h"
#include "engine/text_format.h"

CReportWriter::CReportWriter(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {
  m_text.reserve(kDrainSize * 2);
}

CReportWriter::~CReportWriter() {
  if (m_file != nullptr) std::fclose(m_file);
}

void CReportWriter::Write() {
  if (m_file == nullptr) return;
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
  if (!m_failed && std::fwrite(m_converted.data(), 1, m_converted.size(), m_file) != m_converted.size()) {
    m_failed = true;
  }
  m_text.clear();
}

WriteStatus CReportWriter::Finish() {
  if (m_file == nullptr) return WriteStatus::CannotCreate;
  Write();
  const bool closed = std::fclose(m_file) == 0;
  m_file = nullptr;
  return !m_failed && closed ? WriteStatus::Written : WriteStatus::WriteFailed;
}

WriteStatus WriteReport(const std::string& path, IMessageSink& messages, const ReportProducer& produce) {
  CReportWriter writer(path);
  WriteStatus status = WriteStatus::CannotCreate;
  if (writer.IsOpen()) {
    produce(writer.Text(), [&writer] { writer.Drain(); });
    status = writer.Finish();
  }
  if (status == WriteStatus::CannotCreate) messages.ShowMessage(CannotWriteMessage(path));
  if (status == WriteStatus::WriteFailed) messages.ShowMessage(Format("Disk full while accessing %s.", {path}));
  return status;
}

std::string CannotWriteMessage(std::string_view fileName) {
  // "Nije moguće zapisati datoteku %s!" in code page 1250.
  return Format("Nije mogu\xE6" "e zapisati datoteku %s!", {fileName});
}

WriteStatus WriteReportFile(const std::string& path, std::string_view content, IMessageSink& messages) {
  return WriteReport(path, messages, [content](std::string& text, const std::function<void()>& drain) {
    for (size_t from = 0; from < content.size(); from += 1 << 16) {
      text.append(content.substr(from, 1 << 16));
      drain();
    }
  });
}
