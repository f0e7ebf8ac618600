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
  std::string windows;
  windows.reserve(content.size() + content.size() / 16);
  for (const char c : content) {
    if (c == '\n') windows.push_back('\r');
    windows.push_back(c);
  }
  const bool written = std::fwrite(windows.data(), 1, windows.size(), file.get()) == windows.size();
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
