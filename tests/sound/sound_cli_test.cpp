#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "settings/sound_options.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;

std::string WithoutDurations(const std::string& text) {
  return std::regex_replace(text, std::regex("Trajanje [^\n]*\n"), "");
}

TEST(SoundCli, RunsBothAlgorithmsAndReportsPairFigures) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  for (const char* algorithm : {"nb", "knn"}) {
    SCOPED_TRACE(algorithm);
    ASSERT_EQ(RunCli(std::string("--variant sound --dataset 0 --algorithm ") + algorithm), 0) << ReadFile("err.txt");
    const std::string out = ReadFile("out.txt");
    EXPECT_NE(out.find("(pobolj\xC5\xA1" "ana ina\xC4\x8Dica)\nSet: Reuters\nDokumenata: "), std::string::npos) << out;
    EXPECT_NE(out.find("\nMikro F1: 0."), std::string::npos) << out;
    EXPECT_NE(out.find("\nMakro F1: 0."), std::string::npos) << out;
    EXPECT_NE(out.find("\nMikro F1 unakrsne provjere na skupu za u\xC4\x8D" "enje: "), std::string::npos) << out;
    EXPECT_EQ(ReadFile("err.txt"), "");
  }
  // Single-best decisions with every setting given run no folds.
  ASSERT_EQ(RunCli("--variant sound --dataset 1 --decision single --bayes-model one-vs-rest --alpha 0.1 --no-tfidf "
                   "--min-occurrences 3"),
            0);
  EXPECT_EQ(ReadFile("out.txt").find("unakrsne"), std::string::npos);
  // k beyond the faithful range, with the report and the predictions of the run.
  ASSERT_EQ(RunCli("--variant sound --algorithm knn --dataset 0 --k=60 --report r.json --predictions p.csv"), 0);
  EXPECT_EQ(ReadFile("err.txt"), "");
  EXPECT_NE(ReadFile("r.json").find("\"micro\""), std::string::npos);
  // The report names the settings the run used (k given, the rest chosen) and its decision.
  EXPECT_NE(ReadFile("r.json").find("\"algorithm\": \"k-NN (pobolj\xC5\xA1" "ana ina\xC4\x8Dica, kosinusna sli\xC4\x8Dnost, k 60, "),
            std::string::npos);
  EXPECT_NE(ReadFile("r.json").find("; vi\xC5\xA1" "e kategorija)\""), std::string::npos);
  EXPECT_EQ(ReadFile("p.csv").rfind("number,true,decided", 0), 0u);
  // A corpus of the user's own.
  fs::copy_file("MedlineTraining.txt", "own-training.txt");
  fs::copy_file("MedlineTest.txt", "own-test.txt");
  ASSERT_EQ(RunCli("--variant sound --train own-training.txt --test own-test.txt --name Moj"), 0) << ReadFile("err.txt");
  EXPECT_NE(ReadFile("out.txt").find("\nSet: Moj\n"), std::string::npos);
  // Neither run wrote the faithful files or the settings.
  for (const char* file : {"Rezultati.txt", "postavke.data", kSoundOptionsFileName}) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST(SoundCli, FaithfulRunStaysAsItWas) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  ASSERT_EQ(RunCli("--dataset 2 --write-results --write-learned"), 0);
  const std::string out = WithoutDurations(ReadFile("out.txt"));
  const std::string results = ReadFile("Rezultati.txt");
  const std::string learned = ReadFile("NauceniPodaciDijagnostikaNB.txt");
  // Sound options in the folder change nothing of a faithful run.
  SSoundOptions options;
  options.k = 2;
  options.minWordLength = 9;
  options.useStopWords = false;
  ASSERT_TRUE(SaveSoundOptions(kSoundOptionsFileName, options));
  ASSERT_EQ(RunCli("--variant faithful --dataset 2 --write-results --write-learned"), 0);
  EXPECT_EQ(WithoutDurations(ReadFile("out.txt")), out);
  EXPECT_EQ(ReadFile("Rezultati.txt"), results);
  EXPECT_EQ(ReadFile("NauceniPodaciDijagnostikaNB.txt"), learned);
}

TEST(SoundCli, SavedOptionsLiveBesideTheSettingsFile) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  ASSERT_EQ(RunCli("--save-settings --dataset 1"), 0);  // the faithful settings file
  const std::string faithful = ReadFile("postavke.data");
  ASSERT_EQ(faithful.size(), 83u);
  ASSERT_EQ(RunCli("--variant sound --algorithm knn --save-settings --k 20 --alpha 0.5 --bayes-model complement "
                   "--no-sublinear-tf --folds 3 --rule length --min-word-length 3 --knn-centroid 0.5 "
                   "--bayes-scores standardised --words letters"),
            0)
      << ReadFile("err.txt");
  EXPECT_EQ(ReadFile("postavke.data"), faithful);
  const SSoundOptions saved = LoadSoundOptions(kSoundOptionsFileName);
  EXPECT_EQ(saved.k, 20);
  EXPECT_EQ(saved.alpha, 0.5);
  EXPECT_EQ(saved.bayesModel, SSoundOptions::BayesModel::Complement);
  EXPECT_FALSE(saved.sublinearTf);
  EXPECT_EQ(saved.folds, 3);
  EXPECT_FALSE(saved.useStopWords);
  EXPECT_EQ(saved.minWordLength, 3);
  EXPECT_EQ(saved.knnCentroid, 50);
  EXPECT_EQ(saved.bayesStandardise, SSoundOptions::Toggle::On);
  EXPECT_EQ(saved.words, EWordRule::Letters);
  // Flags not given keep the sound defaults, not the faithful settings.
  EXPECT_EQ(saved.knnMinOccurrences, SSoundOptions{}.knnMinOccurrences);
  EXPECT_EQ(saved.decision, SSoundOptions::Decision::Auto);
}

