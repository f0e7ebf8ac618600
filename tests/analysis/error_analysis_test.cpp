#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/error_analysis.h"
#include "evaluation/evaluation.h"
#include "tests/support/test_support.h"

namespace {

SDocumentPrediction Document(int32_t number, std::vector<std::string> truth, std::vector<std::string> decided) {
  SDocumentPrediction document;
  document.number = number;
  document.trueNames = std::move(truth);
  document.decided = std::move(decided);
  return document;
}

std::set<std::string> AsSet(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

}  // namespace

// Every cell of the confusion matrix lists exactly as many documents as it
// counts, each of them the cell's; a category lists its TP, FP and FN.
TEST(ErrorAnalysis, CellsAndCategoriesListExactlyTheirDocuments) {
  SPredictionSet predictions;
  const std::vector<std::string> names = {"a", "b", "c"};
  int32_t number = 1;
  for (int i = 0; i < 60; ++i) {
    const std::string truth = names[static_cast<size_t>(i % 3)];
    std::vector<std::string> decided;
    if (i % 7 == 1) decided = {"a", "b"};                          // a tie
    else if (i % 11 != 2) decided = {names[static_cast<size_t>((i * 5) % 3)]};  // else undecided
    std::vector<std::string> truths = {truth};
    if (i % 13 == 4) truths.push_back("c");  // two true names (in no cell), or "c" twice (counted once)
    if (i % 17 == 3) decided.push_back(decided.empty() ? "b" : decided.front());  // a name repeated
    predictions.documents.push_back(Document(number++, truths, decided));
  }
  const CEvaluation evaluation = CEvaluation::Evaluate(predictions, names);
  const CConfusionMatrix& matrix = evaluation.Confusion();
  size_t listed = 0;
  for (size_t r = 0; r < names.size(); ++r) {
    for (size_t c = 0; c < names.size(); ++c) {
      const auto cell = ConfusionCellDocuments(predictions, names[r], EConfusionColumn::Category, names[c]);
      EXPECT_EQ(static_cast<int32_t>(cell.size()), matrix.Count(r, c)) << names[r] << "->" << names[c];
      for (const size_t d : cell) {
        EXPECT_EQ(AsSet(predictions.documents[d].trueNames), std::set<std::string>{names[r]});
        EXPECT_EQ(AsSet(predictions.documents[d].decided), std::set<std::string>{names[c]});
      }
      listed += cell.size();
    }
    const auto ties = ConfusionCellDocuments(predictions, names[r], EConfusionColumn::Tie);
    const auto none = ConfusionCellDocuments(predictions, names[r], EConfusionColumn::Undecided);
    EXPECT_EQ(static_cast<int32_t>(ties.size()), matrix.Ties(r));
    EXPECT_EQ(static_cast<int32_t>(none.size()), matrix.Undecided(r));
    listed += ties.size() + none.size();
  }
  EXPECT_EQ(static_cast<int32_t>(listed), matrix.Documents());
  for (size_t c = 0; c < names.size(); ++c) {
    const SCategoryScores& scores = evaluation.Categories()[c];
    const auto documents = CategoryDocuments(predictions, names[c]);
    int32_t tp = 0, fp = 0, fn = 0;
    for (const size_t d : documents) {
      const auto& doc = predictions.documents[d];
      const bool isTrue = std::find(doc.trueNames.begin(), doc.trueNames.end(), names[c]) != doc.trueNames.end();
      const bool isDecided = std::find(doc.decided.begin(), doc.decided.end(), names[c]) != doc.decided.end();
      tp += isTrue && isDecided;
      fp += !isTrue && isDecided;
      fn += isTrue && !isDecided;
    }
    EXPECT_EQ(tp, scores.truePositives);
    EXPECT_EQ(fp, scores.falsePositives);
    EXPECT_EQ(fn, scores.falseNegatives);
  }
}

TEST(ErrorAnalysis, RecordTextsAreFoundByPositionThenByNumber) {
  testing_support::CScopedWorkDir dir;
  testing_support::WriteFile("t.txt", ".I 5\n.C\na\n.W\nfirst text\nsecond line\n.I 7\n.C\nb\n.W\nseven\n"
                                      ".I 5\n.C\nb\n.W\nrepeated five\n");
  const auto texts = ReadRecordTexts("t.txt");
  ASSERT_TRUE(texts.has_value());
  ASSERT_EQ(texts->size(), 3u);
  EXPECT_EQ(*texts->Find(0, 5), "first text\nsecond line\n");
  EXPECT_EQ(*texts->Find(2, 5), "repeated five\n");   // its own position
  EXPECT_EQ(*texts->Find(1, 5), "first text\nsecond line\n");  // another's position: the first numbered so
  EXPECT_EQ(*texts->Find(7), "seven\n");
  EXPECT_EQ(texts->Find(8), nullptr);
  EXPECT_FALSE(ReadRecordTexts("missing.txt").has_value());
  EXPECT_EQ(FirstWords("  one\ttwo\n three four", 3), "one two three");
}

// The coloured view finds a word as the tokenizer makes it: lower case
// (code page 1250 letters too), non-word bytes trimmed; the bytes stay.
TEST(ErrorAnalysis, MarkedRunsFollowTheTokenizer) {
  std::map<std::string, SWordMark> marks;
  marks["heart"] = {1.0, 0.5, 0.7};
  marks["kr\x9A" "a"] = {0.0, 1.0, -1.0};  // krša
  const auto runs = MarkedRuns("Heart, KR\x8A" "A\n(heart) liver", marks);
  std::vector<std::pair<std::string, std::string>> seen;
  std::string joined;
  for (const auto& run : runs) {
    joined += run.bytes;
    seen.emplace_back(std::string(run.bytes), run.mark != nullptr ? run.word : std::string("-"));
  }
  EXPECT_EQ(joined, "Heart, KR\x8A" "A\n(heart) liver");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Heart,", "heart"}, {" ", "-"}, {"KR\x8A" "A", "kr\x9A" "a"}, {"\n", "-"}, {"(heart)", "heart"}, {" ", "-"},
      {"liver", "-"}};
  EXPECT_EQ(seen, expected);
}

