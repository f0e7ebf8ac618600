/*
 * Runs the command line on the demo corpus and checks its files, exit statuses and messages. The
 * naive Bayes runs are compared byte for byte with the committed expected files. The error runs
 * show status 1 for bad arguments, 2 for an unreadable corpus file, 3 for an output that cannot be
 * written and 4 for missing stop words, and the last test shows a settings file carried from one
 * run to the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

using testing_support::RunCli;
// A short alias for the copy step that every test starts with.
const auto CopyDemo = testing_support::CopyDemoCorpus;

// The naive Bayes run of the demo corpus reproduces the committed files.
TEST(CliDemo, NaiveBayesMatchesExpectedFiles) {
  struct Case {
    const char* name;
    const char* arguments;
  };
  const Case cases[] = {
      {"medline-k31-stopwords", "--dataset 2 --rule stopwords --min-occurrences 1"},
      {"medline-length", "--dataset 1 --rule length --min-word-length 3 --min-occurrences 2"},
      {"reuters-stopwords", "--dataset 0 --rule stopwords --min-occurrences 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScopedWorkDir dir;
    CopyDemo(dir.path());
    ASSERT_EQ(RunCli(std::string(c.arguments) + " --write-learned --write-results"), 0) << ReadFile("err.txt");
    // The expected files sit under SORTILO_EXPECTED_DIR, in nb/ and then a folder named after the
    // case.
    const fs::path expected = fs::path(SORTILO_EXPECTED_DIR) / "nb" / c.name;
    for (const char* file : {"Rezultati.txt", "NauceniPodaciDijagnostikaNB.txt"}) {
      EXPECT_EQ(ReadFile(file), ReadFile(expected / file)) << file;
    }
  }
}

TEST(CliDemo, ExitStatusesAndMessages) {
  CScopedWorkDir dir;
  CopyDemo(dir.path());
  EXPECT_EQ(RunCli("--dataset 7"), 1);
  // A dataset number out of range is a usage error: status 1, with the usage text on err.txt.
  EXPECT_NE(ReadFile("err.txt").find("Upotreba:"), std::string::npos);
  EXPECT_EQ(RunCli("--frobnicate"), 1);

  // A run that cannot read its test file writes nothing and keeps the old results.
  WriteFile("Rezultati.txt", "old");
  fs::remove("MedlineTestK31.txt");
  // Status 2 comes before any output, so the results file keeps its old content, no learned-data
  // file appears and the summary is empty.
  EXPECT_EQ(RunCli("--dataset 2 --write-results --write-learned"), 2);
  EXPECT_EQ(ReadFile("err.txt"), testing_support::NotFoundMessageUtf8("MedlineTestK31.txt") + "\n");
  EXPECT_EQ(ReadFile("Rezultati.txt"), "old");
  EXPECT_FALSE(fs::exists("NauceniPodaciDijagnostikaNB.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "");

  // A folder where the results file should go: it cannot be created.
  fs::remove("Rezultati.txt");
  fs::create_directory("Rezultati.txt");
  // With a folder of that name in place, the results file cannot be created; the run ends with
  // status 3 and the message names the file.
  EXPECT_EQ(RunCli("--dataset 1 --write-results"), 3);
  EXPECT_EQ(ReadFile("err.txt"),
            "Nije mogu\xC4\x87" "e zapisati datoteku Rezultati.txt!\n(to je mapa, a ne datoteka)\n");
  fs::remove("Rezultati.txt");

  // Without its stop words the stop-word rule stops the run, unless allowed.
  fs::remove("english.stop.txt");
  const std::string stopWordsGone =
      testing_support::NotFoundMessageUtf8("english.stop.txt") + " Nisu u\xC4\x8Ditane stop rije\xC4\x8Di!\n";
  EXPECT_EQ(RunCli("--dataset 1"), 4);
  EXPECT_EQ(ReadFile("err.txt").substr(0, stopWordsGone.size()), stopWordsGone);
  // --allow-empty lets the run finish with status 0 but keeps the same message on err.txt; the
  // length rule needs no stop words at all.
  EXPECT_EQ(RunCli("--dataset 1 --allow-empty"), 0);
  EXPECT_EQ(ReadFile("err.txt"), stopWordsGone);
  EXPECT_EQ(RunCli("--dataset 1 --rule length"), 0);
}

TEST(CliDemo, SettingsFileIsReadAndSaved) {
  CScopedWorkDir dir;
  CopyDemo(dir.path());
  ASSERT_EQ(RunCli("--dataset 0 --k 7 --save-settings"), 0);
  // The saved file's size and first two bytes are fixed by the settings given, here k 7.
  EXPECT_EQ(fs::file_size("postavke.data"), 83u);
  EXPECT_EQ(ReadFile("postavke.data").substr(0, 2), std::string("\x07\x00", 2));
  // The next run starts from the saved corpus.
  ASSERT_EQ(RunCli(""), 0);
  EXPECT_NE(ReadFile("out.txt").find("Set: Reuters\n"), std::string::npos);
  // A settings file cut to two bytes does not stop a run: the run still exits 0 and reports the
  // short read on err.txt.
  testing_support::WriteFile("postavke.data", std::string("\x03\x00", 2));
  ASSERT_EQ(RunCli(""), 0);
  EXPECT_EQ(ReadFile("err.txt"), "An attempt was made to access an unnamed file past its end.\n");
}

}  // namespace
