#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sinks.h"

namespace testing_support {

// Records every message the engine shows.
class CRecordingMessages final : public IMessageSink {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

// Records the progress calls as lines such as "texts|title|process|label|status".
class CRecordingProgress final : public IProgressSink {
 public:
  void Open() override { calls.push_back("open"); }
  void SetTexts(std::string_view title, std::string_view process, std::string_view label,
                std::string_view status) override {
    calls.push_back("texts|" + std::string(title) + "|" + std::string(process) + "|" + std::string(label) + "|" +
                    std::string(status));
  }
  void SetStatus(std::string_view status) override { calls.push_back("status|" + std::string(status)); }
  void Refresh() override { calls.push_back("refresh"); }
  void SetRange(int32_t lower, int32_t upper) override {
    calls.push_back("range|" + std::to_string(lower) + "|" + std::to_string(upper));
  }
  void SetStep(int32_t step) override { calls.push_back("setstep|" + std::to_string(step)); }
  void Step() override { ++steps; }
  void Close() override { calls.push_back("close"); }
  std::vector<std::string> calls;
  int steps = 0;
};

// A fresh empty directory that becomes the working directory for the
// lifetime of the object; the previous one is restored afterwards.
class CScopedWorkDir {
 public:
  CScopedWorkDir();
  ~CScopedWorkDir();
  CScopedWorkDir(const CScopedWorkDir&) = delete;
  CScopedWorkDir& operator=(const CScopedWorkDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_previous;
  std::filesystem::path m_path;
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// "Datoteka <full path of name in the working directory> nije nađena!",
// in code page 1250 (as the engine shows it) or UTF-8 (as the runner prints it).
std::string NotFoundMessage(std::string_view name);
std::string NotFoundMessageUtf8(std::string_view name);
std::string ReadFile(const std::filesystem::path& path);

// The real corpora folder, or an empty path when it is missing (the caller
// then skips, or fails when the CI variable is set).
std::filesystem::path CorporaDir();
bool RunningUnderCi();

// Links every file of `from` into `to`.
void LinkFiles(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces `file` (a link too) by a file of its first `records` records;
// false when it has fewer than records + 1.
bool KeepFirstRecords(const std::filesystem::path& file, int records);

// A record file of four documents over two categories, "sport" and
// "vrijeme" (CR LF line ends), for the commands that train on a file of
// their own.
inline constexpr const char* kSportWeatherCorpus =
    ".I 1\r\n.C\r\nsport\r\n.W\r\nfootball match goal striker\r\n"
    ".I 2\r\n.C\r\nsport\r\n.W\r\ngoal keeper football league\r\n"
    ".I 3\r\n.C\r\nvrijeme\r\n.W\r\nrain cloud storm forecast\r\n"
    ".I 4\r\n.C\r\nvrijeme\r\n.W\r\nsunny forecast cloud wind\r\n";

// Code page 1250 records where words made of a-z and 0-9 alone go wrong:
// "čar" (charm, "kultura") and "žar" (embers, "vatra") both lose their
// first letter and become "ar", which the "kultura" training has more of,
// and "čar,ples" stays one word. Read as runs of letters, test record 10
// ("Žar, žar, žar!") is "vatra" and record 11 "kultura".
inline constexpr const char* kCharmEmbersTraining =
    ".I 1\r\n.C\r\nkultura\r\n.W\r\n\xC8" "ar, \xE8" "ar i \xE8" "ar plesa.\r\n"
    ".I 2\r\n.C\r\nkultura\r\n.W\r\n\xC8" "ar glazbe; \xE8" "ar,ples\r\n"
    ".I 3\r\n.C\r\nvatra\r\n.W\r\n\x8E" "ar \x9E" "ar vatre.\r\n"
    ".I 4\r\n.C\r\nvatra\r\n.W\r\n\x8E" "ar pe\xE6" "i\r\n";
inline constexpr const char* kCharmEmbersTest =
    ".I 10\r\n.C\r\nvatra\r\n.W\r\n\x8E" "ar, \x9E" "ar, \x9E" "ar!\r\n"
    ".I 11\r\n.C\r\nkultura\r\n.W\r\n\xE8" "ar plesa\r\n";

// Copies the demo corpus (and its stop words) into `to`.
void CopyDemoCorpus(const std::filesystem::path& to);

// Runs the batch runner in the current folder with `arguments`, its output
// going to out.txt and err.txt there; returns its exit status.
int RunCli(const std::string& arguments);
// The same with the shell redirections (and other shell words) given,
// instead of out.txt and err.txt: "> /dev/full 2> err.txt", ">&- 2> err.txt".
int RunCliRedirected(const std::string& arguments, const std::string& redirections);
// The batch runner's path, for a shell command of a test's own.
std::string CliPath();
// Runs a shell command; returns its exit status.
int RunShell(const std::string& command);

}  // namespace testing_support

// Skips the test when the real corpora are missing, fails under CI.
#define SORTILO_REQUIRE_CORPORA()                                                     \
  do {                                                                               \
    if (testing_support::CorporaDir().empty()) {                                     \
      if (testing_support::RunningUnderCi()) FAIL() << "corpora folder is missing"; \
      GTEST_SKIP() << "corpora folder is missing";                                   \
    }                                                                                \
  } while (0)
