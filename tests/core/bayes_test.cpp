/*
 * Tests the engine's naive Bayes training and classification on tiny corpora written into a
 * scratch folder under the default dataset's file names. It checks the learned counts, priors,
 * defaults and probabilities, pruning by minimum occurrences, ties and overflow, dictionary walk
 * order, retraining, a missing corpus, the progress and message sink calls, timing and stop-word
 * loading. The BayesRun fixture wires settings and a model into an engine with recording sinks.
 * Train writes the training file and runs TrainBayes; Classify writes the test file and runs
 * ClassifyBayes. A last test drives CWordEntry::CountIn directly across its index switch.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bayes/bayes_model.h"
#include "engine/classifier_engine.h"
#include "evaluation/classification_results.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CRecordingMessages;
using testing_support::CRecordingProgress;
using testing_support::CScopedWorkDir;
using testing_support::WriteFile;

// A naive Bayes run in a scratch folder on the "Medline bez K31" file names.
class BayesRun : public ::testing::Test {
 protected:
  // The engine is built from the two recording sinks, which are declared before it and so already
  // exist.
  BayesRun() : engine(progress, messages) {
    // Keeping stop words off, two-letter words and single occurrences lets every word of the small
    // corpora through.
    settings.m_bUseStopWords = 0;
    settings.m_nMinWordLength = 2;
    settings.m_nMinOccurrences = 1;
    engine.m_pPostavke = &settings;
    engine.m_pBayesModel = &model;
  }
  void Train(std::string_view training) {
    // The file goes into the working directory, which is the scratch folder.
    WriteFile("MedlineTrainingK31.txt", training);
    engine.TrainBayes();
  }
  std::unique_ptr<CClassificationResults> Classify(std::string_view test) {
    WriteFile("MedlineTestK31.txt", test);
    return engine.ClassifyBayes();
  }

  CScopedWorkDir dir;
  CRecordingProgress progress;
  CRecordingMessages messages;
  CPostavke settings;
  CBayesModel model;
  CClassifierEngine engine;
};

// Record layout: .I gives the number, .C the categories and .W the text, with CR LF line ends.
// Record 1 is A: "apple banana apple"; record 2 is B: "banana cherry".
constexpr const char* kAppleBanana =
    ".I 1\r\n.C\r\nA\r\n.W\r\napple banana apple\r\n.I 2\r\n.C\r\nB\r\n.W\r\nbanana cherry\r\n";

// The expected values fit (count + 1) / (category's distinct words + dictionary words). Apple in A
// is (2 + 1) / (2 + 3) = 0.6, banana in B is (1 + 1) / (2 + 3) = 0.4, and A's default is 1 / 5 =
// 0.2. The prior is 1 of 2 documents, 0.5.
TEST_F(BayesRun, LearnsTheWorkedExample) {
  Train(kAppleBanana);
  ASSERT_EQ(model.m_Categories.size(), 2u);
  EXPECT_EQ(model.m_Dictionary.m_nWords, 3);
  const auto& a = model.m_Categories.m_lstCategories[0];
  const auto& b = model.m_Categories.m_lstCategories[1];
  EXPECT_EQ(a.m_nDistinctWords, 2);
  EXPECT_EQ(b.m_nDistinctWords, 2);
  EXPECT_EQ(a.m_fPrior, 0.5f);
  EXPECT_EQ(a.m_fDefault, 0.2f);
  EXPECT_EQ(model.m_Dictionary.Find("apple")->GetProbability("A"), 0.6f);
  EXPECT_EQ(model.m_Dictionary.Find("banana")->GetProbability("B"), 0.4f);
  // An entry with no count in a category returns 0 from GetProbability; it does not return the
  // category's default.
  EXPECT_EQ(model.m_Dictionary.Find("apple")->GetProbability("B"), 0.0f);

  const std::string expected =
      "Ukupan broj rije\xE8i: 3\n\nRije\xE8: apple\nKat: A Broj poj.: 2 Vjer. poj.: 0.600000\n"
      "\nRije\xE8: banana\nKat: A Broj poj.: 1 Vjer. poj.: 0.400000\nKat: B Broj poj.: 1 Vjer. poj.: 0.400000\n"
      "\nRije\xE8: cherry\nKat: B Broj poj.: 1 Vjer. poj.: 0.400000\n\n\nPOPIS KATEGORIJA\n"
      "Kat:                    A Broj dok.: 1 Broj razl. rij: 2 Vjer. poj.: 0.500000 Defaultna vrij.: 0.200000 VK: 0.000000\n"
      "Kat:                    B Broj dok.: 1 Broj razl. rij: 2 Vjer. poj.: 0.500000 Defaultna vrij.: 0.200000 VK: 0.000000\n";
  // The diagnostics text is compared byte for byte, including its non-ASCII bytes, field padding
  // and blank lines.
  EXPECT_EQ(model.DiagnosticsText(), expected);
}

TEST_F(BayesRun, PrunesBeforeCountingAndComputing) {
  // With a minimum of 2, cherry is removed before distinct words and probabilities are computed.
  // That makes B's distinct words 1 and the dictionary 2 words: A's default is 1 / (2 + 2) = 0.25,
  // B's is 1 / (1 + 2), and apple in A is 3 / 4.
  settings.m_nMinOccurrences = 2;
  Train(kAppleBanana);
  EXPECT_EQ(model.m_Dictionary.m_nWords, 2);
  EXPECT_EQ(model.m_Dictionary.Find("cherry"), nullptr);
  const auto& a = model.m_Categories.m_lstCategories[0];
  const auto& b = model.m_Categories.m_lstCategories[1];
  EXPECT_EQ(b.m_nDistinctWords, 1);
  EXPECT_EQ(a.m_fDefault, 0.25f);
  EXPECT_EQ(b.m_fDefault, static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(model.m_Dictionary.Find("apple")->GetProbability("A"), 0.75f);
  EXPECT_EQ(model.m_Dictionary.Find("banana")->GetProbability("B"), static_cast<float>(2.0 / 3.0));
}

TEST_F(BayesRun, ClassifiesTheWorkedExample) {
  Train(kAppleBanana);
  // Records 7, 8, 9 and 10: record 9 has no .W line, and record 10 has an empty text.
  const auto results = Classify(
      ".I 7\r\n.C\r\nA\r\n.W\r\napple cherry date\r\n.I 8\r\n.C\r\nA\r\n.W\r\nbanana\r\n"
      ".I 9\r\n.C\r\nB\r\n.I 10\r\n.C\r\nB\r\n.W\r\n");
  ASSERT_EQ(results->m_lstDocuments.size(), 3u);  // record 9 has no text marker: no outcome
  EXPECT_EQ(results->m_lstDocuments[0]->m_nNumber, 7);
  // With equal priors, apple's 0.6 times cherry's default 0.2 in A (0.12) beats B's default 0.2
  // times cherry's 0.4 (0.08).
  EXPECT_EQ(results->m_lstDocuments[0]->m_strClassified, "A");
  // Record 10 has no words, so B's score stays at its prior of 0.5.
  EXPECT_EQ(model.m_Categories.m_lstCategories[1].m_fScore, 0.5f);  // last document: priors only
  // Banana is 0.4 in both categories, so the tie lists both and the outcome is undecided.
  EXPECT_EQ(results->m_lstDocuments[1]->m_strClassified, "A;B;");
  EXPECT_EQ(results->m_lstDocuments[1]->m_strOutcome, "NEODLUCENO");
  EXPECT_EQ(results->m_lstDocuments[2]->m_strClassified, "A;B;");
  EXPECT_EQ(results->m_strAlgorithm, "Naivni Bayesov klasifikator");
  EXPECT_EQ(results->m_strDataset, "Medline bez K31");
}

TEST_F(BayesRun, ScoresEveryOccurrenceAndUnderflowsToATie) {
  Train(kAppleBanana);
  // 'apple' alone: A = 0.6*1000*0.5 = 300, B = 0.2*1000*0.5 = 100.
  std::string text = ".I 1\r\n.C\r\nA\r\n.W\r\napple\r\n.I 2\r\n.C\r\nA\r\n.W\r\n";
  // Each cherry multiplies A by 200 and B by 400, so 80 of them push both float products to
  // infinity. The 200 unknown words follow.
  for (int i = 0; i < 80; ++i) text += "cherry\r\n";  // factors 200 and 400: both overflow to infinity
  for (int i = 0; i < 200; ++i) text += "zzzz\r\n";
  const auto results = Classify(text);
  EXPECT_EQ(results->m_lstDocuments[0]->m_strClassified, "A");
  EXPECT_EQ(results->m_lstDocuments[1]->m_strClassified, "A;B;");  // both infinite
}

TEST_F(BayesRun, MultiCategoryWordsCountLastCategoryFirst) {
  // Record 1 belongs to earn and acq. Its two "shares" count in each category, which gives the
  // total of 4. acq is listed first although it is named second.
  Train(".I 1\r\n.C\r\nearn;acq;\r\n.W\r\nshares shares\r\n.I 2\r\n.C\r\nearn\r\n.W\r\nprofit\r\n");
  const auto* shares = model.m_Dictionary.Find("shares");
  ASSERT_NE(shares, nullptr);
  ASSERT_EQ(shares->m_lstOccurrences.size(), 2u);
  EXPECT_EQ(shares->m_lstOccurrences[0].m_strCategory, "acq");
  EXPECT_EQ(shares->m_lstOccurrences[1].m_strCategory, "earn");
  EXPECT_EQ(shares->TotalCount(), 4);  // survives a minimum of 4
  // The total counts category memberships: earn in 2 documents plus acq in 1 gives 3.
  EXPECT_EQ(model.m_Categories.m_nTotal, 3);
  EXPECT_EQ(model.m_Categories.m_lstCategories[0].m_strName, "earn");
  EXPECT_EQ(model.m_Categories.m_lstCategories[0].m_nDocuments, 2);
}

TEST_F(BayesRun, WordsWalkByBucketThenInsertion) {
  Train(".I 1\r\n.C\r\nA\r\n.W\r\nzebra 7up beta alpha beta2\r\n");
  std::vector<std::string> order;
  model.m_Dictionary.ForEachEntry([&](const CWordEntry& e) { order.push_back(e.m_strWord); });
  // The walk does not follow the text's order, where zebra comes first. beta and beta2 keep the
  // order in which they were inserted.
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "beta", "beta2", "zebra", "7up"}));
}

TEST_F(BayesRun, SecondTrainingStartsAfresh) {
  Train(kAppleBanana);
  const std::string first = model.DiagnosticsText();
  // Retraining on the same file must give identical diagnostics, so counts are not added to the
  // previous model.
  engine.TrainBayes();
  EXPECT_EQ(model.DiagnosticsText(), first);
}

TEST_F(BayesRun, PruningEverythingLeavesZeroDefaults) {
  // A minimum of 7 removes all three words. Every default is then 0, and the test document ties.
  settings.m_nMinOccurrences = 7;
  Train(kAppleBanana);
  EXPECT_EQ(model.m_Dictionary.m_nWords, 0);
  for (const auto& c : model.m_Categories.m_lstCategories) EXPECT_EQ(c.m_fDefault, 0.0f);
  const auto results = Classify(".I 1\r\n.C\r\nA\r\n.W\r\napple\r\n");
  EXPECT_EQ(results->m_lstDocuments[0]->m_strClassified, "A;B;");
}

TEST_F(BayesRun, MissingCorpusFileLeavesModelAndReadsNothing) {
  Train(kAppleBanana);
  const std::string before = model.DiagnosticsText();
  // With the training file gone, TrainBayes leaves the model as it was and flags the corpus as
  // missing. The classify pass finds no test file either, so it reports no documents and empty
  // results. The two not-found messages come in pass order, and the progress window is still
  // closed.
  std::filesystem::remove("MedlineTrainingK31.txt");
  engine.TrainBayes();
  EXPECT_TRUE(engine.CorpusWasMissing());
  EXPECT_EQ(model.DiagnosticsText(), before);
  const auto results = engine.ClassifyBayes();  // no test file either
  EXPECT_EQ(results->m_nDocuments, 0);
  EXPECT_EQ(results->ResultsText(), CClassificationResults().ResultsText());
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0], testing_support::NotFoundMessage("MedlineTrainingK31.txt"));
  EXPECT_EQ(messages.messages[1], testing_support::NotFoundMessage("MedlineTestK31.txt"));
  EXPECT_EQ(progress.calls.back(), "close");
}

TEST_F(BayesRun, ProgressTextsInPassOrder) {
  Train(kAppleBanana);
  // The exact sequence of progress calls, with their texts, as the recording sink logs them.
  const std::vector<std::string> expected = {
      "open",
      "texts|Naivni Bayesov klasifikator|Proces u\xE8" "enja u tijeku|STATUS:|Parsiranje u toku",
      "refresh",
      "range|0|472",
      "setstep|1",
      "status|Uklanjanje rije\xE8i manjih od n u tijeku",
      "refresh",
      "status|Brojenje razli\xE8itih rije\xE8i u tijeku",
      "refresh",
      "status|Izra\xE8un vjerojatnosti kategorija u tijeku",
      "refresh",
      "status|Izra\xE8un vjerojatnosti rije\xE8i u tijeku",
      "refresh",
      "close"};
  EXPECT_EQ(progress.calls, expected);
  EXPECT_EQ(progress.steps, 2);
}

TEST_F(BayesRun, TimesThePassWhenAsked) {
  settings.m_bNbTimeTraining = true;
  int64_t clock = 1000;
  // Each clock read advances it by 3725; the expected 1 h 2 min 5 s is 3725 seconds.
  engine.SetClock([&clock] { return clock += 3725; });
  Train(kAppleBanana);
  EXPECT_EQ(model.m_nHours, 1);
  EXPECT_EQ(model.m_nMinutes, 2);
  EXPECT_EQ(model.m_nSeconds, 5);
}

TEST_F(BayesRun, StopWordsComeFromTheNamedFile) {
  settings.m_bUseStopWords = 1;
  settings.m_strStopWordsFile = "mine.txt";
  // Entries are taken as written minus their CR LF, so " The" keeps its leading space.
  WriteFile("mine.txt", "apple\r\n The\r\n");
  engine.LoadStopWords();
  EXPECT_EQ(engine.m_lstStopWords, (std::vector<std::string>{"apple", " The"}));
  Train(kAppleBanana);
  EXPECT_EQ(model.m_Dictionary.Find("apple"), nullptr);
  settings.m_strStopWordsFile = "gone.txt";
  engine.LoadStopWords();
  ASSERT_EQ(messages.messages.size(), 1u);
  // Only the failed second load adds a message: the not-found text followed by a note that no stop
  // words were loaded.
  EXPECT_EQ(messages.messages[0], testing_support::NotFoundMessage("gone.txt") + " Nisu u\xE8itane stop rije\xE8i!");
}

}  // namespace

namespace {

// Counting switches to an index once a word has many categories; records
// must keep the order of first occurrence and the right counts either way.
TEST(WordEntry, CountsInOrderOfFirstOccurrenceAcrossTheIndexSwitch) {
  CWordEntry entry("word");
  std::map<int32_t, std::string> names;  // records view their category's name
  std::vector<int32_t> expectedOrder;
  std::map<int32_t, int32_t> expectedCounts;
  uint32_t state = 7;
  for (int i = 0; i < 500; ++i) {
    // A fixed seed of 7 with a linear congruential step makes the sequence the same on every run.
    state = state * 1103515245u + 12345u;
    // Mostly small positions, now and then one beyond what the index covers.
    const auto category = static_cast<int32_t>(i % 50 == 49 ? 5000 + (state >> 16) % 3 : (state >> 16) % 30);
    // A category's first sighting fixes its place in the expected order.
    if (expectedCounts[category]++ == 0) expectedOrder.push_back(category);
    names.emplace(category, "c" + std::to_string(category));
    // References to std::map elements stay valid when later elements are inserted, so the name
    // each record views is never moved.
    entry.CountIn(category, names[category]);
  }
  ASSERT_EQ(entry.m_lstOccurrences.size(), expectedOrder.size());
  for (size_t r = 0; r < expectedOrder.size(); ++r) {
    EXPECT_EQ(entry.m_lstOccurrences[r].m_nCategory, expectedOrder[r]);
    EXPECT_EQ(entry.m_lstOccurrences[r].m_strCategory, "c" + std::to_string(expectedOrder[r]));
    EXPECT_EQ(entry.m_lstOccurrences[r].m_nCount, expectedCounts[expectedOrder[r]]);
  }
}

}  // namespace
