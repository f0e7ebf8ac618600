/*
 * Reads the predictions CSV that runs write into an SPredictionSet, pairs two such sets document
 * by document, and reports how they differ. CompareRuns needs two parsed sets of the same
 * documents in the same order. From them it counts the paired per-document outcomes for
 * McNemarTest, and it evaluates both runs over one shared category list so that their F1 rows line
 * up index by index. ComparisonText and ComparisonJson then render the resulting SComparison, each
 * ending with McNemarSentence's reading of the p-value.
 */
#include "analysis/compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/json_text.h"
#include "evaluation/evaluation.h"
#include "evaluation/report_files.h"
#include "settings/codepage.h"

namespace {

// Splits RFC 4180 text into rows of fields; false when a quote is left open
// or stray text follows a closing quote.
bool CsvRows(std::string_view text, std::vector<std::vector<std::string>>& rows) {
  // `i` runs once through the whole text and each outer pass makes one record, so empty text gives
  // no rows and a last line without a line end still gives a row.
  size_t i = 0;
  while (i < text.size()) {
    std::vector<std::string> row;
    while (true) {
      std::string field;
      // A quoted field can hold commas and line ends; a doubled quote inside it stands for one
      // quote, and reaching the end of the text inside quotes fails.
      if (i < text.size() && text[i] == '"') {
        ++i;
        while (true) {
          if (i >= text.size()) return false;
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field += text[i++];
        }
        // After a closing quote only a comma, a line end or the end of the text may follow, so
        // `"a"b` is rejected.
        if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') return false;
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') field += text[i++];
      }
      row.push_back(std::move(field));
      // A comma always starts another field, so `a,` gives two fields, the second empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    // CR and LF are each optional here, so CRLF, LF and a lone CR all end a record.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    rows.push_back(std::move(row));
  }
  return true;
}

// Splits on ';' and skips empty pieces, converting each piece from UTF-8 to code page 1250:
// "a;;b;" gives a and b, and an empty string gives no names. `from` passes the end after the last
// piece, which ends the loop.
std::vector<std::string> Names(std::string_view joined) {
  std::vector<std::string> names;
  size_t from = 0;
  while (from <= joined.size() && !joined.empty()) {
    size_t semicolon = joined.find(';', from);
    if (semicolon == std::string_view::npos) semicolon = joined.size();
    if (semicolon > from) names.push_back(cp1250::FromUtf8(joined.substr(from, semicolon - from)));
    from = semicolon + 1;
  }
  return names;
}

// A sorted copy without repeats, so comparing two lists ignores their order and repeated names.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// A document with nothing decided is never right, even when it has no true names either; true {a,
// b} with decided {b, a, a} is right.
bool Right(const SDocumentPrediction& document) {
  return !document.decided.empty() && Sorted(document.decided) == Sorted(document.trueNames);
}

// ln C(n, k)
double LogChoose(int32_t n, int32_t k) {
  // lgamma(x + 1) is ln x!, so the result is ln n! − ln k! − ln (n − k)!; staying in logs lets
  // McNemarTest divide by 2^n with a subtraction.
  return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

std::string Fixed(double value, int decimals) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string PText(double p) {
  // Values too small to show in four decimals are given as a bound and not as 0.0000.
  if (p < 0.0001) return "< 0.0001";
  return Fixed(p, 4);
}

}  // namespace

std::optional<SPredictionSet> ParsePredictionsCsv(std::string_view text, std::string& error) {
  if (text.size() > kMaxPredictionsBytes) {
    error = "datoteka predvi\xC4\x91" "anja je prevelika";
    return std::nullopt;
  }
  // A UTF-8 byte order mark is dropped so that the header still compares equal to the three names.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::vector<std::string>> rows;
  if (!CsvRows(text, rows)) {
    error = "neispravan CSV (navodnik nije zatvoren)";
    return std::nullopt;
  }
  // The header must be exactly these three fields in this order; any extra column fails.
  if (rows.empty() || rows.front() != std::vector<std::string>{"number", "true", "decided"}) {
    error = "prvi redak nije \"number,true,decided\"";
    return std::nullopt;
  }
  SPredictionSet set;
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // A blank line parses as a single empty field and is skipped; any other field count fails.
    if (row.size() == 1 && row[0].empty()) continue;  // an empty line
    if (row.size() != 3) {
      // r + 1 numbers records from 1 with the header as 1; a quoted field spanning lines makes
      // this differ from the file's line number.
      error = "redak " + std::to_string(r + 1) + " nema tri polja";
      return std::nullopt;
    }
    SDocumentPrediction document;
    // The whole field must be consumed, so "12a", " 12" and an empty field are rejected, as is a
    // number out of the field's range.
    const auto got = std::from_chars(row[0].data(), row[0].data() + row[0].size(), document.number);
    if (got.ec != std::errc() || got.ptr != row[0].data() + row[0].size()) {
      error = "redak " + std::to_string(r + 1) + ": broj dokumenta nije cijeli broj";
      return std::nullopt;
    }
    document.trueNames = Names(row[1]);
    document.decided = Names(row[2]);
    // No category name holds a control byte; a field that does is not a
    // predictions file's (and would not read back the same).
    for (const auto* names : {&document.trueNames, &document.decided}) {
      for (const auto& name : *names) {
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
          error = "redak " + std::to_string(r + 1) + ": ime kategorije sadr\xC5\xBE" "i kontrolni znak";
          return std::nullopt;
        }
      }
    }
    set.documents.push_back(std::move(document));
  }
  return set;
}

