/*
 * Checks the evaluation figures, the confusion matrix and the report writers by building
 * prediction sets, evaluating them and comparing the result with hand-worked numbers. The sets are
 * a hand-computed seven-document case, names with commas, quotes, tabs and a non-ASCII byte, and
 * thousands of categories. The CSV and JSON reports are parsed back with two small local readers
 * and matched field by field against the in-memory figures. ReadCsv demands CR LF line ends.
 * CJsonReader builds a tree of Json variants and records only its first failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/category.h"
#include "evaluation/classification_results.h"
#include "evaluation/evaluation.h"
#include "evaluation/faithful_predictions.h"
#include "evaluation/report_files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// --- A small RFC 4180 reader and a strict JSON reader, to read the reports back ---

std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // field collects the current cell, row the cells of the current line, and quoted says whether
  // the scan is inside a quoted field.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  size_t i = 0;
  bool quoted = false;
  while (i < text.size()) {
    const char ch = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote, so the text "say ""hi""" in quotes
      // reads as say "hi".
      if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
      } else if (ch == '"') {
        quoted = false;
        ++i;
      } else {
        field += ch;
        ++i;
      }
    } else if (ch == '"' && field.empty()) {
      quoted = true;
      ++i;
    } else if (ch == ',') {
      row.push_back(std::move(field));
      field.clear();
      ++i;
    } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      i += 2;
    } else {
      EXPECT_NE(ch, '\n') << "a bare LF ends a CSV line";
      EXPECT_NE(ch, '"') << "a quote inside an unquoted field";
      field += ch;
      ++i;
    }
  }
  // At the end no quote may be open and no partial row may remain, so a non-empty text must end
  // with CR LF; an empty text gives no rows.
  EXPECT_FALSE(quoted);
  EXPECT_TRUE(row.empty() && field.empty()) << "the last line has no CR LF";
  return rows;
}

struct Json;
using JsonObject = std::map<std::string, Json>;
using JsonArray = std::vector<Json>;
// A parsed JSON value with no boolean kind. The accessors throw when the kind or the key is wrong,
// and gtest reports that as a test failure.
struct Json {
  std::variant<std::nullptr_t, double, std::string, JsonArray, JsonObject> value;
  const Json& operator[](const std::string& key) const { return std::get<JsonObject>(value).at(key); }
  const Json& operator[](size_t i) const { return std::get<JsonArray>(value).at(i); }
  double Number() const { return std::get<double>(value); }
  const std::string& Text() const { return std::get<std::string>(value); }
  size_t Size() const { return std::get<JsonArray>(value).size(); }
  bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value); }
};

// A recursive-descent reader over a string_view, so the text must outlive the reader; m_at is the
// single cursor that every step advances.
class CJsonReader {
 public:
  explicit CJsonReader(std::string_view text) : m_text(text) {}
  // A document is one value followed by nothing but whitespace.
  Json ReadDocument() {
    Json json = Value();
    Space();
    if (m_at != m_text.size()) Fail("text after the value");
    return json;
  }
  bool failed = false;

 private:
  // Only the first problem is reported. Moving m_at to the end makes every later Take fail and
  // every loop stop, so the partial value unwinds without more messages.
  void Fail(const char* what) {
    if (!failed) ADD_FAILURE() << "JSON: " << what << " at " << m_at;
    failed = true;
    m_at = m_text.size();
  }
  void Space() {
    while (m_at < m_text.size() && std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos) ++m_at;
  }
  // Skips whitespace first; on a mismatch the cursor stays after that whitespace.
  bool Take(char ch) {
    Space();
    if (m_at < m_text.size() && m_text[m_at] == ch) {
      ++m_at;
      return true;
    }
    return false;
  }
  std::string String() {
    if (!Take('"')) Fail("a string expected");
    std::string out;
    while (m_at < m_text.size() && m_text[m_at] != '"') {
      const auto byte = static_cast<unsigned char>(m_text[m_at]);
      // Raw bytes of 0x80 and above pass through unchanged, so UTF-8 text is kept as its bytes.
      if (byte < 0x20) Fail("a raw control character in a string");
      if (m_text[m_at] != '\\') {
        out += m_text[m_at++];
        continue;
      }
      ++m_at;
      // A backslash as the last character leaves the loop, and the closing-quote check below then
      // reports an unterminated string.
      if (m_at >= m_text.size()) break;
      const char escape = m_text[m_at++];
      // simple and meaning are parallel: the escape letter at index i of simple stands for the
      // character at index i of meaning, so 'n' gives a newline.
      const std::string_view simple = "\"\\/bfnrt";
      const std::string_view meaning = "\"\\/\b\f\n\r\t";
      if (const size_t at = simple.find(escape); at != std::string_view::npos) {
        out += meaning[at];
      } else if (escape == 'u' && m_at + 4 <= m_text.size()) {
        const unsigned code = static_cast<unsigned>(std::stoul(std::string(m_text.substr(m_at, 4)), nullptr, 16));
        m_at += 4;
        if (code >= 0x80) Fail("only control characters are escaped here");
        out += static_cast<char>(code);
      } else {
        Fail("an unknown escape");
      }
    }
    if (!Take('"')) Fail("an unterminated string");
    return out;
  }
  // Chooses the kind of value from its first non-space character.
  Json Value() {
    Space();
    if (m_at >= m_text.size()) {
      Fail("a value expected");
      return {};
    }
    const char ch = m_text[m_at];
    if (ch == '"') return {String()};
    if (ch == '{') {
      ++m_at;
      JsonObject object;
      if (Take('}')) return {object};
      do {
        std::string key = String();
        if (!Take(':')) Fail("':' expected");
        // A repeated key keeps the later value, because assignment overwrites the earlier one.
        object[key] = Value();
      } while (Take(','));
      if (!Take('}')) Fail("'}' expected");
      return {object};
    }
    if (ch == '[') {
      ++m_at;
      JsonArray array;
      if (Take(']')) return {array};
      do array.push_back(Value());
      while (Take(','));
      if (!Take(']')) Fail("']' expected");
      return {array};
    }
    if (m_text.substr(m_at, 4) == "null") {
      m_at += 4;
      return {nullptr};
    }
    // Numbers are read with std::stod over a window of at most 40 characters, and m_at advances by
    // the count it consumed; stod throwing is reported as a missing number.
    size_t used = 0;
    const std::string rest(m_text.substr(m_at, 40));
    double number = 0.0;
    try {
      number = std::stod(rest, &used);
    } catch (...) {
      Fail("a number expected");
      return {};
    }
    m_at += used;
    return {number};
  }

  std::string_view m_text;
  size_t m_at = 0;
};

// --- The hand-computed case ---

// Seven test documents against a model that knows A, B and C:
//   1 A -> A      2 A -> B      3 B -> B      4 A;B; -> A
//   5 B -> A;B; (a tie)         6 D -> (nothing)            7 A -> B
// A: support 4, TP 2 (1, 4), FN 2 (2, 7), FP 1 (5): P 2/3, R 1/2, F1 4/7
// B: support 3, TP 2 (3, 5), FN 1 (4), FP 2 (2, 7): P 1/2, R 2/3, F1 4/7
// C: nothing; D: support 1, FN 1.
// Micro: TP 4, FP 3, FN 4: P 4/7, R 1/2, F1 8/15. Macro over A, B, C, D.
SPredictionSet HandCase() {
  // Only A, B and C are known to the category list, so D reaches the results as a true name the
  // model lacks.
  CCategoryList categories;
  for (const char* name : {"A", "B", "C"}) categories.AddDocument(name);
  CClassificationResults results;
  results.m_strAlgorithm = "3 - najbli\x9Eih susjeda";
  results.m_strDataset = "Medline";
  const char* pairs[][2] = {{"A", "A"}, {"A", "B"}, {"B", "B"}, {"A;B;", "A"}, {"B", "A;B;"}, {"D", ""}, {"A", "B"}};
  // Numbers start at 1 in the order of pairs, so document k in the comment above is pairs[k - 1].
  int32_t number = 1;
  for (const auto& pair : pairs) {
    auto outcome = std::make_unique<CDocumentOutcome>();
    outcome->m_nNumber = number++;
    outcome->m_strTrueCategories = pair[0];
    outcome->m_strClassified = pair[1];
    // RecordOutcome takes ownership of each outcome, with the category list passed alongside.
    results.RecordOutcome(std::move(outcome), categories);
  }
  return PredictionsFromResults(results);
}

// The model's category names; D is deliberately missing.
const Names kModel = {"A", "B", "C"};

// Names are taken from ';'-ended pieces, in order of first appearance. Empty pieces and repeats
// are dropped. A text with no ';' at all is one name.
TEST(Evaluation, CategoryNamesOfStrings) {
  const std::vector<std::pair<const char*, Names>> cases = {
      {"", {}},          {"earn", {"earn"}},         {"acq;earn;", {"acq", "earn"}},
      {";A;B;G;", {"A", "B", "G"}},                   {"A;B", {"A"}},  // text after the last ';' is no name
      {"A;A;", {"A"}},   {"A;;B;", {"A", "B"}},
  };
  for (const auto& [text, names] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CategoryNamesOf(text), names);
  }
}

TEST(Evaluation, HandComputedCase) {
  const SPredictionSet set = HandCase();
  ASSERT_EQ(set.documents.size(), 7u);
  // Indices are zero-based: [4] is document 5, the tie, [5] is the undecided document 6, and [3]
  // is the two-label document 4.
  EXPECT_EQ(set.documents[4].decided, (Names{"A", "B"}));
  EXPECT_TRUE(set.documents[5].decided.empty());
  EXPECT_EQ(set.documents[3].trueNames, (Names{"A", "B"}));

  const CEvaluation e = CEvaluation::Evaluate(set, kModel);
  EXPECT_EQ(e.Documents(), 7);
  // Undecided counts document 6 and MultiplyDecided counts document 5.
  EXPECT_EQ(e.Undecided(), 1);
  EXPECT_EQ(e.MultiplyDecided(), 1);
  struct Row {
    const char* name;
    int32_t support, tp, fp, fn;
    double p, r, f1;
  };
  // Rows run over the model's categories, then D, then micro and macro with empty names. Macro
  // averages over all four: precision (2/3 + 1/2 + 0 + 0) / 4 = 7/24, F1 (4/7 + 4/7) / 4 = 2/7.
  // Micro F1 = 2 * (4/7) * (1/2) / (4/7 + 1/2) = 8/15. Its support 8 is 4 + 3 + 0 + 1.
  const Row expected[] = {{"A", 4, 2, 1, 2, 2.0 / 3, 0.5, 4.0 / 7},
                          {"B", 3, 2, 2, 1, 0.5, 2.0 / 3, 4.0 / 7},
                          {"C", 0, 0, 0, 0, 0.0, 0.0, 0.0},
                          {"D", 1, 0, 0, 1, 0.0, 0.0, 0.0},
                          {"", 8, 4, 3, 4, 4.0 / 7, 0.5, 8.0 / 15},
                          {"", 8, 4, 3, 4, (2.0 / 3 + 0.5) / 4, (0.5 + 2.0 / 3) / 4, (8.0 / 7) / 4}};
  const auto rows = e.TableRows();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(rows[i].name, expected[i].name);
    EXPECT_EQ(rows[i].support, expected[i].support);
    EXPECT_EQ(rows[i].truePositives, expected[i].tp);
    EXPECT_EQ(rows[i].falsePositives, expected[i].fp);
    EXPECT_EQ(rows[i].falseNegatives, expected[i].fn);
    EXPECT_DOUBLE_EQ(rows[i].precision, expected[i].p);
    EXPECT_DOUBLE_EQ(rows[i].recall, expected[i].r);
    EXPECT_DOUBLE_EQ(rows[i].f1, expected[i].f1);
  }

  // Single-label documents only: 1, 2, 3, 5 (a tie), 6 (undecided), 7.
  const CConfusionMatrix& m = e.Confusion();
  EXPECT_EQ(m.Names(), (Names{"A", "B", "C", "D"}));
  EXPECT_EQ(m.Documents(), 6);
  // Row A holds document 1 on the diagonal and documents 2 and 7 under B; row B holds document 3.
  // The tie and the undecided document fill no cell.
  const int32_t cells[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (size_t t = 0; t < 4; ++t) {
    for (size_t d = 0; d < 4; ++d) EXPECT_EQ(m.Count(t, d), cells[t][d]) << t << "," << d;
  }
  EXPECT_EQ(m.Ties(1), 1);
  EXPECT_EQ(m.Undecided(3), 1);
  EXPECT_EQ(m.Ties(0) + m.Undecided(0) + m.Ties(2) + m.Undecided(2), 0);
  // Only off-diagonal cells count as confusions, so A->A is skipped and a limit of 5 still yields
  // the single A->B cell.
  const auto largest = m.LargestConfusions(5);
  ASSERT_EQ(largest.size(), 1u);
  EXPECT_EQ(largest[0].trueName, "A");
  EXPECT_EQ(largest[0].decidedName, "B");
  EXPECT_EQ(largest[0].count, 2);
}

// With no documents and no model names every ratio must come out as 0, not as a division by zero.
TEST(Evaluation, EmptySetHasZeroFigures) {
  const CEvaluation e = CEvaluation::Evaluate(SPredictionSet{}, {});
  EXPECT_TRUE(e.Categories().empty());
  EXPECT_EQ(e.Micro().f1, 0.0);
  EXPECT_EQ(e.Macro().f1, 0.0);
  EXPECT_TRUE(e.Confusion().LargestConfusions(10).empty());
}

TEST(Evaluation, LargestConfusionsOrderAndLimit) {
  SPredictionSet set;
  // Off the diagonal these give B->C 2, C->A 2, A->B 1 and A->C 1; A->A is diagonal.
  const char* pairs[][2] = {{"A", "B"}, {"B", "C"}, {"B", "C"}, {"C", "A"}, {"C", "A"}, {"A", "C"}, {"A", "A"}};
  for (const auto& pair : pairs) set.documents.push_back({0, {pair[0]}, {pair[1]}, {}});
  const auto largest = CEvaluation::Evaluate(set, {"A", "B", "C"}).Confusion().LargestConfusions(3);
  ASSERT_EQ(largest.size(), 3u);
  // Largest first; equal counts in row order (B->C before C->A, A->B before A->C).
  EXPECT_EQ(largest[0].trueName + largest[0].decidedName, "BC");
  EXPECT_EQ(largest[1].trueName + largest[1].decidedName, "CA");
  EXPECT_EQ(largest[2].trueName + largest[2].decidedName, "AB");
}

// --- The report files read back ---

SPredictionSet AwkwardNames() {
  // Document 11 has two true names, so it stays out of the confusion matrix; 12 is single-label,
  // and 13 has nothing decided.
  SPredictionSet set;
  // A quote and a trailing backslash that the JSON writer must escape.
  set.algorithm = "Naivni \"Bayes\"\\";
  set.dataset = "\x8A" "um";  // Šum
  set.documents.push_back({11, {"a,b", "\x8A" "um"}, {"a,b"}, {}});
  set.documents.push_back({12, {"say \"hi\""}, {"\x8A" "um"}, {}});
  set.documents.push_back({13, {"tab\there"}, {}, {}});
  return set;
}

TEST(Reports, CsvReadsBack) {
  const CEvaluation e = CEvaluation::Evaluate(HandCase(), kModel);
  // The evaluation report has a header, one row per table row, then the confusion rows.
  const auto rows = ReadCsv(EvaluationCsv(e));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (Names{"row", "category", "decided", "support", "tp", "fp", "fn", "precision", "recall", "f1",
                            "count"}));
  const auto tableRows = e.TableRows();
  ASSERT_GE(rows.size(), 1 + tableRows.size());
  for (size_t i = 0; i < tableRows.size(); ++i) {
    const auto& row = rows[i + 1];
    const auto& scores = tableRows[i];
    SCOPED_TRACE(row[0] + " " + row[1]);
    ASSERT_EQ(row.size(), 11u);
    // Every table row but the last two is kind category; the second-to-last is micro and the last
    // is macro.
    EXPECT_EQ(row[0], i + 2 < tableRows.size() ? "category" : (i + 2 == tableRows.size() ? "micro" : "macro"));
    EXPECT_EQ(row[1], scores.name);
    EXPECT_EQ(std::stoi(row[3]), scores.support);
    EXPECT_EQ(std::stoi(row[4]), scores.truePositives);
    EXPECT_EQ(std::stoi(row[5]), scores.falsePositives);
    EXPECT_EQ(std::stoi(row[6]), scores.falseNegatives);
    EXPECT_EQ(std::stod(row[7]), scores.precision);  // the shortest form reads back exactly
    EXPECT_EQ(std::stod(row[8]), scores.recall);
    EXPECT_EQ(std::stod(row[9]), scores.f1);
  }
  // The remaining rows hold the non-zero cells, the tie and the undecided counts of the hand case,
  // each with only its names and count filled.
  const std::vector<Names> confusion(rows.begin() + static_cast<std::ptrdiff_t>(1 + tableRows.size()), rows.end());
  const std::vector<Names> expected = {
      {"confusion", "A", "A", "", "", "", "", "", "", "", "1"},
      {"confusion", "A", "B", "", "", "", "", "", "", "", "2"},
      {"confusion", "B", "B", "", "", "", "", "", "", "", "1"},
      {"tie", "B", "", "", "", "", "", "", "", "", "1"},
      {"undecided", "D", "", "", "", "", "", "", "", "", "1"},
  };
  EXPECT_EQ(confusion, expected);
}

TEST(Reports, ConfusionGridReadsBack) {
  const CEvaluation e = CEvaluation::Evaluate(HandCase(), kModel);
  // The grid adds a tie and an undecided column after the category columns and keeps the all-zero
  // row of C.
  const std::vector<Names> expected = {{"", "A", "B", "C", "D", "tie", "undecided"},
                                       {"A", "1", "2", "0", "0", "0", "0"},
                                       {"B", "0", "1", "0", "0", "1", "0"},
                                       {"C", "0", "0", "0", "0", "0", "0"},
                                       {"D", "0", "0", "0", "0", "0", "1"}};
  EXPECT_EQ(ReadCsv(ConfusionMatrixCsv(e.Confusion())), expected);
}

TEST(Reports, CsvQuotesAndConvertsNames) {
  const SPredictionSet set = AwkwardNames();
  // Multiple true names are joined by ';' with none trailing. Fields with a comma or a quote come
  // back intact through quoting, and a tab passes through as it is.
  const auto rows = ReadCsv(PredictionsCsv(set));
  const std::vector<Names> expected = {{"number", "true", "decided"},
                                       {"11", "a,b;\xC5\xA0um", "a,b"},
                                       {"12", "say \"hi\"", "\xC5\xA0um"},
                                       {"13", "tab\there", ""}};
  EXPECT_EQ(rows, expected);
  // With no model names the first category row is "a,b", the first true name of the first
  // document.
  const auto report = ReadCsv(EvaluationCsv(CEvaluation::Evaluate(set, {})));
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[1][1], "a,b");
}

TEST(Reports, JsonReadsBack) {
  const SPredictionSet set = AwkwardNames();
  // Giving the model a single name puts that name first among the categories, as checked below.
  const CEvaluation e = CEvaluation::Evaluate(set, {"\x8A" "um"});
  const std::string text = EvaluationJson(e);
  CJsonReader reader(text);
  const Json json = reader.ReadDocument();
  ASSERT_FALSE(reader.failed);
  EXPECT_EQ(json["algorithm"].Text(), "Naivni \"Bayes\"\\");
  EXPECT_EQ(json["dataset"].Text(), "\xC5\xA0um");
  // The reader stores every number as a double, so counts are compared as doubles.
  EXPECT_EQ(json["documents"].Number(), 3);
  // Only document 13 is undecided.
  EXPECT_EQ(json["undecided"].Number(), 1);
  const auto& categories = e.Categories();
  ASSERT_EQ(json["categories"].Size(), categories.size());
  for (size_t i = 0; i < categories.size(); ++i) {
    const Json& row = json["categories"][i];
    EXPECT_EQ(row["support"].Number(), categories[i].support);
    EXPECT_EQ(row["tp"].Number(), categories[i].truePositives);
    EXPECT_EQ(row["fp"].Number(), categories[i].falsePositives);
    EXPECT_EQ(row["fn"].Number(), categories[i].falseNegatives);
    EXPECT_EQ(row["precision"].Number(), categories[i].precision);
    EXPECT_EQ(row["recall"].Number(), categories[i].recall);
    EXPECT_EQ(row["f1"].Number(), categories[i].f1);
  }
  EXPECT_EQ(json["categories"][0]["name"].Text(), "\xC5\xA0um");
  EXPECT_EQ(json["categories"][3]["name"].Text(), "tab\there");
  EXPECT_EQ(json["micro"]["f1"].Number(), e.Micro().f1);
  EXPECT_EQ(json["macro"]["f1"].Number(), e.Macro().f1);
  EXPECT_EQ(json["macro"]["precision"].Number(), e.Macro().precision);

  // Only document 12 (true "say \"hi\"", decided Šum) and 13 (undecided) are single-label.
  const Json& confusion = json["confusion"];
  EXPECT_EQ(confusion["documents"].Number(), 2);
  // With this few categories the full n by n matrix is written, along with per-category tie and
  // undecided arrays.
  const size_t n = categories.size();
  ASSERT_EQ(confusion["names"].Size(), n);
  ASSERT_EQ(confusion["matrix"].Size(), n);
  for (size_t t = 0; t < n; ++t) {
    ASSERT_EQ(confusion["matrix"][t].Size(), n);
    for (size_t d = 0; d < n; ++d) EXPECT_EQ(confusion["matrix"][t][d].Number(), e.Confusion().Count(t, d));
    EXPECT_EQ(confusion["tie"][t].Number(), e.Confusion().Ties(t));
    EXPECT_EQ(confusion["undecided"][t].Number(), e.Confusion().Undecided(t));
  }
  // The cells list every cell that is not 0, in row and column order.
  std::vector<std::vector<double>> cells;
  e.Confusion().ForEachCell([&](size_t t, size_t d, int32_t count) {
    // Each cell is the triple true index, decided index, count, the same layout the JSON "cells"
    // array uses.
    cells.push_back({double(t), double(d), double(count)});
  });
  ASSERT_FALSE(cells.empty());
  ASSERT_EQ(confusion["cells"].Size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    for (size_t f = 0; f < 3; ++f) EXPECT_EQ(confusion["cells"][i][f].Number(), cells[i][f]) << i;
  }
  ASSERT_EQ(json["largest_confusions"].Size(), 1u);
  EXPECT_EQ(json["largest_confusions"][0]["true"].Text(), "say \"hi\"");
  EXPECT_EQ(json["largest_confusions"][0]["decided"].Text(), "\xC5\xA0um");

  // An evaluation of nothing must still be a well-formed JSON document; only the reader's failure
  // flag is checked.
  const std::string empty = EvaluationJson(CEvaluation::Evaluate(SPredictionSet{}, {}));
  CJsonReader emptyReader(empty);
  emptyReader.ReadDocument();
  EXPECT_FALSE(emptyReader.failed);
}

// Thousands of categories: the grid is left out (null), the cells that
// occur are all there, and the file grows with the documents, not with the
// square of the categories.
TEST(Reports, JsonOfManyCategoriesListsTheCellsNotTheGrid) {
  // Sizes at the kJsonMatrixNames threshold, one above it, and far above it, to show where the
  // grid stops being written.
  for (const size_t categories : {kJsonMatrixNames, kJsonMatrixNames + 1, size_t{4000}}) {
    SCOPED_TRACE(categories);
    SPredictionSet set;
    std::vector<std::string> model;
    for (size_t c = 0; c < categories; ++c) model.push_back("c" + std::to_string(c));
    // A document per category, decided for the next one; every third for itself.
    for (size_t c = 0; c < categories; ++c) {
      // Every third category is decided for itself and the others for the next one, with the last
      // wrapping to c0: c1 -> c2, c3 -> c3. Each document fills a distinct cell once, so there are
      // as many cells as categories, and cell i belongs to document i.
      const std::string decided = c % 3 == 0 ? model[c] : model[(c + 1) % categories];
      set.documents.push_back({static_cast<int32_t>(c), {model[c]}, {decided}, {}});
    }
    const CEvaluation e = CEvaluation::Evaluate(set, model);
    const std::string text = EvaluationJson(e);
    CJsonReader reader(text);
    const Json json = reader.ReadDocument();
    ASSERT_FALSE(reader.failed);
    const Json& confusion = json["confusion"];
    ASSERT_EQ(confusion["cells"].Size(), categories);
    // Every 97th cell is sampled to keep the check short.
    for (size_t i = 0; i < categories; i += 97) {
      const Json& cell = confusion["cells"][i];
      EXPECT_EQ(cell[0].Number(), double(i));
      EXPECT_EQ(cell[1].Number(), double(i % 3 == 0 ? i : (i + 1) % categories));
      EXPECT_EQ(cell[2].Number(), 1.0);
    }
    if (categories > kJsonMatrixNames) {
      EXPECT_TRUE(confusion["matrix"].IsNull());
      // At most 400 bytes per category keeps the size linear: under 1.6 MB for 4000 categories,
      // where a full grid would hold 16 million cells.
      EXPECT_LT(text.size(), 400 * categories);
    } else {
      EXPECT_EQ(confusion["matrix"].Size(), categories);
    }
  }
}

// The extension match ignores case; a name that is only an extension, or has none, gives no
// format.
TEST(Reports, FormatByExtension) {
  EXPECT_EQ(ReportFormatFor("out/r.csv"), ReportFormat::Csv);
  EXPECT_EQ(ReportFormatFor("R.JSON"), ReportFormat::Json);
  EXPECT_EQ(ReportFormatFor("r.txt"), std::nullopt);
  EXPECT_EQ(ReportFormatFor(".csv"), std::nullopt);
  EXPECT_EQ(ReportFormatFor("csv"), std::nullopt);
}

}  // namespace
