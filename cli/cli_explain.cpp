/*
 * Parses the classify command's --format and --explain values into SClassifyOutput and turns one
 * classified document into its output text. ClassifiedDocumentOutput builds either a tab-separated
 * line (name, decision, then the first `top` ranked pairs joined by "; ") or one JSON object. In
 * both forms every category name is converted from code page 1250 to UTF-8, and the explanation's
 * text or JSON is appended when a pointer is given.
 */
#include "cli/cli_explain.h"

#include <charconv>

#include "analysis/explain.h"
#include "analysis/json_text.h"
#include "cli/cli_options.h"
#include "evaluation/faithful_predictions.h"
#include "settings/codepage.h"

namespace {

// Votes are cut to whole numbers by the cast, so 3.0 prints "3". Other scores use general notation
// with six significant digits, so 0.000012345678 prints "1.23457e-05".
std::string FormatScore(double score, bool votes) {
  if (votes) return std::to_string(static_cast<long long>(score));
  char buffer[64];
  const auto got = std::to_chars(buffer, buffer + sizeof buffer, score, std::chars_format::general, 6);
  return std::string(buffer, got.ptr);
}

}  // namespace

// Gives true for both known names even when the value is bad, so the caller knows the option was
// consumed and checks `error` separately. False means the option belongs to another handler.
bool ApplyClassifyOutputOption(std::string_view name, std::string_view value, SClassifyOutput& output,
                               std::optional<std::string>& error) {
  if (name == "format") {
    if (value == "json") output.json = true;
    else if (value == "text") output.json = false;
    else error = "opcija --format prima text ili json";
    return true;
  }
  if (name == "explain") {
    // A value outside 1..1000 sets the error and leaves output.explain unchanged.
    const auto words = ParseIntInRange(value, 1, 1000);
    if (!words) error = "opcija --explain prima broj od 1 do 1000";
    else output.explain = static_cast<size_t>(*words);
    return true;
  }
  return false;
}

std::string ClassifiedDocumentOutput(const SClassifyOutput& output, const std::string& name,
                                     const std::string& decision,
                                     const std::vector<std::pair<std::string, double>>& ranked, size_t top, bool votes,
                                     const SExplanation* explanation) {
  // `top` is clamped to the ranking, so top 5 over 3 ranked categories prints 3 pairs.
  const size_t shown = std::min(ranked.size(), top);
  if (!output.json) {
    std::string line = name + '\t' + cp1250::ToUtf8(decision) + '\t';
    for (size_t i = 0; i < shown; ++i) {
      if (i > 0) line += "; ";
      line += cp1250::ToUtf8(ranked[i].first) + ' ' + FormatScore(ranked[i].second, votes);
    }
    line += '\n';
    if (explanation != nullptr) line += ExplanationText(*explanation);
    return line;
  }
  std::string line = "{\"file\": " + JsonText(name) + ", \"decision\": [";
  // Only the JSON form splits the decision string into separate category names; the text form
  // prints it whole.
  const std::vector<std::string> names = CategoryNamesOf(decision);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    line += JsonText(cp1250::ToUtf8(names[i]));
  }
  line += "], \"scores\": [";
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) line += ", ";
    line += "{\"category\": " + JsonText(cp1250::ToUtf8(ranked[i].first)) + ", \"score\": " +
            JsonNumber(ranked[i].second) + "}";
  }
  line += "]";
  if (explanation != nullptr) line += ", \"explanation\": " + ExplanationJson(*explanation);
  return line + "}\n";
}
