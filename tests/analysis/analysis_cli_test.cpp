/*
 * Checks the classify command's --explain output from start to finish, for both variants and both
 * algorithms. The JSON form must be one line per document, naming the decision, the algorithm, the
 * variant and a contributing word. The text form must be a tab-separated first line followed by an
 * indented explanation line. An explain level of zero and an unknown format must give status 1,
 * and the help must list the option.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::WriteFile;

constexpr const char* kTraining = testing_support::kSportWeatherCorpus;

TEST(ClassifyExplain, EveryAlgorithmAndVariantExplainsInTextAndJson) {
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  WriteFile("match.txt", "A late goal won the football match.\n");
  // With --min-occurrences 1, a word seen once in the training file still counts as a term.
  const std::string flags = "classify --train own.txt --rule length --min-word-length 2 --min-occurrences 1 --k 3 ";
  for (const char* variant : {"faithful", "sound"}) {
    for (const char* algorithm : {"nb", "knn"}) {
      SCOPED_TRACE(std::string(variant) + " " + algorithm);
      const std::string run = flags + "--decision single --variant " + variant + " --algorithm " + algorithm;
      ASSERT_EQ(RunCli(run + " --explain 2 --format json match.txt"), 0) << ReadFile("err.txt");
      const std::string json = ReadFile("out.txt");
      EXPECT_EQ(json.find("{\"file\": \"match.txt\", \"decision\": [\"sport\"]"), 0u) << json;
      EXPECT_NE(json.find("\"explanation\": {\"algorithm\": \"" + std::string(algorithm) + "\", \"variant\": \"" +
                          variant + "\", \"decided\": \"sport\""),
                std::string::npos)
          << json;
      EXPECT_NE(json.find("\"word\": \"goal\""), std::string::npos) << json;
      EXPECT_EQ(json.back(), '\n');
      EXPECT_EQ(json.find('\n'), json.size() - 1);  // one line per document

      ASSERT_EQ(RunCli(run + " --explain 1 match.txt"), 0);
      const std::string text = ReadFile("out.txt");
      EXPECT_EQ(text.find("match.txt\tsport\t"), 0u) << text;
      EXPECT_NE(text.find("\n  obja\xC5\xA1njenje: sport"), std::string::npos) << text;
    }
  }
  // Status 1 is a usage error: an explain level of zero and an unknown format are both refused.
  EXPECT_EQ(RunCli(flags + "--explain 0 match.txt"), 1);
  EXPECT_EQ(RunCli(flags + "--format xml match.txt"), 1);
  ASSERT_EQ(RunCli("classify --help"), 0);
  EXPECT_NE(ReadFile("out.txt").find("--explain N"), std::string::npos);
}

}  // namespace
