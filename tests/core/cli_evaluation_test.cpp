/*
 * Runs the command line in a scratch folder on the demo corpus and checks the evaluation outputs:
 * the summary in out.txt, the JSON or CSV report, the predictions CSV and the sweep table. Parsing
 * goes through Split and CsvRows, and FiguresOfReport pulls the averages from a report so they can
 * be compared with sweep rows. Every test copies the corpus first, because RunCli reads and writes
 * relative to the working folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;

// std::getline yields no empty part after a final separator, so "a\nb\n" splits into two parts,
// not three.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// The lines of a CSV file without CR LF (the demo names need no quoting).
std::vector<std::vector<std::string>> CsvRows(const fs::path& path) {
  std::vector<std::vector<std::string>> rows;
  for (std::string line : Split(ReadFile(path), '\n')) {
    // Files written with CR LF would otherwise keep a trailing CR in their last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields = Split(line, ',');
    // Split drops a trailing empty field, so "a,b," would give two fields; adding one back keeps
    // an empty last column, such as the k column of a naive Bayes sweep row.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

// micro_p,micro_r,micro_f1,macro_f1 as the report of a single run gives them.
std::string FiguresOfReport(const fs::path& report) {
  std::string micro;
  std::string macro;
  for (const auto& row : CsvRows(report)) {
    // In the report's "micro" row, columns 7 to 9 hold precision, recall and F1; only column 9,
    // the F1, is taken from the "macro" row.
    if (row[0] == "micro") micro = row[7] + "," + row[8] + "," + row[9];
    if (row[0] == "macro") macro = row[9];
  }
  return micro + "," + macro;
}

TEST(CliEvaluation, ReportAndPredictionsBesideTheFaithfulFiles) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  // The run without report files gives the reference results and summary that the second run must
  // leave unchanged.
  ASSERT_EQ(RunCli("--algorithm knn --dataset 1 --write-results"), 0) << ReadFile("err.txt");
  const std::string faithfulResults = ReadFile("Rezultati.txt");
  const std::string faithfulSummary = ReadFile("out.txt");

  ASSERT_EQ(RunCli("--algorithm knn --dataset 1 --write-results --report r.json --predictions p.csv"), 0)
      << ReadFile("err.txt");
  EXPECT_EQ(ReadFile("Rezultati.txt"), faithfulResults);
  // The same summary with or without the files (timings aside): the faithful
  // lines, then the two F1 lines.
  const auto before = Split(faithfulSummary, '\n');
  const auto after = Split(ReadFile("out.txt"), '\n');
  ASSERT_EQ(after.size(), 13u);
  ASSERT_EQ(before.size(), 13u);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i != 9 && i != 10) EXPECT_EQ(after[i], before[i]);
  }
  EXPECT_EQ(after[8].rfind("Odaziv: ", 0), 0u) << after[8];
  EXPECT_EQ(after[10].rfind("Trajanje klasifikacije: ", 0), 0u) << after[10];
  // The prefix "0." expects both F1 values to lie in [0, 1).
  EXPECT_EQ(after[11].rfind("Mikro F1: 0.", 0), 0u) << after[11];
  EXPECT_EQ(after[12].rfind("Makro F1: 0.", 0), 0u) << after[12];

  const auto predictions = CsvRows("p.csv");
  // The first data row is document 403, whose true category is K31.
  ASSERT_EQ(predictions.size(), 19u);  // header and 18 documents
  EXPECT_EQ(predictions[0], (std::vector<std::string>{"number", "true", "decided"}));
  EXPECT_EQ(predictions[1][0], "403");
  EXPECT_EQ(predictions[1][1], "K31");
  const std::string json = ReadFile("r.json");
  EXPECT_EQ(json.front(), '{');
  EXPECT_NE(json.find("\"largest_confusions\""), std::string::npos);

  // The CSV report's averages are the summary's, to four decimals.
  ASSERT_EQ(RunCli("--algorithm knn --dataset 1 --report r.CSV"), 0);
  for (const auto& row : CsvRows("r.CSV")) {
    // "Mikro F1: " is 10 characters, so substr(10) leaves the number; a tolerance of 0.00005 is
    // half a unit in the fourth decimal.
    if (row[0] == "micro") EXPECT_NEAR(std::stod(row[9]), std::stod(after[11].substr(10)), 0.00005);
  }
}

TEST(CliEvaluation, SoundVariantReportsToo) {
  for (const char* algorithm : {"nb", "knn"}) {
    SCOPED_TRACE(algorithm);
    CScopedWorkDir dir;
    testing_support::CopyDemoCorpus(dir.path());
    // Both algorithms in the sound variant must accept the report and predictions flags and add
    // the two F1 lines to the summary.
    ASSERT_EQ(RunCli(std::string("--variant sound --algorithm ") + algorithm +
                     " --dataset 1 --report r.csv --predictions p.csv"),
              0)
        << ReadFile("err.txt");
    const std::string summary = ReadFile("out.txt");
    EXPECT_NE(summary.find("\nMikro F1: "), std::string::npos);
    EXPECT_NE(summary.find("\nMakro F1: "), std::string::npos);
    EXPECT_EQ(CsvRows("p.csv").size(), 19u);
    EXPECT_FALSE(FiguresOfReport("r.csv").empty());
  }
}

TEST(CliEvaluation, BadOrUnwritableReportPaths) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  // An unsupported report extension is refused with status 1 before anything is written, so
  // neither the report nor out.txt gets content.
  EXPECT_EQ(RunCli("--dataset 1 --report r.txt"), 1);
  EXPECT_FALSE(fs::exists("r.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "");

  // A folder that does not exist: refused before the run, the message names the path.
  EXPECT_EQ(RunCli("--dataset 1 --predictions missing/p.csv"), 3);
  EXPECT_EQ(ReadFile("out.txt"), "");
  EXPECT_NE(ReadFile("err.txt").find("missing/p.csv"), std::string::npos);
  EXPECT_FALSE(fs::exists("missing"));
}

// Every row of a sweep equals what a separate run with that setting reports.
TEST(CliEvaluation, SweepRowsEqualSeparateRuns) {
  struct Case {
    const char* name;
    const char* run;    // the run flags
    const char* sweep;  // the ranges
  };
  const Case cases[] = {
      {"k-NN, stop words", "--algorithm knn --dataset 1 --rule stopwords",
       "--k 1-5 --min-occurrences 1-3 --min-word-length 3-4"},
      {"k-NN, length rule", "--algorithm knn --dataset 0 --rule length", "--k 2-4 --min-word-length 2-4"},
      {"naive Bayes", "--algorithm nb --dataset 2 --rule length", "--min-occurrences 1-2 --min-word-length 3-4"},
      // The sound variants: every k learns thresholds of its own on the
      // folds while the neighbour searches of the largest k serve them all.
      {"sound k-NN", "--variant sound --algorithm knn --dataset 0 --rule length --folds 3",
       "--k 1-8 --min-occurrences 1-2 --min-word-length 2-3"},
      {"sound k-NN, stop words, k over 15", "--variant sound --algorithm knn --dataset 0", "--k 14-17"},
      {"sound naive Bayes", "--variant sound --algorithm nb --dataset 0 --rule length",
       "--min-occurrences 1-3 --min-word-length 2-3"},
  };
  // Each case first sweeps, then reruns every row's setting alone with a CSV report.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScopedWorkDir dir;
    testing_support::CopyDemoCorpus(dir.path());
    ASSERT_EQ(RunCli(std::string("sweep ") + c.run + " " + c.sweep), 0) << ReadFile("err.txt");
    const auto rows = CsvRows("out.txt");
    // The header and at least two setting rows.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"k", "min_occurrences", "min_word_length", "micro_p", "micro_r",
                                                 "micro_f1", "macro_f1", "seconds"}));
    for (size_t i = 1; i < rows.size(); ++i) {
      const auto& row = rows[i];
      ASSERT_EQ(row.size(), 8u);
      std::string flags = std::string(c.run) + " --min-occurrences " + row[1] + " --min-word-length " + row[2];
      // The k column is empty for naive Bayes, so no --k flag is added for those rows.
      if (!row[0].empty()) flags += " --k " + row[0];
      SCOPED_TRACE(flags);
      ASSERT_EQ(RunCli(flags + " --report r.csv"), 0) << ReadFile("err.txt");
      // The four figures of the row must match the separate run's report exactly as text, not
      // merely to within a tolerance.
      EXPECT_EQ(row[3] + "," + row[4] + "," + row[5] + "," + row[6], FiguresOfReport("r.csv"));
    }
  }
}

TEST(CliEvaluation, SweepRefusesBadArgumentsAndMissingCorpus) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  // Status 1 with empty output for each refused argument set; among them, a k range of 1-16 is
  // refused for the plain variant while the sound sweep case above accepts 14-17.
  for (const char* arguments : {"sweep --algorithm knn --k 0-3", "sweep --algorithm knn --k 5-3",
                                "sweep --algorithm knn --k 1-", "sweep --algorithm nb --k 1-3",
                                "sweep --algorithm knn --min-occurrences 2-9", "sweep --write-results",
                                "sweep --algorithm knn --k 1-16", "sweep --variant sound --algorithm knn --k 1-1001",
                                "sweep --report r.csv"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunCli(arguments), 1);
    EXPECT_EQ(ReadFile("out.txt"), "");
  }
  // With the test file gone, argument sets that pass the checks fail at reading the corpus
  // instead: status 2, the missing file named on err.txt. Note that "--k=1-3" is accepted as well.
  fs::remove("MedlineTest.txt");
  for (const char* arguments : {"sweep --algorithm knn --dataset 1 --k=1-3", "sweep --variant sound --dataset 1",
                                "sweep --variant sound --algorithm knn --dataset 1 --k 2-3"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(RunCli(arguments), 2);
    EXPECT_EQ(ReadFile("out.txt"), "");
    EXPECT_NE(ReadFile("err.txt").find("MedlineTest.txt"), std::string::npos);
  }
}

}  // namespace
