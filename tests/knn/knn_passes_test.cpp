/*
 * Runs whole k-NN training and classification passes through CClassifierEngine on small
 * Medline-format texts written into a scratch folder, once with the plain scan and once with the
 * indexed search. The KnnRun fixture wires settings, model and recording progress and message
 * sinks into the engine; Train and Classify write the file the engine reads and then start the
 * pass, so each test's literal text decides what the model holds. Tests check the vectors, weights
 * and categories a training leaves, accumulation over repeated trainings, cloning, missing files,
 * timing, the tokenizer steps, per-record classification and the diagnostics text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"
#include "knn/knn_model.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CRecordingMessages;
using testing_support::CRecordingProgress;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A k-NN run in a scratch folder on the "Medline" file names, with the
// plain or the indexed search.
class KnnRun : public ::testing::TestWithParam<bool> {
 protected:
  // Dataset 1 makes the engine read the Medline file names that Train and Classify write; minimum
  // word length 2 means a word needs at least three bytes, as "ab" shows, and k is 3 unless a test
  // changes it.
  KnnRun() : engine(progress, messages) {
    settings.m_nDataset = 1;
    settings.m_bUseStopWords = 0;
    settings.m_nMinWordLength = 2;
    settings.m_nMinOccurrences = 1;
    settings.m_nK = 3;
    engine.m_pPostavke = &settings;
    engine.m_pKnnModel = &model;
    model.SetPlainSearch(GetParam());
  }
  // The model is never reset here, so a second call adds to what the first left.
  void Train(std::string_view training) {
    WriteFile("MedlineTraining.txt", training);
    engine.TrainKnn();
  }
  std::unique_ptr<CClassificationResults> Classify(std::string_view test) {
    WriteFile("MedlineTest.txt", test);
    return engine.ClassifyKnn();
  }
  // (word, count, weight) of every segment of vector `v`.
  std::vector<std::tuple<std::string, int32_t, float>> Segments(size_t v) const {
    std::vector<std::tuple<std::string, int32_t, float>> segments;
    for (const auto& term : model.m_lstVectors.at(v)->m_lstTerms) {
      segments.emplace_back(term.m_strWord, term.m_nCount, term.m_fWeight);
    }
    return segments;
  }

  // Members are built in declaration order: the scratch folder first, so the files land there, and
  // the engine last, after the progress and message sinks its constructor takes.
  CScopedWorkDir dir;
  CRecordingProgress progress;
  CRecordingMessages messages;
  CPostavke settings;
  CKnnModel model;
  CClassifierEngine engine;
};

// earn (one category), acq;earn; (two), grain without text, grain with a
// one-letter line and a word too short for the length rule.
constexpr const char* kTraining =
    ".I 1\r\n.C\r\nearn\r\n.W\r\nProfit rose. Profit fell.\r\n"
    ".I 2\r\n.C\r\nacq;earn;\r\n.W\r\nShares rose\r\n"
    ".I 3\r\n.C\r\ngrain\r\n"
    ".I 4\r\n.C\r\ngrain\r\n.W\r\nx\r\nWheat ab\r\n";

// Right-aligns text in width columns; longer text is returned whole, as the diagnostics print a
// 32-byte word untrimmed.
std::string Pad(std::string_view text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

// With kTraining N is 4: "rose" (c = 2) weighs log10(4 / 2), "fell" (c = 1) weighs log10(4), and
// "profit", with tf 2 and c 2, weighs twice kLog2.
const float kLog2 = static_cast<float>(std::log10(2.0));  // weight of a word with N / c = 2
const float kLog4 = static_cast<float>(std::log10(4.0));

// Record 3 has no text and adds no vector; in record 4 the "x" line is skipped and "ab" is too
// short, leaving only "wheat".
TEST_P(KnnRun, TrainingBuildsOneSortedWeightedVectorPerCategory) {
  Train(kTraining);
  ASSERT_EQ(model.m_lstVectors.size(), 4u);
  using Segs = std::vector<std::tuple<std::string, int32_t, float>>;
  EXPECT_EQ(model.m_lstVectors[0]->m_strCategory, "earn");
  EXPECT_EQ(Segments(0), (Segs{{"fell", 1, kLog4}, {"profit", 2, 2 * kLog2}, {"rose", 1, kLog2}}));
  // The two-category document: one copy per category, the line's last name first.
  EXPECT_EQ(model.m_lstVectors[1]->m_strCategory, "earn");
  EXPECT_EQ(model.m_lstVectors[2]->m_strCategory, "acq");
  EXPECT_EQ(Segments(1), (Segs{{"rose", 1, kLog2}, {"shares", 1, kLog4}}));
  EXPECT_EQ(Segments(2), Segments(1));
  EXPECT_EQ(model.m_lstVectors[3]->m_strCategory, "grain");
  EXPECT_EQ(Segments(3), (Segs{{"wheat", 1, kLog4}}));

  // Words enter the index once per occurrence, whatever the categories.
  EXPECT_EQ(model.m_TermIndex.m_nWords, 5);
  EXPECT_EQ(model.m_TermIndex.Find("profit")->m_nCount, 2);
  EXPECT_EQ(model.m_TermIndex.Find("rose")->m_nCount, 2);
  EXPECT_EQ(model.m_TermIndex.Find("shares")->m_nCount, 1);
  EXPECT_EQ(model.m_TermIndex.Find("ab"), nullptr);

  // The record without text counts its category but adds no vector.
  ASSERT_EQ(model.m_Categories.size(), 3u);
  // One per category per record: 1 + 2 + 1 + 1 = 5, the record without text included.
  EXPECT_EQ(model.m_Categories.m_nTotal, 5);
  const auto& categories = model.m_Categories.m_lstCategories;
  EXPECT_EQ(categories[0].m_strName, "earn");
  EXPECT_EQ(categories[0].m_nDocuments, 2);
  EXPECT_EQ(categories[1].m_strName, "acq");
  EXPECT_EQ(categories[2].m_strName, "grain");
  EXPECT_EQ(categories[2].m_nDocuments, 2);

  EXPECT_EQ(model.m_nK, 3);
  EXPECT_EQ(model.m_strDataset, "Medline");
  // One progress step per record (four); the call list pins the exact order of the dialog calls,
  // which both search modes must produce alike.
  EXPECT_EQ(progress.steps, 4);
  const std::vector<std::string> calls{"open",
                                       "texts|3 - najbli\x9Eih susjeda|Proces u\xE8" "enja u tijeku|STATUS:|Parsiranje u toku",
                                       "refresh",
                                       "range|0|708",
                                       "setstep|1",
                                       "status|Izra\xE8un te\x9Eina u tijeku",
                                       "refresh",
                                       "close"};
  EXPECT_EQ(progress.calls, calls);
  EXPECT_TRUE(messages.messages.empty());
}

// With minimum 2, "fell", "shares" and "wheat" (one occurrence each) leave the vectors; vector 3
// stays, empty, and the index still has all five words.
TEST_P(KnnRun, RareWordsLeaveTheVectorsButStayInTheIndex) {
  settings.m_nMinOccurrences = 2;
  Train(kTraining);
  using Segs = std::vector<std::tuple<std::string, int32_t, float>>;
  EXPECT_EQ(Segments(0), (Segs{{"profit", 2, 2 * kLog2}, {"rose", 1, kLog2}}));
  EXPECT_EQ(Segments(1), (Segs{{"rose", 1, kLog2}}));
  EXPECT_TRUE(Segments(3).empty());
  EXPECT_EQ(model.m_TermIndex.m_nWords, 5);
}

TEST_P(KnnRun, ASecondTrainingAddsToTheModel) {
  settings.m_nMinOccurrences = 2;
  Train(kTraining);
  settings.m_nK = 5;
  Train(kTraining);
  // The second training appends four more vectors and doubles every index count and the category
  // total, while m_nK takes the k in the settings at that time.
  ASSERT_EQ(model.m_lstVectors.size(), 8u);
  EXPECT_EQ(model.m_TermIndex.m_nWords, 5);
  EXPECT_EQ(model.m_TermIndex.Find("profit")->m_nCount, 4);
  EXPECT_EQ(model.m_Categories.m_nTotal, 10);
  EXPECT_EQ(model.m_nK, 5);
  using Segs = std::vector<std::tuple<std::string, int32_t, float>>;
  // N and the counts doubled: the same weights. "fell" (now 2 in all) is
  // kept in the new vector; the first training's vector lost it for good.
  EXPECT_EQ(Segments(0), (Segs{{"profit", 2, 2 * kLog2}, {"rose", 1, kLog2}}));
  EXPECT_EQ(Segments(4), (Segs{{"fell", 1, kLog4}, {"profit", 2, 2 * kLog2}, {"rose", 1, kLog2}}));
}

// A second training into a copy of the model gives what training the model
// itself a second time gives, file and classification alike, and leaves the
// original as it was.
TEST_P(KnnRun, ACopyTrainsOnAsTheModelWould) {
  settings.m_nMinOccurrences = 2;
  Train(kTraining);
  const std::string once = model.DiagnosticsText();
  const std::unique_ptr<CKnnModel> copy = model.Clone();
  EXPECT_EQ(copy->DiagnosticsText(), once);
  Train(kTraining);
  // The engine trains and classifies whichever model m_pKnnModel points at, so swapping the
  // pointer redirects Train and Classify.
  engine.m_pKnnModel = copy.get();
  Train(kTraining);
  EXPECT_EQ(copy->DiagnosticsText(), model.DiagnosticsText());
  // A count of 4 shows the clone carried the first training's index counts, not just its vectors.
  EXPECT_EQ(copy->m_TermIndex.Find("profit")->m_nCount, 4);
  const std::string test = ".I 9\r\n.C\r\nearn\r\n.W\r\nProfit rose\r\n";
  const auto fromCopy = Classify(test);
  engine.m_pKnnModel = &model;
  EXPECT_EQ(Classify(test)->ResultsText(), fromCopy->ResultsText());

  // Training the copy leaves the original alone.
  const std::string twice = model.DiagnosticsText();
  const std::unique_ptr<CKnnModel> third = model.Clone();
  engine.m_pKnnModel = third.get();
  Train(kTraining);
  EXPECT_EQ(model.DiagnosticsText(), twice);
  EXPECT_NE(third->DiagnosticsText(), twice);
}

TEST_P(KnnRun, MissingFilesLeaveTheModelAndGiveAnEmptyResultSet) {
  // No training file exists yet: the pass reports one not-found message, leaves the model
  // untouched and still closes the progress dialog.
  engine.TrainKnn();
  EXPECT_TRUE(engine.CorpusWasMissing());
  EXPECT_EQ(messages.messages, std::vector<std::string>{testing_support::NotFoundMessage("MedlineTraining.txt")});
  EXPECT_TRUE(model.m_lstVectors.empty());
  EXPECT_EQ(model.m_TermIndex.m_nWords, 0);
  EXPECT_EQ(model.m_strDataset, "");
  EXPECT_EQ(model.m_nK, 0);
  EXPECT_EQ(progress.calls.back(), "close");

  Train(kTraining);
  // CorpusWasMissing reflects only the latest pass: false after this successful training, true
  // again once the test file is missing.
  EXPECT_FALSE(engine.CorpusWasMissing());
  const auto results = engine.ClassifyKnn();
  EXPECT_TRUE(engine.CorpusWasMissing());
  EXPECT_EQ(messages.messages.back(), testing_support::NotFoundMessage("MedlineTest.txt"));
  EXPECT_EQ(results->m_nDocuments, 0);
  EXPECT_TRUE(results->m_lstDocuments.empty());
  EXPECT_EQ(results->m_strDataset, "");
  EXPECT_EQ(results->m_strAlgorithm, "");
  // A missing test file leaves the trained vectors in place.
  EXPECT_EQ(model.m_lstVectors.size(), 4u);
}

TEST_P(KnnRun, TimesTrainingAndClassificationWhenAsked) {
  settings.m_bKnnTimeTraining = true;
  settings.m_bKnnTimeClassification = true;
  int64_t now = 1000;
  // Each clock call returns 3725 more than the last; 3725 s = 3600 + 120 + 5 is 1 h 2 min 5 s,
  // which both passes report, so each measures between two consecutive reads.
  engine.SetClock([&now] {
    const int64_t t = now;
    now += 3725;
    return t;
  });
  Train(kTraining);
  EXPECT_EQ(model.m_nHours, 1);
  EXPECT_EQ(model.m_nMinutes, 2);
  EXPECT_EQ(model.m_nSeconds, 5);
  const auto results = Classify(".I 1\r\n.C\r\nearn\r\n.W\r\nprofit\r\n");
  EXPECT_EQ(results->m_nHours, 1);
  EXPECT_EQ(results->m_nMinutes, 2);
  EXPECT_EQ(results->m_nSeconds, 5);
}

TEST_P(KnnRun, LineAndWordStepsFollowTheTokenizer) {
  CDocumentVector vector;
  engine.ParseKnnLine("x", vector);  // a one-byte line is skipped
  engine.ParseKnnLine("Hello,  World! ab", vector);
  engine.ProcessKnnWord("(profit),", vector);
  engine.ProcessKnnWord("ab", vector);  // not longer than the minimum
  // ParseKnnLine splits on spaces and punctuation and lowercases, as "Hello,  World!" shows;
  // ProcessKnnWord strips the surrounding punctuation; during training each accepted word also
  // enters the term index, three here.
  std::vector<std::string> words;
  for (const auto& term : vector.m_lstTerms) words.push_back(term.m_strWord);
  EXPECT_EQ(words, (std::vector<std::string>{"hello", "world", "profit"}));
  EXPECT_EQ(model.m_TermIndex.m_nWords, 3);
  // While classifying, words go to the vector only.
  engine.m_bKnnClassifying = true;
  engine.ProcessKnnWord("shares", vector);
  EXPECT_EQ(vector.m_lstTerms.size(), 4u);
  EXPECT_EQ(model.m_TermIndex.Find("shares"), nullptr);
}

TEST_P(KnnRun, ClassifiesEveryRecordWithText) {
  // N = 3; apple and cherry occur 3 times (weight 0), banana and date once.
  // C's vector is all zeros.
  Train(".I 1\r\n.C\r\nA\r\n.W\r\napple apple banana\r\n"
        ".I 2\r\n.C\r\nB\r\n.W\r\ncherry cherry date\r\n"
        ".I 3\r\n.C\r\nC\r\n.W\r\napple cherry\r\n");
  // Worked: A is {apple 0, banana log10 3} and test 10 has banana 2 · log10 3, so A is at log10 3,
  // C at 2 · log10 3 and B farther. Record 12 has no text and is skipped, leaving three documents.
  settings.m_nK = 1;
  const auto results = Classify(
      // Nearest A.
      ".I 10\r\n.C\r\nA\r\n.W\r\napple banana banana\r\n"
      // Identical to B (distance 0.0): the next vector, C, takes B's slot.
      ".I 11\r\n.C\r\nB;C;\r\n.W\r\ncherry date\r\n"
      ".I 12\r\n.C\r\nA\r\n"
      // Nothing known: an empty vector, at distance 0.0 from C, the last.
      ".I 13\r\n.C\r\nB\r\n.W\r\nunknown words\r\n");
  EXPECT_EQ(results->m_strAlgorithm, "1 - najbli\x9Eih susjeda");
  EXPECT_EQ(results->m_strDataset, "Medline");
  ASSERT_EQ(results->m_lstDocuments.size(), 3u);
  const auto& docs = results->m_lstDocuments;
  EXPECT_EQ(docs[0]->m_nNumber, 10);
  EXPECT_EQ(docs[0]->m_strClassified, "A");
  EXPECT_EQ(docs[1]->m_nNumber, 11);
  EXPECT_EQ(docs[1]->m_strTrueCategories, "B;C;");
  EXPECT_EQ(docs[1]->m_strClassified, "C");
  EXPECT_EQ(docs[1]->m_strOutcome, "TOCNO");
  EXPECT_EQ(docs[2]->m_nNumber, 13);
  EXPECT_EQ(docs[2]->m_strClassified, "C");
  // One progress step per record: three for training, four for classification, the record without
  // text included.
  EXPECT_EQ(progress.steps, 3 + 4);
  // The algorithm name starts with the k in use, 1 here against 3 in the training test.
  EXPECT_EQ(progress.calls[progress.calls.size() - 5],
            "texts|1 - najbli\x9Eih susjeda|Proces klasifikacije u tijeku|STATUS:|Parsiranje u toku");

  // The pass changes neither the index nor the vectors; it leaves every
  // training vector's distance to the last test document, and its slots.
  EXPECT_EQ(model.m_TermIndex.m_nWords, 4);
  EXPECT_EQ(model.m_TermIndex.Find("apple")->m_nCount, 3);
  EXPECT_EQ(model.m_TermIndex.Find("unknown"), nullptr);
  // The last test document's vector is empty, so each distance is the training vector's norm: A
  // and B are both log10 3, and C is 0.
  const float normA = static_cast<float>(std::log10(3.0));
  EXPECT_EQ(model.m_lstVectors[0]->m_fDistance, normA);
  EXPECT_EQ(model.m_lstVectors[1]->m_fDistance, normA);
  EXPECT_EQ(model.m_lstVectors[2]->m_fDistance, 0.0f);
  ASSERT_EQ(model.m_lstNeighbours.size(), 1u);
  EXPECT_EQ(model.m_lstNeighbours[0].m_fValue, 0.0f);
  EXPECT_EQ(model.m_lstNeighbours[0].m_strCategory, "C");
  EXPECT_EQ(model.m_strDataset, "Medline");
}

TEST_P(KnnRun, DiagnosticFileListsVectorsAndCategories) {
  Train(kTraining);
  const auto segment = [](const char* word, int count, const char* weight) {
    return "Rijec: " + Pad(word, 30) + "\tBroj pojava: " + std::to_string(count) + "\tTezina: " + weight + "\n";
  };
  // Vectors print in model order, with words right-aligned to 30 columns and weights to six
  // decimals; the categories follow, padded to 15 columns.
  const std::string expected =
      "Ukupan broj vektora (dokumenata): 4\n"
      "\nKategorija vektora: earn\n\nBroj segmenata: 3\n" +
      segment("fell", 1, "0.602060") + segment("profit", 2, "0.602060") + segment("rose", 1, "0.301030") +
      "\nKategorija vektora: earn\n\nBroj segmenata: 2\n" + segment("rose", 1, "0.301030") +
      segment("shares", 1, "0.602060") + "\nKategorija vektora: acq\n\nBroj segmenata: 2\n" +
      segment("rose", 1, "0.301030") + segment("shares", 1, "0.602060") +
      "\nKategorija vektora: grain\n\nBroj segmenata: 1\n" + segment("wheat", 1, "0.602060") +
      "\n\nPOPIS KATEGORIJA\nKat: " + Pad("earn", 15) + "\nKat: " + Pad("acq", 15) + "\nKat: " + Pad("grain", 15) + "\n";
  EXPECT_EQ(model.DiagnosticsText(), expected);

  // The written file holds the same text with every line ending turned into CR LF.
  ASSERT_EQ(model.WriteDiagnostics(messages), WriteStatus::Written);
  std::string windows;
  for (const char c : expected) {
    if (c == '\n') windows += '\r';
    windows += c;
  }
  EXPECT_EQ(ReadFile(CKnnModel::kDiagnosticsFile), windows);
}

INSTANTIATE_TEST_SUITE_P(PlainAndIndexed, KnnRun, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Plain" : "Indexed"; });

TEST(KnnDiagnostics, EmptyModelLongNamesAndEveryWeightFormat) {
  CKnnModel empty;
  EXPECT_EQ(empty.DiagnosticsText(), "Ukupan broj vektora (dokumenata): 0\n\n\nPOPIS KATEGORIJA\n");

  // The segment lines against the shared printf-style formatter.
  CKnnModel model;
  auto vector = std::make_unique<CDocumentVector>();
  const std::string longWord(35, 'w');
  // Weights from 0 through tiny values to near the float maximum, words of 4 to 32 bytes with
  // counts up to 8000, an empty word and a non-ASCII one, all checked against Format with %30s,
  // %ld and %f.
  const float weights[] = {0.0f, 1e-7f, 5e-7f, 1.5e-6f, 0.30103f, 123456.789f, 1e10f, 3.4e38f};
  int32_t count = 1;
  for (const float weight : weights) {
    vector->m_lstTerms.emplace_back(longWord.substr(0, static_cast<size_t>(count) * 4), count * 1000);
    vector->m_lstTerms.back().m_fWeight = weight;
    ++count;
  }
  vector->m_lstTerms.emplace_back("", 0);
  vector->m_lstTerms.emplace_back("\xE8" "a\xF0", 7);
  const auto& terms = vector->m_lstTerms;
  std::string expected = "Ukupan broj vektora (dokumenata): 1\n\nKategorija vektora: \n\nBroj segmenata: 10\n";
  for (const auto& term : terms) {
    expected += Format("Rijec: %30s\tBroj pojava: %ld\tTezina: %f\n", {term.m_strWord, term.m_nCount, term.m_fWeight});
  }
  model.AddVector(std::move(vector));
  // Category names are padded to 15 columns, so the longer name appears unpadded and the empty
  // name as 15 spaces.
  model.m_Categories.AddDocument("a-category-name-of-25-byte");
  model.m_Categories.AddDocument("");
  expected += "\n\nPOPIS KATEGORIJA\nKat: a-category-name-of-25-byte\nKat: " + Pad("", 15) + "\n";
  EXPECT_EQ(model.DiagnosticsText(), expected);
  EXPECT_NE(expected.find("Rijec: " + longWord.substr(0, 32) + "\t"), std::string::npos);
}

TEST(KnnDiagnostics, UnwritableFileIsReported) {
  CScopedWorkDir dir;
  // A directory in place of the diagnostics file makes creation fail: WriteDiagnostics returns
  // CannotCreate and reports exactly one message.
  std::filesystem::create_directory(CKnnModel::kDiagnosticsFile);
  CRecordingMessages messages;
  CKnnModel model;
  EXPECT_EQ(model.WriteDiagnostics(messages), WriteStatus::CannotCreate);
  EXPECT_EQ(messages.messages,
            std::vector<std::string>{"Nije mogu\xE6" "e zapisati datoteku NauceniPodaciDijagnostikaKNN.txt!\n(to je mapa, a ne datoteka)"});
}

}  // namespace
