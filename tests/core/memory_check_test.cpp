// Before its long work a run compares the least memory its corpus makes it
// hold with the most the process can be given, and refuses a run that
// cannot fit instead of failing (or being killed) after the work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bayes/bayes_model.h"
#include "cli/memory_check.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunShell;
using testing_support::WriteFile;

// The records counted are those a classification pass judges, however
// odd the file: they are what the need is computed from.
TEST(MemoryCheck, CountsTheRecordsAPassJudges) {
  const char* const files[] = {
      ".I 1\n.C\nK1\n.W\nheart valve\n.I 2\n.C\nK2\n.W\nlung\n",
      ".I 1\n.I 2\n.I 3\n.W\nheart\n",           // header lines read as the category lines
      ".I 1\n.C\nK1\n.I 2\n.C\nK2\n.W\nlung\n",  // a record without text
      "text before\n.I 1\n.C\nK1\n.W\nheart\n\x1A.I 2\n.C\nK2\n.W\nlung\n",  // cut by Ctrl-Z
      ".I 1\r\n.C\r\nK1\r\n.W\r\nheart\r\n.W\r\n.I 2\r\n.C\r\n\r\n.W\r\n",
      "",
      ".W\n.I\n.I 7",
  };
  CScopedWorkDir dir;
  WriteFile("MedlineTrainingK31.txt", ".I 1\n.C\nK1\n.W\nheart valve\n.I 2\n.C\nK2\n.W\nlung\n");
  for (const char* file : files) {
    SCOPED_TRACE(file);
    WriteFile("MedlineTestK31.txt", file);
    CPostavke settings;
    settings.m_bUseStopWords = 0;
    settings.m_nMinWordLength = 2;
    settings.m_nMinOccurrences = 1;
    CNullProgressSink progress;
    CNullMessageSink messages;
    CClassifierEngine engine(progress, messages);
    engine.m_pPostavke = &settings;
    CBayesModel model;
    engine.m_pBayesModel = &model;
    engine.TrainBayes();
    const auto results = engine.ClassifyBayes();
    ASSERT_TRUE(results);
    EXPECT_EQ(RecordsWithText("MedlineTestK31.txt"), results->m_nDocuments);
  }
  EXPECT_FALSE(RecordsWithText("missing.txt"));
}

// Under an address-space limit: a test file of two million tiny records
// surely needs more than 300 MiB for its outcomes alone, so the run is
// refused at once, with the need, writing nothing; the demo corpus under
// the same limit runs as ever.
TEST(MemoryCheck, RefusesARunThatCannotFitBeforeItsWork) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reserves its shadow memory beyond any address-space limit";
#endif
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  std::string test;
  for (int i = 0; i < 2000000; ++i) test += ".I 1\n.C\nK1\n.W\nx\n";
  WriteFile("big-test.txt", test);
  const std::string limit = "ulimit -v 300000; ";  // KiB
  const std::string cli = "'" + testing_support::CliPath() + "'";
  for (const char* variant : {"faithful", "sound"}) {
    SCOPED_TRACE(variant);
    const std::string run = cli + " --variant " + variant +
                            " --train MedlineTrainingK31.txt --test big-test.txt --predictions p.csv";
    EXPECT_EQ(RunShell(limit + run + " > out.txt 2> err.txt"), 5);
    const std::string err = ReadFile("err.txt");
    EXPECT_EQ(err.rfind("Za 2000", 0), 0u) << err;  // the test file's records (and the training file's)
    EXPECT_NE(err.find(" dokumenata ovaj rad treba najmanje "), std::string::npos) << err;
    EXPECT_NE(err.find("rad nije zapo\xC4\x8D" "et"), std::string::npos) << err;
    EXPECT_EQ(ReadFile("out.txt"), "");
    EXPECT_FALSE(std::filesystem::exists("p.csv"));

    const std::string demo = cli + " --variant " + variant + " --predictions p.csv";
    EXPECT_EQ(RunShell(limit + demo + " > out.txt 2> err.txt"), 0) << ReadFile("err.txt");
    EXPECT_TRUE(std::filesystem::exists("p.csv"));
    std::filesystem::remove("p.csv");
  }
}

}  // namespace
