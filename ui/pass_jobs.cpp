#include "ui/pass_jobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>

#include "engine/corpus.h"
#include "engine/sinks.h"
#include "engine/text_format.h"
#include "settings/postavke.h"
#include "ui/job_runner.h"
#include "ui/qt_text.h"

namespace {

// Counts the lines starting with ".I " up to the first Ctrl-Z.
std::optional<int64_t> CountRecords(QFile& file) {
  int64_t records = 0;
  bool lineStart = true;
  int matched = 0;  // characters of ".I " matched at a line start
  static constexpr std::string_view kHeader = ".I ";
  QByteArray block;
  while (!(block = file.read(1 << 20)).isEmpty()) {
    for (const char c : block) {
      if (c == '\x1A') return records;
      if (c == '\n') {
        lineStart = true;
        matched = 0;
        continue;
      }
      if (lineStart) {
        if (c == kHeader[static_cast<size_t>(matched)]) {
          if (++matched == static_cast<int>(kHeader.size())) {
            ++records;
            lineStart = false;
          }
        } else {
          lineStart = false;
        }
      }
    }
  }
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return records;
}

// Shows the messages of a write, with the temporary name replaced by the report's.
class CRenamingMessages final : public IMessageSink {
 public:
  CRenamingMessages(IMessageSink& target, std::string temporary, std::string final)
      : m_target(target), m_temporary(std::move(temporary)), m_final(std::move(final)) {}
  void ShowMessage(std::string_view text) override {
    std::string copy(text);
    for (size_t at = copy.find(m_temporary); at != std::string::npos; at = copy.find(m_temporary, at + m_final.size()))
      copy.replace(at, m_temporary.size(), m_final);
    m_target.ShowMessage(copy);
  }

 private:
  IMessageSink& m_target;
  std::string m_temporary;
  std::string m_final;
};

}  // namespace

std::optional<int64_t> CheckCorpusFile(const CPostavke& settings, bool training, IMessageSink& messages) {
  const auto corpus = CorpusFor(settings.m_nDataset);
  const QString name = corpus ? QString::fromLatin1(training ? corpus->trainingFile : corpus->testFile) : QString();
  const QFileInfo info(QDir::current(), name);
  const std::string path = FromQt(QDir::toNativeSeparators(info.absoluteFilePath()));
  const auto tell = [&](const char* format) {
    messages.ShowMessage(Format(format, {path}));
    return std::nullopt;
  };
  // Code page 1250: đ F0, ć E6, č E8.
  if (name.isEmpty() || !info.exists()) return tell("Datoteka %s nije na\xF0" "ena!");
  if (!info.isFile()) return tell("Datoteka %s nije obi\xE8na datoteka!");
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly)) return tell("Datoteku %s nije mogu\xE6" "e pro\xE8itati!");
  const auto records = CountRecords(file);
  if (!records) return tell("Datoteku %s nije mogu\xE6" "e pro\xE8itati!");
  return records;
}

bool WriteReportStoppable(const std::string& fileName, const ReportProducer& produce, CJobRunner& runner,
                          size_t phase) {
  const std::string temporary = fileName + ".part";
  bool stopped = false;
  CRenamingMessages messages(runner.Messages(), temporary, fileName);
  const WriteStatus status = WriteReport(
      temporary, messages, [&](std::string& text, const std::function<void()>& drain) {
        produce(text, [&] {
          if (stopped || runner.StopRequested()) {
            // Nothing more reaches the file; the producer runs out quickly.
            stopped = true;
            text.clear();
            return;
          }
          runner.Advance(phase);
          drain();
        });
      });
  std::error_code ec;
  if (stopped || runner.StopRequested()) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  if (status != WriteStatus::Written) {
    std::filesystem::remove(temporary, ec);
    return true;
  }
  runner.Advance(phase, std::numeric_limits<int32_t>::max());  // the producer may drain fewer times than planned
  std::filesystem::rename(temporary, fileName, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    runner.Messages().ShowMessage(CannotWriteMessage(fileName));
  }
  return true;
}
