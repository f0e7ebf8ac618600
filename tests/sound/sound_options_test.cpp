/*
 * Tests for the sound options file: saving and loading round trip, ParseSoundOptions tolerating
 * bad lines, the single-value parsers and their name functions, and saves that never tear when
 * several threads write at once. Tests that touch files run inside a CScopedWorkDir, so relative
 * paths such as "blocked" land in their own folder. The concurrency test counts one entry in that
 * folder at the end, so it relies on the folder starting empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "settings/sound_options.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Many fields are set away from their defaults, so that a field lost between SerializeSoundOptions
// and LoadSoundOptions shows up in the equality check.
TEST(SoundOptionsFile, RoundTripAndAtomicWrite) {
  CScopedWorkDir dir;
  SSoundOptions options;
  options.bayesModel = SSoundOptions::BayesModel::Complement;
  options.alpha = 0.25;
  options.bayesTfIdf = SSoundOptions::Toggle::On;
  options.vote = SSoundOptions::Vote::Similarity;
  options.k = 12;
  options.sublinearTf = false;
  options.decision = SSoundOptions::Decision::Single;
  options.folds = 10;
  options.useStopWords = false;
  options.minWordLength = 3;
  options.bayesMinOccurrences = 2;
  options.knnMinOccurrences = 4;
  options.knnFeatures = 2500;
  options.knnCentroid = 75;
  options.bayesStandardise = SSoundOptions::Toggle::On;
  options.bayesIdf = SSoundOptions::Toggle::Off;
  options.wordPairs = SSoundOptions::Toggle::On;
  options.knnChiWeights = SSoundOptions::Toggle::On;
  options.knnCentroidScale = SSoundOptions::Toggle::Off;
  ASSERT_TRUE(SaveSoundOptions(kSoundOptionsFileName, options));
  EXPECT_EQ(LoadSoundOptions(kSoundOptionsFileName), options);
  // After a successful save, no file named after the target plus ".tmp" is left behind.
  EXPECT_FALSE(fs::exists(std::string(kSoundOptionsFileName) + ".tmp"));
  EXPECT_NE(ReadFile(kSoundOptionsFileName).find("bayes.alpha=0.25\n"), std::string::npos);

  // A folder in the way: nothing written, and the old file untouched.
  fs::create_directory("blocked");
  // A folder at the target path makes the save fail, and the folder is still there afterwards.
  EXPECT_FALSE(SaveSoundOptions("blocked", options));
  EXPECT_TRUE(fs::is_directory("blocked"));
  // A missing parent folder also makes the save fail.
  EXPECT_FALSE(SaveSoundOptions("no-such-folder/x.ini", options));
}

TEST(SoundOptionsFile, ReadingIsTolerant) {
  CScopedWorkDir dir;
  const SSoundOptions defaults;
  // Missing file, a folder, an oversized file: the defaults. Only a file
  // that is there but cannot be read has a warning, naming it and why.
  fs::create_directory("folder.ini");
  // 70 KiB is over the 65536-byte limit that the warning names, so the file counts as oversized.
  WriteFile("big.ini", std::string(70 * 1024, '#'));
  const struct {
    const char* path;
    const char* why;  // empty: no warning
  } cases[] = {{"missing.ini", ""}, {"folder.ini", "mapa"}, {"big.ini", "65536 bajtova"}};
  for (const auto& c : cases) {
    // The problem text starts as "old" so the test shows that LoadSoundOptions overwrites it,
    // clearing it to "" for a missing file.
    std::string problem = "old";
    EXPECT_EQ(LoadSoundOptions(c.path, &problem), defaults) << c.path;
    // An empty why string marks a case where no warning is expected.
    if (*c.why == '\0') {
      EXPECT_EQ(problem, "") << c.path;
    } else {
      EXPECT_NE(problem.find(std::string(c.path) + " nije mogu"), std::string::npos) << problem;
      EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
    }
  }

  // Bad values and unknown keys fall back; good ones among them count,
  // with CR LF line ends and spaces around the '='.
  const SSoundOptions parsed = ParseSoundOptions(
      "# comment\r\nknn.k = 7\r\nbayes.alpha=-1\r\nbayes.alpha=1,5\r\nfolds=1\r\nfolds=x\r\n"
      "decision=maybe\r\nbayes.model=bernoulli\r\ncolour=blue\r\nno equals sign\r\nknn.sublinear-tf=0\r\n"
      "knn.k=99999\r\nrule=length\r\nknn.features=all\r\nknn.features=0\r\nknn.features=-5");
  // Trace: "knn.k = 7" is taken and the later "knn.k=99999" is refused, so k stays 7. Both alpha
  // lines and both folds lines are refused. "rule=length" turns stop words off. "knn.features=all"
  // gives kAllFeatures, and the 0 and -5 after it are refused.
  SSoundOptions expected = defaults;
  expected.k = 7;
  expected.sublinearTf = false;
  expected.useStopWords = false;
  expected.knnFeatures = SSoundOptions::kAllFeatures;
  EXPECT_EQ(parsed, expected);
}

TEST(SoundOptionsFile, AlphaValues) {
  EXPECT_EQ(ParseAlpha("1"), 1.0);
  EXPECT_EQ(ParseAlpha("0.5"), 0.5);
  EXPECT_EQ(ParseAlpha(".25"), 0.25);
  // Zero, negative values, exponents, commas, a second point and 2000000 are all refused, as is
  // the empty string.
  for (const char* bad : {"", "0", "0.0", "-1", "1e3", "1.2.3", "abc", "2000000", "1,5"}) {
    EXPECT_FALSE(ParseAlpha(bad).has_value()) << bad;
  }
}

// Weights are stored in hundredths. "0.75" gives 75, "0." gives 0, and a third decimal, a missing
// leading digit or anything above 1 is refused.
TEST(SoundOptionsFile, CentroidWeights) {
  // Text, hundredths (-2: refused, the value before stays).
  const std::pair<const char*, int32_t> cases[] = {
      {"auto", SSoundOptions::kAutoCentroid}, {"0", 0}, {"1", 100}, {"0.5", 50}, {"0.75", 75}, {"0.05", 5},
      {"1.00", 100}, {"0.", 0}, {"1.5", -2}, {"0.755", -2}, {"-0.5", -2}, {"2", -2}, {".5", -2}, {"0,5", -2},
      {"", -2}, {"0.x", -2}};
  for (const auto& [text, hundredths] : cases) {
    // The value starts at -2 so that a refused parse can be seen to leave it untouched.
    int32_t value = -2;
    EXPECT_EQ(ParseCentroidWeight(text, value), hundredths != -2) << text;
    EXPECT_EQ(value, hundredths) << text;
    // Each accepted weight must survive a round trip through CentroidWeightName and back to the
    // same hundredths.
    if (hundredths >= 0) {
      int32_t back = -2;
      EXPECT_TRUE(ParseCentroidWeight(CentroidWeightName(hundredths), back));
      EXPECT_EQ(back, hundredths) << CentroidWeightName(hundredths);
    }
  }
  EXPECT_EQ(CentroidWeightName(75), "0.75");
  EXPECT_EQ(CentroidWeightName(50), "0.5");
  // 0.9 is stored as 90; the later "3" is refused, so 90 stays.
  EXPECT_EQ(ParseSoundOptions("knn.centroid=0.9\nknn.centroid=3").knnCentroid, 90);
}

TEST(SoundOptionsFile, BayesScores) {
  using T = SSoundOptions::Toggle;
  const std::pair<const char*, T> cases[] = {{"raw", T::Off}, {"standardised", T::On}, {"auto", T::Auto}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseSoundOptions(std::string("bayes.scores=") + text).bayesStandardise, value) << text;
    EXPECT_STREQ(BayesScoresName(value), text);
  }
  // Anything else leaves the value before it.
  for (const char* bad : {"1", "on", "standardized", "", "Raw"}) {
    // "raw" is set first, so finding Off after the bad line proves the bad value changed nothing.
    EXPECT_EQ(ParseSoundOptions(std::string("bayes.scores=raw\nbayes.scores=") + bad).bayesStandardise, T::Off) << bad;
  }
}

TEST(SoundOptionsFile, WordPairs) {
  using T = SSoundOptions::Toggle;
  const std::pair<const char*, T> cases[] = {{"no", T::Off}, {"yes", T::On}, {"auto", T::Auto}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseSoundOptions(std::string("word-pairs=") + text).wordPairs, value) << text;
    EXPECT_STREQ(WordPairsName(value), text);
  }
  for (const char* bad : {"1", "on", "", "Yes"}) {
    EXPECT_EQ(ParseSoundOptions(std::string("word-pairs=no\nword-pairs=") + bad).wordPairs, T::Off) << bad;
  }
  // Empty text leaves the default, Auto.
  EXPECT_EQ(ParseSoundOptions("").wordPairs, T::Auto);
}

TEST(SoundOptionsFile, KnnWeights) {
  using T = SSoundOptions::Toggle;
  const std::pair<const char*, T> cases[] = {{"idf", T::Off}, {"idf-chi", T::On}, {"auto", T::Auto}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseSoundOptions(std::string("knn.weights=") + text).knnChiWeights, value) << text;
    EXPECT_STREQ(KnnWeightsName(value), text);
  }
  for (const char* bad : {"1", "chi", "", "IDF"}) {
    EXPECT_EQ(ParseSoundOptions(std::string("knn.weights=idf\nknn.weights=") + bad).knnChiWeights, T::Off) << bad;
  }
  EXPECT_EQ(ParseSoundOptions("").knnChiWeights, T::Auto);
  // The centroids' scales likewise.
  for (const auto& [text, value] : {std::pair{"off", T::Off}, std::pair{"on", T::On}, std::pair{"auto", T::Auto}}) {
    EXPECT_EQ(ParseSoundOptions(std::string("knn.centroid-scale=") + text).knnCentroidScale, value) << text;
    EXPECT_STREQ(KnnCentroidScaleName(value), text);
  }
  // "1" is not a name for centroid-scale, so the On set before it stays.
  EXPECT_EQ(ParseSoundOptions("knn.centroid-scale=on\nknn.centroid-scale=1").knnCentroidScale, T::On);
  EXPECT_EQ(ParseSoundOptions("").knnCentroidScale, T::Auto);
}

// A reader thread reads the file in a loop while two writers each save 200 times. Any read that
// matches neither serialised text counts as torn.
TEST(SoundOptionsFile, SavesAtOnceNeverTearAndAFailedSaveSaysWhy) {
  CScopedWorkDir dir;
  SSoundOptions first;
  first.k = 12;
  SSoundOptions second;
  second.k = 999;
  second.alpha = 0.5;
  second.knnFeatures = 2500;
  const std::string texts[] = {SerializeSoundOptions(first), SerializeSoundOptions(second)};
  ASSERT_TRUE(SaveSoundOptions(kSoundOptionsFileName, first));
  std::atomic<bool> done{false};
  int torn = 0;
  std::thread reader([&] {
    while (!done.load()) {
      const std::string now = ReadFile(kSoundOptionsFileName);
      if (now != texts[0] && now != texts[1]) ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (const SSoundOptions* options : {&first, &second}) {
    writers.emplace_back([options] {
      for (int i = 0; i < 200; ++i) SaveSoundOptions(kSoundOptionsFileName, *options);
    });
  }
  for (auto& writer : writers) writer.join();
  // done is set only after both writers have joined, so the reader covers the whole writing
  // window.
  done.store(true);
  reader.join();
  EXPECT_EQ(torn, 0);
  // The single entry is the options file itself, so none of the 400 saves left a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);  // no temporary file left

  // The optional error argument receives the errno value: EISDIR when a folder is at the target,
  // ENOENT when the parent folder is missing.
  int error = 0;
  fs::create_directory("blocked");
  EXPECT_FALSE(SaveSoundOptions("blocked", first, &error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(SaveSoundOptions("no-such-folder/x.ini", first, &error));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
