#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bayes/sound_bayes.h"
#include "engine/classifier_engine.h"
#include "knn/sound_knn.h"
#include "settings/postavke.h"
#include "sound/term_corpus.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CRecordingMessages;
using testing_support::CScopedWorkDir;
using testing_support::WriteFile;

// An engine over the Medline bez K31 files of the current folder, with
// the stop-word rule.
struct SEngine {
  SEngine() : engine(progress, messages) {
    settings.m_nDataset = 2;
    settings.m_bUseStopWords = 1;
    engine.m_pPostavke = &settings;
    engine.LoadStopWords();
  }
  CNullProgressSink progress;
  CRecordingMessages messages;
  CPostavke settings;
  CClassifierEngine engine;
};

// The terms of a document as text, e.g. {"rate", 1}, {"rate interest", 1}.
std::vector<std::pair<std::string, int32_t>> Words(const STermDocument& document, const CTermVocabulary& vocabulary) {
  std::vector<std::pair<std::string, int32_t>> words;
  for (const auto& [term, count] : document.terms) words.emplace_back(vocabulary.Word(term), count);
  return words;
}

// A pair is two accepted words next to each other in one document: across
// a stop word and a line end, never across two documents; one seen once in
// the training file is dropped. Test records and a text given alone get
// the same pairs.
TEST(WordPairs, ReadAsTermsAfterTheWords) {
  CScopedWorkDir dir;
  WriteFile("english.stop.txt", "the\r\nof\r\n");
  // Pairs: interest rates 2, rates rose 2, rose rate 2 (one across a line
  // end), rate interest 2 (both across "of"), interest fell 1, interest
  // interest 1, rate fell 1; "fell rate" would be 2 only across documents.
  WriteFile("MedlineTrainingK31.txt",
            ".I 1\r\n.C\r\nA\r\n.W\r\nInterest rates rose,\r\nthe rate of interest fell.\r\n"
            ".I 2\r\n.C\r\nA\r\n.W\r\nrate of interest: interest rates rose\r\n"
            ".I 3\r\n.C\r\nB\r\n.W\r\nrose rate fell\r\n");
  const char* const test = "Rate of interest rates fell\r\n";
  WriteFile("MedlineTestK31.txt", std::string(".I 9\r\n.C\r\nA\r\n.W\r\n") + test);

  SEngine withPairs;
  CTermVocabulary vocabulary;
  const auto training = ReadTrainingDocuments(withPairs.engine, 1, EWordRule::Spaced, true, vocabulary);
  ASSERT_TRUE(training.has_value());
  std::vector<std::string> terms;
  for (size_t t = 0; t < vocabulary.size(); ++t) terms.push_back(vocabulary.Word(static_cast<int32_t>(t)));
  EXPECT_EQ(terms, (std::vector<std::string>{"interest", "rates", "rose", "rate", "fell", "interest rates",
                                             "rates rose", "rose rate", "rate interest"}));
  EXPECT_EQ(vocabulary.WordTerms(), 5u);
  EXPECT_EQ(Words((*training)[2], vocabulary),
            (std::vector<std::pair<std::string, int32_t>>{{"rose", 1}, {"rate", 1}, {"fell", 1}, {"rose rate", 1}}));

  const std::vector<std::pair<std::string, int32_t>> expected{{"interest", 1}, {"rates", 1}, {"rate", 1}, {"fell", 1},
                                                              {"interest rates", 1}, {"rate interest", 1}};
  const auto read = ReadTestDocuments(withPairs.engine, EWordRule::Spaced, true, vocabulary);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(Words(read->front(), vocabulary), expected);
  int32_t accepted = 0;
  const STermDocument alone = TextDocument(test, withPairs.engine.WordFilter().WithWords(EWordRule::Spaced),
                                           vocabulary, true, &accepted);
  EXPECT_EQ(Words(alone, vocabulary), expected);
  EXPECT_EQ(accepted, 4);  // pairs are no words of the text
  // Without pairs, the words alone; cut short, the same.
  EXPECT_EQ(Words(WithoutPairs(*read, vocabulary.WordTerms()).front(), vocabulary),
            (std::vector<std::pair<std::string, int32_t>>(expected.begin(), expected.begin() + 4)));

  // A pair is no commoner than its rarer word: at a minimum of 3 none is kept.
  SEngine rare;
  CTermVocabulary few;
  ASSERT_TRUE(ReadTrainingDocuments(rare.engine, 3, EWordRule::Spaced, true, few).has_value());
  EXPECT_EQ(few.WordTerms(), few.size());
}

