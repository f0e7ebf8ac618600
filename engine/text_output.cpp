#include "engine/text_output.h"

#include <cstdio>
#include <memory>

#include "engine/sinks.h"
#include "engine/text_format.h"

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

WriteStatus WriteTextFile(const std::string& path, std::string_view content) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return WriteStatus::CannotCreate;
  // Converts line ends through a fixed buffer, so that a large report is not
  // copied whole once more.
  constexpr size_t kChunk = 1 << 16;
  std::string buffer;
  buffer.reserve(kChunk + 2);
  bool written = true;
  size_t from = 0;
  while (from < content.size() && written) {
    const size_t lf = content.find('\n', from);
    const size_t to = lf == std::string_view::npos ? content.size() : lf;
    buffer.append(content.data() + from, to - from);
    if (lf != std::string_view::npos) buffer.append("\r\n");
    from = lf == std::string_view::npos ? content.size() : lf + 1;
    if (buffer.size() >= kChunk || from >= content.size()) {
      written = std::fwrite(buffer.data(), 1, buffer.size(), file.get()) == buffer.size();
      buffer.clear();
    }
  }
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed ? WriteStatus::Written : WriteStatus::WriteFailed;
}

std::string CannotWriteMessage(std::string_view fileName) {
  // "Nije moguće zapisati datoteku %s!" in code page 1250.
  return Format("Nije mogu\xE6" "e zapisati datoteku %s!", {fileName});
}

WriteStatus WriteReportFile(const std::string& path, std::string_view content, IMessageSink& messages) {
  const WriteStatus status = WriteTextFile(path, content);
  if (status == WriteStatus::CannotCreate) messages.ShowMessage(CannotWriteMessage(path));
  if (status == WriteStatus::WriteFailed) messages.ShowMessage(Format("Disk full while accessing %s.", {path}));
  return status;
}