// An options file in the way that cannot be read: the run goes on with the
// defaults, and says so on standard error, for a run and for train.
TEST(SoundCli, UnreadableOptionsFileIsNamedAndTheDefaultsRun) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  fs::create_directory(kSoundOptionsFileName);
  for (const char* args : {"--variant sound --algorithm nb", "train --variant sound --algorithm knn --model m.model"}) {
    ASSERT_EQ(RunCli(args), 0) << args << ReadFile("err.txt");
    const std::string err = ReadFile("err.txt");
    EXPECT_NE(err.find("Upozorenje: postavke-varijante.ini nije mogu\xC4\x87" "e pro\xC4\x8Ditati (to je mapa"),
              std::string::npos)
        << args << err;
    EXPECT_NE(err.find("koriste se zadane postavke pobolj\xC5\xA1" "ane ina\xC4\x8Dice."), std::string::npos) << err;
  }
}

// The word rule through the runner: a run of the test file and a text
// classified from a file (read in blocks) take the words of --words.
TEST(SoundCli, WordsOfLettersOrAsTheFaithfulVariant) {
  CScopedWorkDir dir;
  testing_support::WriteFile("train.txt", testing_support::kCharmEmbersTraining);
  testing_support::WriteFile("test.txt", testing_support::kCharmEmbersTest);
  testing_support::WriteFile("english.stop.txt", "i\r\n");
  testing_support::WriteFile("embers.txt", "\xC5\xBD" "ar, \xC5\xBE" "ar, \xC5\xBE" "ar!\n");  // UTF-8
  const std::string fixed = "--variant sound --decision single --bayes-model multinomial --alpha 1 --no-tfidf "
                            "--min-occurrences 1 ";
  struct Case {
    const char* words;
    const char* title;  // UTF-8
    const char* correct;
    const char* embers;
  };
  // By default a word is split at spaces and keeps its letters at the ends.
  const Case cases[] = {{"", "slova i znamenke izme\xC4\x91u razmaka", "\nTo\xC4\x8Dnih: 2\n", "vatra"},
                        {"--words letters ", "slova i znamenke", "\nTo\xC4\x8Dnih: 2\n", "vatra"},
                        {"--words faithful ", "kao izvorna ina\xC4\x8Dica", "\nTo\xC4\x8Dnih: 1\n", "kultura"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    ASSERT_EQ(RunCli(fixed + c.words + "--train train.txt --test test.txt"), 0) << ReadFile("err.txt");
    const std::string out = ReadFile("out.txt");
    EXPECT_NE(out.find(c.correct), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("\nRije\xC4\x8Di: ") + c.title + "\n"), std::string::npos) << out;
    ASSERT_EQ(RunCli("classify " + fixed + c.words + "--train train.txt embers.txt"), 0) << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("out.txt").rfind(std::string("embers.txt\t") + c.embers + "\t", 0), 0u) << ReadFile("out.txt");
  }
}

TEST(SoundCli, BadArgumentsAndMissingCorpus) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  const char* bad[] = {"--variant maybe", "--variant", "--alpha 0", "--alpha x", "--folds 1",
                       "--decision some", "--bayes-model bernoulli", "--knn-centroid 1.5", "--bayes-scores z",
                       "--words ascii", "--word-pairs maybe", "--knn-weights chi", "--k 20"};  // k over 15 is only for sound
  for (const char* arguments : bad) {
    EXPECT_EQ(RunCli(arguments), 1) << arguments;
    EXPECT_NE(ReadFile("err.txt").find("Upotreba:"), std::string::npos) << arguments;
  }
  EXPECT_EQ(RunCli("--variant=sound --dataset 2 --k=20 --decision single"), 0) << ReadFile("err.txt");
  // Without its stop words a sound run stops as a faithful one does.
  fs::rename("english.stop.txt", "stop.bak");
  EXPECT_EQ(RunCli("--variant sound --dataset 2"), 4);
  EXPECT_EQ(ReadFile("out.txt"), "");
  fs::rename("stop.bak", "english.stop.txt");
  fs::remove("MedlineTestK31.txt");
  EXPECT_EQ(RunCli("--variant sound --dataset 2"), 2);
  EXPECT_NE(ReadFile("err.txt").find("MedlineTestK31.txt nije na\xC4\x91" "ena"), std::string::npos) << ReadFile("err.txt");
  EXPECT_EQ(ReadFile("out.txt"), "");
}

}  // namespace
