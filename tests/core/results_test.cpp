/*
 * Checks how CClassificationResults judges documents from their true and decided category texts,
 * and how it counts them, turns the counts into figures and prints the report. Categories builds a
 * category list and Record wraps one outcome and passes it to RecordOutcome together with that
 * list, so every test drives the class through that single entry point. The tests then read the
 * verdict strings, counters, per-category tallies, percentages and precision and recall it keeps.
 * The same data is cross-checked against IsCategoryIn, and the Format helper is compared with the
 * C library's printf output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/category.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"

namespace {

// Each name is added through AddDocument, so the list's order is the order given here.
CCategoryList Categories(std::initializer_list<const char*> names) {
  CCategoryList list;
  for (const char* name : names) list.AddDocument(name);
  return list;
}

// Number defaults to 1 because most tests look only at the verdict and the counters, not at the
// printed document number.
void Record(CClassificationResults& results, const CCategoryList& categories, const char* truth,
            const char* decided, int32_t number = 1) {
  auto outcome = std::make_unique<CDocumentOutcome>();
  outcome->m_nNumber = number;
  outcome->m_strTrueCategories = truth;
  outcome->m_strClassified = decided;
  // The outcome is moved in, so the results object holds it afterwards and tests read it back
  // through m_lstDocuments.
  results.RecordOutcome(std::move(outcome), categories);
}

TEST(Results, JudgesEachDocument) {
  // XA ends in A, and it counts as a true negative in every row where A is in play, so a name must
  // match as a whole piece and not as part of another.
  const CCategoryList categories = Categories({"A", "B", "G", "XA"});
  struct Case {
    const char* truth;
    const char* decided;
    const char* outcome;
    int32_t correct, incorrect, decided_, undecided;
    int32_t tp, fp, fn, tn;
  };
  // Columns after the verdict are correct, incorrect, decided and undecided, then TP, FP, FN and
  // TN over the four categories. Going by the rows, TOCNO goes with a correct count, NETOCNO with
  // an incorrect one and NEODLUCENO with an undecided one. With a multi-name truth each decided
  // name gets its own verdict ending in ';'. Against the single truth A, the decided text A;B;
  // leaves the document undecided, and its pair counts still record A as TP and B as FP.
  const std::vector<Case> cases = {
      {"A", "A", "TOCNO", 1, 0, 1, 0, 1, 0, 0, 3},
      {"A", "B", "NETOCNO", 0, 1, 1, 0, 0, 1, 1, 2},
      {"A", "A;B;", "NEODLUCENO", 0, 0, 0, 1, 1, 1, 0, 2},
      {"A;B;", "B", "TOCNO", 1, 0, 1, 0, 1, 0, 1, 2},
      {"A;B;", "G;A;", "NETOCNO;TOCNO;", 1, 1, 2, 0, 1, 1, 1, 1},
      {"A;B;", "A;G;", "TOCNO;NETOCNO;", 1, 1, 2, 0, 1, 1, 1, 1},
      {"A;B;", ";A;B;G;", "", 0, 0, 0, 0, 2, 1, 0, 1},
      {"A", ";A;B;G;", "NEODLUCENO", 0, 0, 0, 1, 1, 2, 0, 1},
      {"Q", "A", "NETOCNO", 0, 1, 1, 0, 0, 1, 0, 3},  // a true name outside the list adds no FN
      {"A;B", "A", "TOCNO", 1, 0, 1, 0, 1, 0, 0, 3},   // B after the last ';' is no name
  };
  for (const auto& c : cases) {
    // The trace carries both texts, so a failing row can be found among the ten without its index.
    SCOPED_TRACE(std::string(c.truth) + " / " + c.decided);
    // A fresh results object for each row means each count should come from that one document,
    // which is why m_nDocuments must be 1.
    CClassificationResults r;
    Record(r, categories, c.truth, c.decided);
    EXPECT_EQ(r.m_lstDocuments[0]->m_strOutcome, c.outcome);
    EXPECT_EQ(r.m_nCorrect, c.correct);
    EXPECT_EQ(r.m_nIncorrect, c.incorrect);
    EXPECT_EQ(r.m_nDecided, c.decided_);
    EXPECT_EQ(r.m_nUndecided, c.undecided);
    EXPECT_EQ(r.m_nTruePositives, c.tp);
    EXPECT_EQ(r.m_nFalsePositives, c.fp);
    EXPECT_EQ(r.m_nFalseNegatives, c.fn);
    EXPECT_EQ(r.m_nTrueNegatives, c.tn);
    EXPECT_EQ(r.m_nDocuments, 1);
  }
}

TEST(Results, TalliesAndFiguresAcrossDocuments) {
  // Worked numbers: TP is B in the first document and A in the third and fourth, so 3. FP is B, G
  // and B, so 3. FN is A and B, so 2. That gives precision 3/6 and recall 3/5.
  const CCategoryList categories = Categories({"A", "B", "G"});
  CClassificationResults r;
  Record(r, categories, "B", "B");
  Record(r, categories, "A", "B");
  Record(r, categories, "A;B;", "A;G;");
  Record(r, categories, "A", "A;B;");
  std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>> tallies;
  // The tallies are copied into tuples so that their order can be compared in one step as well as
  // their values.
  for (const auto& t : r.m_lstCategoryTallies) tallies.emplace_back(t->m_strName, t->m_nCorrect, t->m_nIncorrect, t->m_nUndecided);
  // A tally is kept per decided name and in first-seen order, so B comes before A. The undecided
  // document is tallied under its whole decided text A;B;.
  EXPECT_EQ(tallies, (std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>>{
                         {"B", 1, 1, 0}, {"A", 1, 0, 0}, {"G", 0, 1, 0}, {"A;B;", 0, 0, 1}}));
  // 4 decisions of 4 documents; percentages in double, rounded once.
  EXPECT_EQ(r.m_fDecidedPercent, 100.0f);
  // One of the four documents is undecided, so 25. The two correct verdicts out of four decisions
  // give 50.
  EXPECT_EQ(r.m_fUndecidedPercent, 25.0f);
  EXPECT_EQ(r.m_fCorrectPercent, 50.0f);
  EXPECT_EQ(r.m_fPrecision, static_cast<float>(3.0 / 6.0));
  EXPECT_EQ(r.m_fRecall, static_cast<float>(3.0 / 5.0));
}

TEST(Results, PercentagesAreRoundedOnceFromDouble) {
  const CCategoryList categories = Categories({"A", "B"});
  CClassificationResults r;
  // One correct and two incorrect decisions make thirds. The expected values are computed in
  // double and narrowed to float once, so any float arithmetic on the way would differ in the last
  // bit.
  for (int i = 0; i < 3; ++i) Record(r, categories, "A", i == 0 ? "A" : "B");
  EXPECT_EQ(r.m_fCorrectPercent, static_cast<float>(1.0 / 3.0 * 100.0));
  EXPECT_EQ(r.m_fIncorrectPercent, static_cast<float>(2.0 / 3.0 * 100.0));
}

TEST(Results, EveryDocumentUndecidedGivesNotANumber) {
  const CCategoryList categories = Categories({"A", "B"});
  CClassificationResults r;
  // No decisions means the correct and incorrect percentages divide zero by zero and come out as
  // NaN. The report prints that NaN as plain nan.
  Record(r, categories, "A", "A;B;");
  EXPECT_TRUE(std::isnan(r.m_fCorrectPercent));
  EXPECT_TRUE(std::isnan(r.m_fIncorrectPercent));
  const std::string text = r.ResultsText();
  // The escapes are code page 1250 bytes, so the report text is not UTF-8.
  EXPECT_NE(text.find("Postotak to\xE8no klasificiranih dokumenata: nan\n"), std::string::npos);
}

TEST(ResultsFile, EmptyResultSet) {
  CClassificationResults r;
  // Literals are split after escapes such as \xE8 because a following hex letter like e would
  // otherwise be read into the same escape. With no documents at all, the percentages print as
  // zero, not as nan.
  const std::string expected =
      "ALGORITAM: \n\nSET ZA U\xC8" "ENJE & TESTIRANJE: \n\n"
      "Ukupan broj dokumenata u setu za testiranje: 0\n"
      "Broj odlu\xE8" "enih dokumenata: 0\nBroj neodlu\xE8" "enih dokumenata: 0\n"
      "Posto odlu\xE8" "enih dokumenata: 0.000000\nPosto neodlu\xE8" "enih 0.000000\n"
      "Broj to\xE8no klasificiranih dokumenata: 0\nBroj pogre\x9Ano klasificiranih dokumenata: 0\n"
      "Postotak to\xE8no klasificiranih dokumenata: 0.000000\n"
      "Postotak pogre\x9Ano klasificiranih dokumenata: 0.000000\n\n"
      "POPIS POJEDINA\xC8NIH DOKUMENATA\n\n\n\nREZULTATI ZA PRECIZNOST I ODAZIV\n"
      "Preciznost: 0.0000\nOdaziv: 0.0000\nFN: 0\nTP: 0\nFP: 0\nTN: 0\n";
  EXPECT_EQ(r.ResultsText(), expected);
}

TEST(ResultsFile, DocumentBlocks) {
  const CCategoryList categories = Categories({"A", "B", "G"});
  CClassificationResults r;
  r.m_strAlgorithm = "Naivni Bayesov klasifikator";
  r.m_strDataset = "Medline";
  // Document numbers are printed as given, including 17 and a negative value.
  Record(r, categories, "A", "A;B;", 17);
  Record(r, categories, "A;B;", "A;G;", -3);
  const std::string text = r.ResultsText();
  // Each document block ends with a blank line, and the list is followed by further blank lines
  // before the precision and recall section.
  EXPECT_NE(text.find("Broj \xE8lanka: 17\nTo\xE8na kategorija: A\nKlasificirana kategorija: A;B;\n"
                      "Tocnost klasifikacije: NEODLUCENO\n\n"
                      "Broj \xE8lanka: -3\nTo\xE8na kategorija: A;B;\nKlasificirana kategorija: A;G;\n"
                      "Tocnost klasifikacije: TOCNO;NETOCNO;\n\n\n\nREZULTATI"),
            std::string::npos);
  // Two decisions from two documents give 100, and one undecided document of two gives 50.
  EXPECT_NE(text.find("Posto odlu\xE8" "enih dokumenata: 100.000000\nPosto neodlu\xE8" "enih 50.000000\n"),
            std::string::npos);
}

TEST(Format, PrintfConversionsWithoutLocale) {
  // A width pads on the left and never truncates a longer argument.
  EXPECT_EQ(Format("[%20s]", {"A"}), "[                   A]");
  EXPECT_EQ(Format("[%15s]", {"longer than fifteen"}), "[longer than fifteen]");
  // %ld is fed an int32_t, and 85.1234 rounds to 85.12 before the literal percent sign.
  EXPECT_EQ(Format("%d %ld %f %.4f %.2f%%", {int32_t{-5}, int32_t{7}, 0.6f, 0.75f, 85.1234f}),
            "-5 7 0.600000 0.7500 85.12%");
  // A negative NaN prints without its sign while negative infinity keeps it.
  EXPECT_EQ(Format("%f %f %f", {std::nanf(""), -std::nanf(""), -1.0f / 0.0f}), "nan nan -inf");
  EXPECT_EQ(Format("%f", {1.0f / 3.0f}), "0.333333");
  // The std::string carries an embedded NUL that must survive, and the expected string is built
  // with an explicit length for the same reason.
  EXPECT_EQ(Format("%s|%s", {std::string("a\0b", 3), ""}), std::string("a\0b|", 4));
}

}  // namespace

namespace {

// The formatter prints floats exactly as the C library's "%f" does, over
// many values of every magnitude, ties of the last decimal included.
TEST(Format, FloatsMatchTheCLibrary) {
  // The fixed values cover zero, ties at the sixth decimal, the float extremes, the smallest
  // denormal, negatives and powers of two near 2^20.
  std::vector<float> values = {0.0f, 1.0f, 0.5f, 0.0000005f, 0.0000015f, 0.0000025f, 0.1f, 0.6f, 1.0f / 3.0f,
                               1048575.9f, 1048576.0f, 3.4e38f, 1e-45f, 123456.789f, -0.25f, -1e-7f};
  uint32_t bits = 12345;
  for (int i = 0; i < 200000; ++i) {
    // The state wraps modulo 2^32 as an unsigned linear congruential step, so every run tests the
    // same values.
    bits = bits * 1664525u + 1013904223u;
    float f;
    // memcpy reinterprets the raw bits as a float without breaking aliasing rules. NaNs and
    // infinities are dropped by the isfinite check below.
    std::memcpy(&f, &bits, sizeof f);
    // Values of 1e7 and above are scaled down by 1e-30 so that the random set stays mostly within
    // printable magnitudes.
    if (std::isfinite(f)) values.push_back(std::fabs(f) < 1e7f ? f : f * 1e-30f);
    // Dividing an integer below 10^8 by 10^6 gives values up to 100 with six decimals, the last
    // place that %f prints.
    values.push_back(static_cast<float>(bits % 100000000u) / 1e6f);  // around the sixth decimal
  }
  for (const float f : values) {
    char expected[512];
    // The float is widened to double, as a variadic printf call would do, and the buffer holds the
    // longest %f output of any float.
    std::snprintf(expected, sizeof expected, "%f", static_cast<double>(f));
    // ASSERT stops at the first mismatch, so a broken formatter does not flood the log with
    // hundreds of thousands of failures.
    ASSERT_EQ(Format("%f", {f}), expected) << f;
  }
}

}  // namespace

namespace {

// The (document, category) pairs are counted from the pieces of the texts;
// every category must count as IsCategoryIn says, odd names and texts too.
TEST(Results, PairCountsFollowIsCategoryIn) {
  // The list holds an empty name and a name containing the separator, so the recorded counts must
  // agree with IsCategoryIn even for those.
  const CCategoryList categories = Categories({"a", "ab", "b", "", "a;b", "c"});
  const std::vector<const char*> texts = {"", "a", "ab", "a;", ";a;", "ab;a", "a;b", "a;b;", ";;",
                                          "b;a;b;", "xa;", "a;b;c", "c;;", "a;b;;"};
  // All 14 by 14 pairs of texts are tried, and each is recorded into its own results object.
  for (const char* truth : texts) {
    for (const char* decided : texts) {
      CClassificationResults results;
      Record(results, categories, truth, decided);
      int32_t tp = 0, fp = 0, fn = 0, tn = 0;
      // The reference counts classify every listed category exactly once into TP, FN, FP or TN, so
      // for each pair they sum to the list size of six.
      for (const auto& record : categories.m_lstCategories) {
        const bool inTrue = IsCategoryIn(truth, record.m_strName);
        const bool inDecided = IsCategoryIn(decided, record.m_strName);
        if (inTrue && inDecided) ++tp;
        else if (inTrue) ++fn;
        else if (inDecided) ++fp;
        else ++tn;
      }
      SCOPED_TRACE(std::string(truth) + " | " + decided);
      EXPECT_EQ(results.m_nTruePositives, tp);
      EXPECT_EQ(results.m_nFalseNegatives, fn);
      EXPECT_EQ(results.m_nFalsePositives, fp);
      EXPECT_EQ(results.m_nTrueNegatives, tn);
    }
  }
}

}  // namespace