// With no discordant documents the default p = 1 is kept and `exact` stays false.
SMcNemar McNemarTest(int32_t onlyFirst, int32_t onlySecond) {
  SMcNemar test;
  test.onlyFirst = onlyFirst;
  test.onlySecond = onlySecond;
  const int32_t n = onlyFirst + onlySecond;
  if (n <= 0) return test;
  // Exact two-sided binomial test: the tail P(X ≤ smaller) of Binomial(n, 1/2), doubled. With 1
  // and 5, n = 6 and the tail is (1 + 6) / 64 = 0.109, so p = 0.219.
  if (n < 25) {
    test.exact = true;
    const int32_t smaller = std::min(onlyFirst, onlySecond);
    double tail = 0.0;
    for (int32_t i = 0; i <= smaller; ++i) tail += std::exp(LogChoose(n, i) - n * std::log(2.0));
    // With equal counts the doubled tail counts the middle term twice and can exceed 1: with 2 and
    // 2 it is 2 × 11/16, capped to 1.
    test.p = std::min(1.0, 2.0 * tail);
    return test;
  }
  // Continuity correction: (|b − c| − 1)^2 / n, floored at 0 when the counts differ by at most
  // one. With 20 and 10, n = 30 and (10 − 1)^2 / 30 = 2.7.
  const double difference = std::fabs(static_cast<double>(onlyFirst - onlySecond)) - 1.0;
  test.statistic = difference > 0.0 ? difference * difference / n : 0.0;
  // erfc(√(x/2)) is the upper tail of chi-square with one degree of freedom; for 2.7 this gives p
  // ≈ 0.100.
  test.p = std::erfc(std::sqrt(test.statistic / 2.0));
  return test;
}

// There are three cases: no discordant documents; p below 0.05, naming the run with more documents
// only it got right and giving the larger count first; and otherwise not significant.
std::string McNemarSentence(const SMcNemar& test) {
  if (test.onlyFirst + test.onlySecond == 0) {
    return "Obje izvedbe ispravno su odlu\xC4\x8Dile iste dokumente, pa razlike me\xC4\x91u njima nema.";
  }
  if (test.p < 0.05) {
    const bool firstBetter = test.onlyFirst > test.onlySecond;
    return std::string("Razlika je statisti\xC4\x8Dki zna\xC4\x8D" "ajna (p < 0,05): ") +
           (firstBetter ? "prva" : "druga") + " izvedba to\xC4\x8Dno odlu\xC4\x8Duje vi\xC5\xA1" "e dokumenata (" +
           std::to_string(std::max(test.onlyFirst, test.onlySecond)) + " prema " +
           std::to_string(std::min(test.onlyFirst, test.onlySecond)) +
           ") i to vjerojatno nije slu\xC4\x8D" "ajno.";
  }
  return "Razlika nije statisti\xC4\x8Dki zna\xC4\x8D" "ajna (p \xE2\x89\xA5 0,05): na ovim dokumentima se ne vidi da je "
         "jedna izvedba bolja od druge.";
}

std::optional<SComparison> CompareRuns(const SPredictionSet& first, const SPredictionSet& second, std::string& error) {
  if (first.documents.size() != second.documents.size()) {
    error = "datoteke nemaju jednako mnogo dokumenata (" + std::to_string(first.documents.size()) + " i " +
            std::to_string(second.documents.size()) + ")";
    return std::nullopt;
  }
  SComparison comparison;
  comparison.documents = static_cast<int32_t>(first.documents.size());
  int32_t onlyFirst = 0, onlySecond = 0, both = 0, neither = 0;
  for (size_t d = 0; d < first.documents.size(); ++d) {
    const auto& a = first.documents[d];
    const auto& b = second.documents[d];
    if (a.number != b.number) {
      error = "dokumenti se razlikuju u retku " + std::to_string(d + 2) + " (dokument " + std::to_string(a.number) +
              " i " + std::to_string(b.number) + ")";
      return std::nullopt;
    }
    if (Sorted(a.trueNames) != Sorted(b.trueNames)) {
      // The same document with other true categories: the runs were on different test files.
      error = "dokument " + std::to_string(a.number) + " u retku " + std::to_string(d + 2) +
              " nema u obje datoteke iste to\xC4\x8Dne kategorije";
      return std::nullopt;
    }
    // Each pair of documents falls in exactly one of the four cells; only the two discordant
    // counts go into the test.
    const bool rightA = Right(a), rightB = Right(b);
    if (rightA && rightB) ++both;
    else if (rightA) ++onlyFirst;
    else if (rightB) ++onlySecond;
    else ++neither;
  }
  comparison.mcnemar = McNemarTest(onlyFirst, onlySecond);
  comparison.mcnemar.bothRight = both;
  comparison.mcnemar.bothWrong = neither;
  // The categories of the first evaluation, then any the second adds.
  const CEvaluation a = CEvaluation::Evaluate(first, {});
  std::vector<std::string> names;
  for (const auto& row : a.Categories()) names.push_back(row.name);
  const CEvaluation b = CEvaluation::Evaluate(second, names);
  // The first run is evaluated again with b's full list so that aAll and b have the same
  // categories in the same order, which the loop below relies on when it indexes both by c.
  const CEvaluation aAll = CEvaluation::Evaluate(first, [&] {
    std::vector<std::string> all;
    for (const auto& row : b.Categories()) all.push_back(row.name);
    return all;
  }());
  for (size_t c = 0; c < b.Categories().size(); ++c) {
    const auto& rowA = aAll.Categories()[c];
    const auto& rowB = b.Categories()[c];
    // The support is taken from the first run's row.
    comparison.categories.push_back({rowB.name, rowA.support, rowA.f1, rowB.f1});
  }
  // The two average rows have an empty name, and the renderers leave it out.
  comparison.micro = {"", aAll.Micro().support, aAll.Micro().f1, b.Micro().f1};
  comparison.macro = {"", aAll.Macro().support, aAll.Macro().f1, b.Macro().f1};
  return comparison;
}

