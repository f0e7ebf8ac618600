#include "cli/cli_explain.h"

#include <charconv>
#include <cmath>

#include "analysis/explain.h"
#include "analysis/json_text.h"
#include "cli/cli_options.h"
#include "evaluation/faithful_predictions.h"
#include "settings/codepage.h"

namespace {

std::string General6(double value) {
  char buffer[64];
  const auto got = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, got.ptr);
}

std::string ProductText(double log10) {
  if (std::isinf(log10) && log10 < 0) return "0";
  if (!std::isfinite(log10)) return General6(log10);
  if (std::fabs(log10) < 300) return General6(std::pow(10.0, log10));
  double exponent = std::floor(log10);
  char buffer[64];
  const auto got =
      std::to_chars(buffer, buffer + sizeof buffer, std::pow(10.0, log10 - exponent), std::chars_format::fixed, 5);
  std::string mantissa(buffer, got.ptr);
  if (mantissa.rfind("10", 0) == 0) {  // rounded up to the next power of ten
    mantissa = "1";
    exponent += 1.0;
  }
  while (mantissa.find('.') != std::string::npos && mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  const auto power = static_cast<long long>(exponent);
  return mantissa + (power < 0 ? "e-" : "e+") + std::to_string(power < 0 ? -power : power);
}

}  // namespace

std::string FormatScore(const SCategoryScore& score, EScoreKind kind) {
  switch (kind) {
    case EScoreKind::Votes:
      return std::to_string(static_cast<long long>(score.score));
    case EScoreKind::Product:
      return ProductText(score.log10Product);
    case EScoreKind::Plain:
      break;
  }
  return General6(score.score);
}

bool ApplyClassifyOutputOption(std::string_view name, std::string_view value, SClassifyOutput& output,
                               std::optional<std::string>& error) {
  if (name == "format") {
    if (value == "json") output.json = true;
    else if (value == "text") output.json = false;
    else error = "opcija --format prima text ili json";
    return true;
  }
  if (name == "explain") {
    const auto words = ParseIntInRange(value, 1, 1000);
    if (!words) error = "opcija --explain prima broj od 1 do 1000";
    else output.explain = static_cast<size_t>(*words);
    return true;
  }
  return false;
}

std::string ClassifiedDocumentOutput(const SClassifyOutput& output, const std::string& name,
                                     const std::string& decision, const std::vector<SCategoryScore>& ranked,
                                     size_t top, EScoreKind kind, const SExplanation* explanation) {
  const size_t shown = std::min(ranked.size(), top);
  if (!output.json) {
    std::string line = name + '\t' + cp1250::ToUtf8(decision) + '\t';
    for (size_t i = 0; i < shown; ++i) {
      if (i > 0) line += "; ";
      line += cp1250::ToUtf8(ranked[i].category) + ' ' + FormatScore(ranked[i], kind);
    }
    line += '\n';
    if (explanation != nullptr) line += ExplanationText(*explanation);
    return line;
  }
  std::string line = "{\"file\": " + JsonText(name) + ", \"decision\": [";
  const std::vector<std::string> names = CategoryNamesOf(decision);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    line += JsonText(cp1250::ToUtf8(names[i]));
  }
  line += "], \"scores\": [";
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) line += ", ";
    // A product beyond a double's range is still a JSON number.
    const std::string score = kind == EScoreKind::Product ? FormatScore(ranked[i], kind) : JsonNumber(ranked[i].score);
    line += "{\"category\": " + JsonText(cp1250::ToUtf8(ranked[i].category)) + ", \"score\": " + score + "}";
  }
  line += "]";
  if (explanation != nullptr) line += ", \"explanation\": " + ExplanationJson(*explanation);
  return line + "}\n";
}
