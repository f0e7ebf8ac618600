#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::WriteFile;

constexpr const char* kTraining =
    ".I 1\r\n.C\r\nsport\r\n.W\r\nfootball match goal striker\r\n"
    ".I 2\r\n.C\r\nsport\r\n.W\r\ngoal keeper football league\r\n"
    ".I 3\r\n.C\r\nvrijeme\r\n.W\r\nrain cloud storm forecast\r\n"
    ".I 4\r\n.C\r\nvrijeme\r\n.W\r\nsunny forecast cloud wind\r\n";

TEST(ClassifyCommand, AnObviousDocumentGetsItsCategory) {
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  WriteFile("match.txt", "A late goal won the football match.\n");
  WriteFile("weather.txt", "Storm clouds and rain in the forecast.\n");
  const std::string flags = "classify --train own.txt --rule length --min-word-length 2 --min-occurrences 1 ";
  ASSERT_EQ(RunCli(flags + "match.txt weather.txt"), 0) << ReadFile("err.txt");
  const std::string out = ReadFile("out.txt");
  EXPECT_EQ(out.substr(0, out.find('\n')).substr(0, 22), "match.txt\tsport\tsport ");
  EXPECT_NE(out.find("\nweather.txt\tvrijeme\tvrijeme "), std::string::npos) << out;

  ASSERT_EQ(RunCli(flags + "--algorithm knn --k 3 --top 1 < match.txt"), 0) << ReadFile("err.txt");
  EXPECT_EQ(ReadFile("out.txt"), "-\tsport\tsport 2\n");

  // The sound variants too, with their own scores.
  for (const char* algorithm : {"nb", "knn"}) {
    SCOPED_TRACE(algorithm);
    ASSERT_EQ(RunCli(flags + "--variant sound --decision single --k 3 --algorithm " + algorithm +
                     " match.txt weather.txt"),
              0)
        << ReadFile("err.txt");
    const std::string sound = ReadFile("out.txt");
    EXPECT_EQ(sound.substr(0, 22), "match.txt\tsport\tsport ") << sound;
    EXPECT_NE(sound.find("\nweather.txt\tvrijeme\tvrijeme "), std::string::npos) << sound;
  }
}

TEST(ClassifyCommand, UnreadableInputOrBadFlags) {
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  EXPECT_EQ(RunCli("classify --train own.txt missing.txt"), 2);
  EXPECT_NE(ReadFile("err.txt").find("missing.txt"), std::string::npos);
  EXPECT_EQ(ReadFile("out.txt"), "");
  EXPECT_EQ(RunCli("classify --train own.txt --write-results x"), 1);
  EXPECT_EQ(RunCli("classify --top 0"), 1);
  ASSERT_EQ(RunCli("classify --help"), 0);
  for (const char* option : {"--top", "--train", "--algorithm", "Izlazni status"}) {
    EXPECT_NE(ReadFile("out.txt").find(option), std::string::npos) << option;
  }
}

}  // namespace