// A tab-separated table with names converted to UTF-8, followed by the McNemar counts, p and the
// sentence. The difference is second minus first with a '+' shown when it is not negative: 0.5 and
// 0.6 give "+0.1000".
std::string ComparisonText(const SComparison& c, std::string_view firstName, std::string_view secondName) {
  std::string out = "Prva izvedba: " + std::string(firstName) + "\nDruga izvedba: " + std::string(secondName) +
                    "\nDokumenata: " + std::to_string(c.documents) + "\n\nkategorija\tpodr\xC5\xA1ka\tF1 prve\tF1 druge\trazlika\n";
  const auto row = [&](const std::string& name, const SCategoryComparison& r) {
    out += name + '\t' + std::to_string(r.support) + '\t' + Fixed(r.firstF1, 4) + '\t' + Fixed(r.secondF1, 4) + '\t' +
           (r.secondF1 - r.firstF1 >= 0 ? "+" : "") + Fixed(r.secondF1 - r.firstF1, 4) + '\n';
  };
  for (const auto& r : c.categories) row(cp1250::ToUtf8(r.name), r);
  row("mikro", c.micro);
  row("makro", c.macro);
  const SMcNemar& m = c.mcnemar;
  out += "\nMcNemarov test: obje to\xC4\x8Dno " + std::to_string(m.bothRight) + ", samo prva " +
         std::to_string(m.onlyFirst) + ", samo druga " + std::to_string(m.onlySecond) + ", obje pogre\xC5\xA1no " +
         std::to_string(m.bothWrong) + "\n";
  // The test used is named; for chi-square the statistic is shown with three decimals.
  out += std::string("p = ") + PText(m.p) +
         (m.exact ? " (egzaktni binomni test)" : " (hi-kvadrat " + Fixed(m.statistic, 3) + ", s korekcijom)") + "\n";
  out += McNemarSentence(m) + "\n";
  return out;
}

// Holds the same content as ComparisonText as one JSON object; names and strings go through
// JsonText and numbers through JsonNumber, and the average rows have no "name" member.
std::string ComparisonJson(const SComparison& c, std::string_view firstName, std::string_view secondName) {
  const auto row = [](const SCategoryComparison& r, bool named) {
    std::string out = "{";
    if (named) out += "\"name\": " + JsonText(cp1250::ToUtf8(r.name)) + ", ";
    return out + "\"support\": " + std::to_string(r.support) + ", \"first_f1\": " + JsonNumber(r.firstF1) +
           ", \"second_f1\": " + JsonNumber(r.secondF1) + ", \"difference\": " + JsonNumber(r.secondF1 - r.firstF1) +
           "}";
  };
  std::string out = "{\"first\": " + JsonText(firstName) + ", \"second\": " + JsonText(secondName) +
                    ", \"documents\": " + std::to_string(c.documents) + ", \"categories\": [";
  for (size_t i = 0; i < c.categories.size(); ++i) out += (i > 0 ? ", " : "") + row(c.categories[i], true);
  const SMcNemar& m = c.mcnemar;
  out += "], \"micro\": " + row(c.micro, false) + ", \"macro\": " + row(c.macro, false) +
         ", \"mcnemar\": {\"both_right\": " + std::to_string(m.bothRight) + ", \"only_first\": " +
         std::to_string(m.onlyFirst) + ", \"only_second\": " + std::to_string(m.onlySecond) +
         ", \"both_wrong\": " + std::to_string(m.bothWrong) + ", \"exact\": " + (m.exact ? "true" : "false") +
         ", \"statistic\": " + JsonNumber(m.statistic) + ", \"p\": " + JsonNumber(m.p) +
         ", \"meaning\": " + JsonText(McNemarSentence(m)) + "}}\n";
  return out;
}
