/*
 * Runs the command-line k-NN classification on copies of the demo corpus and checks its outputs.
 * Three configurations must reproduce committed result and diagnostic files byte for byte with
 * either search. A missing test file must stop the run with exit code 2, a not-found message and
 * no output.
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

using testing_support::RunCli;

// The k-NN run of the demo corpus reproduces the committed files, with the
// indexed search and with the plain scan.
TEST(KnnCliDemo, MatchesExpectedFiles) {
  struct Case {
    const char* name;
    const char* arguments;
  };
  const Case cases[] = {
      {"medline-k31-stopwords", "--dataset 2 --rule stopwords --min-occurrences 1 --k 3"},
      {"medline-length", "--dataset 1 --rule length --min-word-length 3 --min-occurrences 2 --k 5"},
      {"reuters-stopwords", "--dataset 0 --rule stopwords --min-occurrences 2 --k 1"},
  };
  for (const auto& c : cases) {
    // The empty suffix runs the indexed search and --knn-plain the scan; both are held to the same
    // expected files, so they must give identical output.
    for (const char* search : {"", " --knn-plain"}) {
      SCOPED_TRACE(std::string(c.name) + search);
      CScopedWorkDir dir;
      testing_support::CopyDemoCorpus(dir.path());
      ASSERT_EQ(RunCli(std::string("--algorithm knn ") + c.arguments + search + " --write-learned --write-results"), 0)
          << ReadFile("err.txt");
      const fs::path expected = fs::path(SORTILO_EXPECTED_DIR) / "knn" / c.name;
      for (const char* file : {"Rezultati.txt", "NauceniPodaciDijagnostikaKNN.txt"}) {
        EXPECT_TRUE(ReadFile(file) == ReadFile(expected / file)) << file << " differs";
      }
    }
  }
}

TEST(KnnCliDemo, MissingTestFileStopsTheClassification) {
  CScopedWorkDir dir;
  // Copies every demo file except MedlineTest.txt, the test file dataset 1 needs, as the error
  // checked below shows.
  for (const auto& entry : fs::directory_iterator(SORTILO_DEMO_DIR)) {
    if (entry.path().filename() != "MedlineTest.txt") fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  EXPECT_EQ(RunCli("--algorithm knn --dataset 1 --write-learned --write-results"), 2);
  EXPECT_EQ(ReadFile("err.txt"), testing_support::NotFoundMessageUtf8("MedlineTest.txt") + "\n");
  // A run that could not read a corpus writes no file and no summary.
  EXPECT_FALSE(fs::exists("NauceniPodaciDijagnostikaKNN.txt"));
  EXPECT_FALSE(fs::exists("Rezultati.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "");
}

}  // namespace
