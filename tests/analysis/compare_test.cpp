/*
 * Tests run comparison. McNemar's test is checked against hand-computed counts of documents that
 * only one run got right. Predictions CSV files are parsed, and the documents of two runs are
 * paired. The run history is kept under the directory named by SORTILO_DATA_DIR and is reached
 * through the history and compare commands. A test that changes the variable puts back its earlier
 * value at the end, or an empty one when it was unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/compare.h"
#include "analysis/run_history.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;

TEST(McNemar, HandComputedTables) {
  // The two counts are the documents only one run got right; `exact` says whether the binomial
  // form, not the chi-square one, is expected.
  struct SCase {
    int32_t onlyFirst, onlySecond;
    bool exact;
    double p;
  };
  // Exact: 2 * (C(12,0) + C(12,1) + C(12,2)) / 2^12 = 2 * 79 / 4096.
  // Chi-square: (|30 - 10| - 1)^2 / 40 = 9.025, p = erfc(sqrt(9.025 / 2)).
  const SCase cases[] = {
      {10, 2, true, 0.03857421875}, {2, 10, true, 0.03857421875}, {30, 10, false, 0.002663119259138554},
      {3, 2, true, 1.0},           {0, 0, false, 1.0},            {0, 1, true, 1.0},
      {0, 8, true, 2.0 / 256},
  };
  // Two exact cases land on p = 1: (3,2) gives 2 * (1 + 5 + 10) / 32 and (0,1) gives 2 * 1 / 2.
  // (0,8) gives 2 * 1 / 256, and (0,0) is expected in the non-exact form with p 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.onlyFirst) + "/" + std::to_string(c.onlySecond));
    const SMcNemar test = McNemarTest(c.onlyFirst, c.onlySecond);
    EXPECT_EQ(test.exact, c.exact);
    EXPECT_NEAR(test.p, c.p, 1e-12);
  }
  // This uses EXPECT_EQ rather than a tolerance, so the statistic must come out as exactly the
  // double 9.025, that is 19^2 / 40.
  EXPECT_EQ(McNemarTest(30, 10).statistic, 9.025);
  // The sentence for the significant 10/2 table differs from the one for the non-significant 3/2
  // table; the test looks for a fragment of each.
  EXPECT_NE(McNemarSentence(McNemarTest(10, 2)).find("prva izvedba"), std::string::npos);
  EXPECT_NE(McNemarSentence(McNemarTest(3, 2)).find("nije statisti"), std::string::npos);
}

TEST(Comparison, PairsDocumentsAndCountsExactMatches) {
  std::string error;
  // Documents 1-4: right in both, only the first, only the second, neither;
  // 5 is multi-label, right in the first only (names in any order).
  const auto first = ParsePredictionsCsv(
      "number,true,decided\r\n1,a,a\r\n2,a,a\r\n3,b,a\r\n4,b,a\r\n5,\"a;b\",b;a\r\n", error);
  // The second file starts with a UTF-8 byte order mark and leaves document 4's decision empty;
  // neither may make parsing fail.
  const auto second =
      ParsePredictionsCsv("\xEF\xBB\xBFnumber,true,decided\n1,a,a\n2,a,b\n3,b,b\n4,b,\n5,a;b,a\n", error);
  ASSERT_TRUE(first && second) << error;
  const auto comparison = CompareRuns(*first, *second, error);
  ASSERT_TRUE(comparison) << error;
  // Document 5 is right in the first run because "a;b" and "b;a" match as sets, so onlyFirst is 2
  // (documents 2 and 5); document 4's empty decision is wrong, and so is the first run's "a".
  EXPECT_EQ(comparison->mcnemar.bothRight, 1);
  EXPECT_EQ(comparison->mcnemar.onlyFirst, 2);
  EXPECT_EQ(comparison->mcnemar.onlySecond, 1);
  EXPECT_EQ(comparison->mcnemar.bothWrong, 1);
  // Category a comes first, and its support counts the documents that hold it as a true name (1, 2
  // and 5).
  ASSERT_EQ(comparison->categories.size(), 2u);
  EXPECT_EQ(comparison->categories[0].name, "a");
  EXPECT_EQ(comparison->categories[0].support, 3);
  EXPECT_NEAR(comparison->categories[0].firstF1, 2.0 * 3 / (2 * 3 + 2), 1e-12);  // tp 3, fp 2 (docs 3, 4)
  EXPECT_NEAR(comparison->categories[0].secondF1, 2.0 * 2 / (2 * 2 + 1), 1e-12);  // tp 2, fn 1
  const std::string json = ComparisonJson(*comparison, "A.csv", "B.csv");
  EXPECT_NE(json.find("\"mcnemar\": {\"both_right\": 1, \"only_first\": 2, \"only_second\": 1"), std::string::npos);

  // Different documents, or text that is no predictions file.
  const auto other = ParsePredictionsCsv("number,true,decided\n1,a,a\n2,a,a\n3,b,a\n4,b,a\n6,a,a\n", error);
  ASSERT_TRUE(other);
  // Pairing fails because document 6 stands where 5 was, so the two files do not hold the same
  // documents.
  EXPECT_FALSE(CompareRuns(*first, *other, error));
  // Each of these must be refused with a message: empty text, a header missing a column, a row
  // missing a field, a number that is not a number, an unclosed quote, text after a closing quote,
  // and a control byte inside a field.
  for (const char* bad : {"", "number,true\n1,a\n", "number,true,decided\n1,a\n", "number,true,decided\nx,a,a\n",
                          "number,true,decided\n1,\"a,a\n", "number,true,decided\n1,\"a\"b,a\n", "number,true,decided\n1,a\x01b,a\n"}) {
    error.clear();
    EXPECT_FALSE(ParsePredictionsCsv(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(RunHistory, RunsOfTheBatchRunnerAreKeptListedAndCompared) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  const std::string history = (dir.path() / "data").string();
  // The caller's value is kept so it can be restored at the end; the runs below write their
  // history under `data`.
  const std::string previous = std::getenv("SORTILO_DATA_DIR") != nullptr ? std::getenv("SORTILO_DATA_DIR") : "";
  ::setenv("SORTILO_DATA_DIR", history.c_str(), 1);
  // Three runs on the demo dataset each add one history line; only the first two also write their
  // predictions to a file.
  ASSERT_EQ(RunCli("--dataset 0 --predictions nb.csv"), 0) << ReadFile("err.txt");
  ASSERT_EQ(RunCli("--dataset 0 --algorithm knn --predictions knn.csv"), 0);
  ASSERT_EQ(RunCli("--dataset 0 --variant sound"), 0);
  ASSERT_EQ(RunCli("history"), 0) << ReadFile("err.txt");
  const std::string list = ReadFile("out.txt");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
  // The history list is tab-separated; the knn run shows its k among its settings.
  EXPECT_NE(list.find("\tcli\tReuters\tknn\tfaithful\tk 3, "), std::string::npos) << list;
  EXPECT_NE(list.find("\tnb\tsound\t"), std::string::npos) << list;
  std::string error;
  const auto runs = LoadRuns(history, error);
  ASSERT_TRUE(runs && runs->size() == 3) << error;
  // A kept run's predictions are the run's own file.
  EXPECT_EQ(ReadFile(RunPredictionsPath(history, runs->front())), ReadFile("nb.csv"));

  // The text comparison must contain the McNemar line and a row for the micro scores.
  ASSERT_EQ(RunCli("compare nb.csv knn.csv"), 0) << ReadFile("err.txt");
  const std::string text = ReadFile("out.txt");
  EXPECT_NE(text.find("McNemarov test: obje to\xC4\x8Dno "), std::string::npos) << text;
  EXPECT_NE(text.find("\nmikro\t"), std::string::npos);
  // The predictions path of a kept run is accepted by compare like any other file.
  ASSERT_EQ(RunCli("compare --format json nb.csv " + RunPredictionsPath(history, runs->back())), 0);
  EXPECT_EQ(ReadFile("out.txt").find("{\"first\": \"nb.csv\""), 0u);
  // A single file is a usage error (status 1); a missing file is a read error (status 2) whose
  // message names the file.
  EXPECT_EQ(RunCli("compare nb.csv"), 1);
  EXPECT_EQ(RunCli("compare nb.csv missing.csv"), 2);
  EXPECT_NE(ReadFile("err.txt").find("missing.csv"), std::string::npos);
  // A runs.tsv that is not a history list makes the history command fail with 2; after a later run
  // it must be byte for byte unchanged.
  testing_support::WriteFile("broken.tsv", "not a list");
  ::setenv("SORTILO_DATA_DIR", (dir.path() / "broken").string().c_str(), 1);
  std::filesystem::create_directories(dir.path() / "broken");
  std::filesystem::copy_file("broken.tsv", dir.path() / "broken" / "runs.tsv");
  EXPECT_EQ(RunCli("history"), 2);
  // A run whose history cannot be kept still succeeds, with a warning.
  ASSERT_EQ(RunCli("--dataset 0"), 0);
  EXPECT_NE(ReadFile("err.txt").find("Upozorenje: izvedba nije zapam"), std::string::npos) << ReadFile("err.txt");
  EXPECT_EQ(ReadFile(dir.path() / "broken" / "runs.tsv"), "not a list");
  ::setenv("SORTILO_DATA_DIR", previous.c_str(), 1);
}

// Files that cannot be read are named with the reason; two runs of other
// test files are told apart by what differs.
TEST(RunHistory, RefusedFilesSayWhy) {
  CScopedWorkDir dir;
  const std::string previous = std::getenv("SORTILO_DATA_DIR") != nullptr ? std::getenv("SORTILO_DATA_DIR") : "";
  testing_support::WriteFile("a.csv", "number,true,decided\n1,sport,sport\n2,vrijeme,sport\n");
  testing_support::WriteFile("b.csv", "number,true,decided\n1,sport,sport\n2,sport,sport\n");
  // A directory named runs.tsv stands where a file is expected.
  std::filesystem::create_directories("folder/runs.tsv");
  std::filesystem::create_directories("large");
  // The header line makes this runs.tsv larger than kMaxHistoryBytes.
  testing_support::WriteFile("large/runs.tsv", "sortilo-runs\t1\n" + std::string(kMaxHistoryBytes, '\n'));
  struct SCase {
    const char* history;
    const char* arguments;
    int status;
    const char* message;
  };
  // The data directory "none" is never created, and the compare cases do not need it. In a.csv and
  // b.csv, document 2 has different true categories, so the pair is refused with status 2.
  const SCase cases[] = {
      {"none", "compare a.csv folder", 2, "folder: datoteku nije mogu\xC4\x87" "e pro\xC4\x8Ditati (to je mapa, a ne datoteka)"},
      {"none", "compare a.csv missing.csv", 2, "missing.csv: datoteku nije mogu\xC4\x87" "e pro\xC4\x8Ditati (ne postoji)"},
      {"none", "compare a.csv b.csv", 2, "dokument 2 u retku 3 nema u obje datoteke iste to\xC4\x8Dne kategorije"},
      {"folder", "history", 2, "/runs.tsv nije mogu\xC4\x87" "e pro\xC4\x8Ditati (to je mapa, a ne datoteka)"},
      {"large", "history", 2, "/runs.tsv nije mogu\xC4\x87" "e pro\xC4\x8Ditati (ve\xC4\x87" "a je od 16777216 bajtova)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    ::setenv("SORTILO_DATA_DIR", (dir.path() / c.history).c_str(), 1);
    EXPECT_EQ(RunCli(c.arguments), c.status);
    EXPECT_NE(ReadFile("err.txt").find(c.message), std::string::npos) << ReadFile("err.txt");
  }
  ::setenv("SORTILO_DATA_DIR", previous.c_str(), 1);
}

}  // namespace
