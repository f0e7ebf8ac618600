/*
 * Test helpers: a throwaway working directory, whole-file reads and writes, the corpora and demo
 * files found through build-time paths, trimming a record file, and running the batch runner
 * through the shell. A static initializer sets SORTILO_DATA_DIR before any test runs, so every
 * runner started through RunShell inherits it.
 */
#include "tests/support/test_support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// The runs the tests make (and the runners they start) are kept in a
// history of the build's own, never in the user's.
const bool kOwnHistory = [] { return ::setenv("SORTILO_DATA_DIR", SORTILO_TEST_DATA_DIR, 1) == 0; }();

}  // namespace

namespace testing_support {

// Random names are drawn until one is free. The directory is then created and made current, so a
// test's relative paths resolve inside it.
CScopedWorkDir::CScopedWorkDir() : m_previous(std::filesystem::current_path()) {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  do {
    m_path = base / ("sortilo-test-" + std::to_string(device()));
  } while (std::filesystem::exists(m_path));
  std::filesystem::create_directories(m_path);
  std::filesystem::current_path(m_path);
}

CScopedWorkDir::~CScopedWorkDir() {
  std::error_code ec;
  std::filesystem::current_path(m_previous, ec);
  // Owner rights come back first so remove_all can enter a directory whose permissions a test took
  // away. Every error goes to `ec`, so the destructor never throws.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(m_path, ec);
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::filesystem::path CorporaDir() {
  const std::filesystem::path dir(SORTILO_CORPORA_DIR);
  return std::filesystem::exists(dir / "MedlineTraining.txt") ? dir : std::filesystem::path();
}

bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

void LinkFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    if (entry.is_regular_file()) std::filesystem::create_symlink(entry.path(), to / entry.path().filename());
  }
}

// Each search starts one byte past the last match, so the n-th "\n.I " found is the start of
// record n + 1. With records = 2, the search needs a third record, and the file keeps everything
// up to and including the newline before it.
bool KeepFirstRecords(const std::filesystem::path& file, int records) {
  const std::string text = ReadFile(file);
  size_t end = 0;
  for (int record = 0; record < records; ++record) {
    end = text.find("\n.I ", end + 1);
    if (end == std::string::npos) return false;
  }
  // Removing first means a symbolic link is replaced by a regular file, instead of its target
  // being written through.
  std::filesystem::remove(file);
  WriteFile(file, text.substr(0, end + 1));
  return true;
}

void CopyDemoCorpus(const std::filesystem::path& to) {
  for (const auto& entry : std::filesystem::directory_iterator(SORTILO_DEMO_DIR)) {
    if (entry.path().extension() == ".txt") std::filesystem::copy_file(entry.path(), to / entry.path().filename());
  }
}

int RunCli(const std::string& arguments) { return RunCliRedirected(arguments, "> out.txt 2> err.txt"); }

int RunCliRedirected(const std::string& arguments, const std::string& redirections) {
  return RunShell(CliPath() + " " + arguments + " " + redirections);
}

std::string CliPath() { return SORTILO_CLI_PATH; }

int RunShell(const std::string& command) {
  // A shell that did not exit normally, for example one killed by a signal, gives -1 rather than
  // an exit code.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support

std::string testing_support::NotFoundMessage(std::string_view name) {
  return "Datoteka " + (std::filesystem::current_path() / name).string() + " nije na\xF0" "ena!";
}

std::string testing_support::NotFoundMessageUtf8(std::string_view name) {
  return "Datoteka " + (std::filesystem::current_path() / name).string() + " nije na\xC4\x91" "ena!";
}
