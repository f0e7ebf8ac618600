// Standard output that cannot be written is an error with a status of its
// own, whichever command wrote to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::CopyDemoCorpus;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::RunCliRedirected;
using testing_support::WriteFile;

// The exit status the runner must give when writing to standard output fails, whichever command
// was run.
constexpr int kOutputFailed = 7;

TEST(StandardOutput, AFullDeviceOrAClosedStreamIsAnError) {
  CScopedWorkDir dir;
  CopyDemoCorpus(dir.path());
  // The two folders with two files each form the source for the import command below.
  std::filesystem::create_directories("src/sport");
  std::filesystem::create_directories("src/vrijeme");
  WriteFile("src/sport/a.txt", "football match goal\n");
  WriteFile("src/sport/b.txt", "goal keeper league\n");
  WriteFile("src/vrijeme/c.txt", "rain cloud storm\n");
  WriteFile("src/vrijeme/d.txt", "sunny forecast wind\n");
  WriteFile("doc.txt", "A late goal in the football match\n");
  // The commands cover version and help output, evaluation runs, classify, sweep and import, so
  // that every path that writes to standard output is checked.
  const struct {
    const char* arguments;
  } kCommands[] = {
      {"--version"},
      {"--help"},
      {"classify --help"},
      {"sweep --help"},
      {"import --help"},
      {"evaluate --help"},
      {"compare --help"},
      {"--dataset 1"},
      {"--dataset 1 --algorithm knn --variant sound"},
      {"classify --dataset 1 doc.txt"},
      {"classify --dataset 1 --variant sound doc.txt"},
      {"sweep --dataset 1 --algorithm knn --k 1-3"},
      {"import folders src --out korpus --test-share 0.5"},
  };
  // /dev/full fails every write with no space left on the device, and >&- closes descriptor 1
  // entirely.
  const struct {
    const char* redirection;
    const char* reason;
  } kFailures[] = {
      {"> /dev/full", "na disku nema mjesta"},
      {">&-", "standardni izlaz nije otvoren za pisanje"},
  };
  for (const auto& command : kCommands) {
    for (const auto& failure : kFailures) {
      SCOPED_TRACE(std::string(command.arguments) + " " + failure.redirection);
      // The redirection text is passed to the shell as is, and standard error still goes to
      // err.txt so the reason can be read.
      EXPECT_EQ(RunCliRedirected(command.arguments, std::string(failure.redirection) + " 2> err.txt"), kOutputFailed);
      EXPECT_NE(ReadFile("err.txt").find(std::string("pisanje na standardni izlaz nije uspjelo: ") + failure.reason),
                std::string::npos)
          << ReadFile("err.txt");
    }
  }
  // The same commands with a working standard output succeed.
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command.arguments);
    // The same commands succeeding with a working output show that the failures above came only
    // from the redirection.
    EXPECT_EQ(RunCli(command.arguments), 0) << ReadFile("err.txt");
  }
}

TEST(StandardOutput, AFileOpenedWithStandardOutputClosedGetsNoneOfIt) {
  // Without a descriptor 1 the first file opened would take its number and
  // receive the summary.
  CScopedWorkDir dir;
  CopyDemoCorpus(dir.path());
  // A first run with standard output open gives the expected contents of the results file.
  ASSERT_EQ(RunCli("--dataset 1 --write-results"), 0) << ReadFile("err.txt");
  const std::string expected = ReadFile("Rezultati.txt");
  std::filesystem::remove("Rezultati.txt");
  // With descriptor 1 closed the run fails with the output status, yet the results file must match
  // the earlier run byte for byte.
  EXPECT_EQ(RunCliRedirected("--dataset 1 --write-results", ">&- 2> err.txt"), kOutputFailed);
  EXPECT_EQ(ReadFile("Rezultati.txt"), expected);
}

TEST(StandardOutput, PredictionsGoToStandardOutputByName) {
  CScopedWorkDir dir;
  CopyDemoCorpus(dir.path());
  ASSERT_EQ(RunCli("--dataset 1 --predictions p.csv"), 0) << ReadFile("err.txt");
  const std::string predictions = ReadFile("p.csv");
  // The file version starts with the CSV header and CRLF. Its full text is searched for below
  // inside the standard output.
  ASSERT_EQ(predictions.rfind("number,true,decided\r\n", 0), 0u);
  // Both - and /dev/stdout send the predictions to standard output, after the summary with Mikro
  // F1.
  for (const char* name : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(RunCli(std::string("--dataset 1 --predictions ") + name), 0) << ReadFile("err.txt");
    const std::string out = ReadFile("out.txt");
    EXPECT_NE(out.find("Mikro F1"), std::string::npos);
    EXPECT_NE(out.find(predictions), std::string::npos) << out;
    // Predictions on standard output that cannot be written fail with the same output status.
    EXPECT_EQ(RunCliRedirected(std::string("--dataset 1 --predictions ") + name, "> /dev/full 2> err.txt"),
              kOutputFailed);
  }
  // A device is refused with a reason in Croatian, as any file that is not a
  // regular one.
  EXPECT_EQ(RunCli("--dataset 1 --predictions /dev/full"), 3);
  EXPECT_NE(ReadFile("err.txt").find("/dev/full!\n(nije obi\xC4\x8Dna datoteka"), std::string::npos)
      << ReadFile("err.txt");
}

}  // namespace
