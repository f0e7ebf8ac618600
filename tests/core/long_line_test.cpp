#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Runs the batch runner in `dir` with at most `limitBytes` of address space
// (none under the sanitizers, which reserve far more than that up front);
// gives its exit status.
int RunCliLimited(const fs::path& dir, const std::string& algorithm, rlim_t limitBytes) {
  const pid_t child = fork();
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit limit{limitBytes, limitBytes};
    setrlimit(RLIMIT_AS, &limit);
#else
    (void)limitBytes;
#endif
    if (std::freopen((dir / "out.txt").c_str(), "w", stdout) == nullptr) _exit(100);
    if (std::freopen((dir / "err.txt").c_str(), "w", stderr) == nullptr) _exit(100);
    execl(SORTILO_CLI_PATH, SORTILO_CLI_PATH, "-C", dir.c_str(), "--algorithm", algorithm.c_str(), "--dataset", "2",
          "--rule", "stopwords", "--min-occurrences", "2", "--write-learned", "--write-results",
          static_cast<char*>(nullptr));
    _exit(101);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A corpus whose first training document and first test document are one
// line each of `words` words: as one line, or as the same words over short
// lines, which must give the same files.
void WriteCorpus(const fs::path& dir, size_t words, bool oneLine) {
  const char* const vocabulary[] = {"Alpha,", "(beta)", "gamma", "the", "Delta\tX", "\xC8" "esto", "e-mail!", "zeta"};
  const auto text = [&](size_t count, size_t salt) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      out += vocabulary[(i * 7 + salt + i / 13) % 8];
      out += std::to_string((i * 31 + salt) % 997);
      out += (oneLine || i % 9 != 8) ? " " : "\r\n";
    }
    return out + "\r\n";
  };
  WriteFile(dir / "english.stop.txt", "the\r\nand\r\n");
  WriteFile(dir / "MedlineTrainingK31.txt", ".I 1\r\n.C\r\nK1;K2;\r\n.W\r\n" + text(words, 1) +
                                                ".I 2\r\n.C\r\nK2\r\n.W\r\ngamma delta Alpha1 beta\r\n");
  WriteFile(dir / "MedlineTestK31.txt", ".I 7\r\n.C\r\nK2\r\n.W\r\n" + text(words / 4, 3) +
                                            ".I 8\r\n.C\r\nK1\r\n.W\r\nzeta Alpha1\r\n");
}

// A text line many times longer than the memory the runner may use is read
// in pieces: both classifiers finish under the limit and write what they
// write for the same words on short lines.
TEST(LongLines, AreReadInPiecesUnderAMemoryLimit) {
  testing_support::CScopedWorkDir dir;
  const fs::path longDir = dir.path() / "long";
  const fs::path shortDir = dir.path() / "short";
  fs::create_directories(longDir);
  fs::create_directories(shortDir);
  constexpr size_t kWords = 6'000'000;  // a line of about 60 MB
  WriteCorpus(longDir, kWords, true);
  WriteCorpus(shortDir, kWords, false);
  ASSERT_GT(fs::file_size(longDir / "MedlineTrainingK31.txt"), size_t{50} << 20);
  for (const std::string algorithm : {"nb", "knn"}) {
    SCOPED_TRACE(algorithm);
    ASSERT_EQ(RunCliLimited(longDir, algorithm, rlim_t{160} << 20), 0) << ReadFile(longDir / "err.txt");
    ASSERT_EQ(RunCliLimited(shortDir, algorithm, RLIM_INFINITY), 0) << ReadFile(shortDir / "err.txt");
    const char* learned = algorithm == "nb" ? "NauceniPodaciDijagnostikaNB.txt" : "NauceniPodaciDijagnostikaKNN.txt";
    for (const char* file : {learned, "Rezultati.txt"}) {
      EXPECT_TRUE(ReadFile(longDir / file) == ReadFile(shortDir / file)) << file;
    }
  }
}

}  // namespace