// Under the letter rule the runs are the words of letters (apostrophes inside)
// and the bytes between them, each marked word found in lower case.
TEST(ErrorAnalysis, MarkedRunsOfLetterWords) {
  std::map<std::string, SWordMark> marks;
  marks["no\xE6"] = {1.0, 0.5, 0.7};  // noć
  marks["word"] = {0.0, 1.0, -1.0};
  marks["don't"] = {0.0, 1.0, -1.0};
  const std::string text = "NO\xC6,word.no Don't-";
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& run : MarkedRuns(text, marks, EWordRule::Letters)) {
    seen.emplace_back(std::string(run.bytes), run.mark != nullptr ? run.word : std::string("-"));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"NO\xC6", "no\xE6"}, {",", "-"}, {"word", "word"}, {".", "-"}, {"no", "-"}, {" ", "-"}, {"Don't", "don't"},
      {"-", "-"}};
  EXPECT_EQ(seen, expected);
}

// k-NN: a word weighs for a category through the neighbours that vote for
// it: the izvorna inačica's slot, the poboljšana's every category.
TEST(ErrorAnalysis, KnnWordMarksFollowTheVotes) {
  SExplanation e;
  e.knn = true;
  e.decided = "a";
  e.runnerUp = "b";
  SNeighbour slotA;
  slotA.categories = {"a", "b"};
  slotA.slotCategory = "a";
  slotA.vote = 1.0;
  slotA.words = {{"x", 1, 2.0, 3.0, 0.0}};
  SNeighbour both;  // poboljšana: votes for each of its categories
  both.categories = {"a", "b"};
  both.vote = 0.5;
  both.words = {{"x", 1, 2.0, 1.0, 0.0}, {"y", 1, 1.0, 4.0, 0.0}};
  e.neighbours = {slotA, both};
  const auto marks = WordMarks(e);
  EXPECT_DOUBLE_EQ(marks.at("x").forDecided, 6.0 + 1.0);
  EXPECT_DOUBLE_EQ(marks.at("x").forCompared, 1.0);
  EXPECT_DOUBLE_EQ(marks.at("x").part, 6.0);
  EXPECT_DOUBLE_EQ(marks.at("y").forDecided, 2.0);
  EXPECT_DOUBLE_EQ(marks.at("y").part, 0.0);
  EXPECT_EQ(ComparedCategory(Document(1, {"a", "b"}, {"a"})), "b");
  EXPECT_EQ(ComparedCategory(Document(1, {"a"}, {"a", "b"})), "");
}