// Two categories with the same words in another order: only pairs tell
// them apart. The folds of the training file choose them for k-NN, and
// the test records and a text judged alone are read with them; naive
// Bayes leaves them out unless asked for, and "no" reads none; nor does
// "auto" try them on long documents.
TEST(WordPairs, FoldsChooseThemWhereWordOrderDecides) {
  CScopedWorkDir dir;
  WriteFile("english.stop.txt", "the\r\n");
  std::string training;
  for (int i = 0; i < 3; ++i) {
    training += ".I " + std::to_string(2 * i + 1) + "\r\n.C\r\nA\r\n.W\r\nnew york\r\n";
    training += ".I " + std::to_string(2 * i + 2) + "\r\n.C\r\nB\r\n.W\r\nyork new\r\n";
  }
  WriteFile("MedlineTrainingK31.txt", training);
  WriteFile("MedlineTestK31.txt", ".I 7\r\n.C\r\nA\r\n.W\r\nnew york\r\n.I 8\r\n.C\r\nB\r\n.W\r\nthe york new\r\n");

  SSoundOptions options;
  options.k = 1;
  options.vote = SSoundOptions::Vote::Squared;
  options.knnFeatures = SSoundOptions::kAllFeatures;
  options.knnCentroid = 0;
  options.knnChiWeights = SSoundOptions::Toggle::Off;
  options.decision = SSoundOptions::Decision::Single;
  options.folds = 3;
  const auto correct = [](const SPredictionSet& set) {
    int right = 0;
    for (const auto& document : set.documents) right += document.decided == document.trueNames ? 1 : 0;
    return right;
  };
  struct SCase {
    SSoundOptions::Toggle pairs;
    int correct;
    const char* choiceEnd;
  };
  const SCase cases[] = {{SSoundOptions::Toggle::Auto, 2, ", parovi rije\xE8i"},
                         {SSoundOptions::Toggle::On, 2, ", parovi rije\xE8i"},
                         {SSoundOptions::Toggle::Off, 1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WordPairsName(c.pairs));
    options.wordPairs = c.pairs;
    SEngine run;
    const auto classifier = MakeSoundKnn(options);
    ASSERT_TRUE(classifier->Train(run.engine));
    const auto set = classifier->Classify(run.engine);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(correct(*set), c.correct);
    const std::string choice = classifier->Choice();
    if (c.choiceEnd == nullptr) {
      EXPECT_EQ(choice.find("parov"), std::string::npos) << choice;
    } else {
      EXPECT_EQ(choice.substr(choice.size() - std::string(c.choiceEnd).size()), c.choiceEnd) << choice;
    }
    EXPECT_EQ(classifier->Vocabulary().size() > classifier->Vocabulary().WordTerms(), c.correct == 2);
    if (c.pairs == SSoundOptions::Toggle::Auto) EXPECT_EQ(classifier->CandidateCount(), 2u);
    if (c.correct == 2) {
      EXPECT_EQ(classifier->ScoreText(run.engine.WordFilter(), "York new.\n").decision, "B");
      EXPECT_NE(set->algorithm.find(", word pairs;"), std::string::npos) << set->algorithm;
    }
  }

  // Documents of more than 20 words each: "auto" offers no pairs there.
  std::string longer;
  std::string filler;
  for (int w = 0; w < 21; ++w) filler += " w" + std::to_string(w);
  for (int i = 0; i < 3; ++i) {
    longer += ".I " + std::to_string(2 * i + 1) + "\r\n.C\r\nA\r\n.W\r\nnew york" + filler + "\r\n";
    longer += ".I " + std::to_string(2 * i + 2) + "\r\n.C\r\nB\r\n.W\r\nyork new" + filler + "\r\n";
  }
  WriteFile("MedlineTrainingK31.txt", longer);
  for (const auto pairs : {SSoundOptions::Toggle::Auto, SSoundOptions::Toggle::On}) {
    SCOPED_TRACE(WordPairsName(pairs));
    options.wordPairs = pairs;
    SEngine run;
    const auto classifier = MakeSoundKnn(options);
    ASSERT_TRUE(classifier->Train(run.engine));
    const bool read = pairs == SSoundOptions::Toggle::On;
    EXPECT_EQ(classifier->Vocabulary().size() > classifier->Vocabulary().WordTerms(), read);
    EXPECT_EQ(classifier->Chosen().wordPairs, read ? SSoundOptions::Toggle::On : SSoundOptions::Toggle::Off);
    EXPECT_EQ(classifier->Choice().find("parov") != std::string::npos, read) << classifier->Choice();
    EXPECT_EQ(classifier->CandidateCount(), 1u);
  }

  SEngine bayesRun;
  SSoundOptions bayes = options;
  bayes.wordPairs = SSoundOptions::Toggle::Auto;
  const auto naive = MakeSoundBayes(bayes);
  ASSERT_TRUE(naive->Train(bayesRun.engine));
  EXPECT_EQ(naive->Vocabulary().size(), naive->Vocabulary().WordTerms());
  EXPECT_EQ(naive->Chosen().wordPairs, SSoundOptions::Toggle::Off);
  EXPECT_EQ(naive->Choice().find("parov"), std::string::npos);
}

}  // namespace
