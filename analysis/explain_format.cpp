// The batch runner's forms of an explanation: text lines and JSON.
#include <charconv>
#include <cmath>

#include "analysis/explain.h"
#include "analysis/json_text.h"
#include "settings/codepage.h"

namespace {

// All output is UTF-8; model names and words are converted from code page 1250.
std::string Utf8(const std::string& cp1250) { return cp1250::ToUtf8(cp1250); }

// Names are separated by ';' with none at either end, e.g. "a;b".
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ';';
    out += Utf8(name);
  }
  return out;
}

// Six significant digits for the text lines.
std::string Short(double value) {
  // Infinities and NaN are spelled out; finite values use the shortest general form with 6
  // significant digits, e.g. 1234567.0 gives "1.23457e+06".
  if (!std::isfinite(value)) return value > 0 ? "inf" : (value < 0 ? "-inf" : "nan");
  char buffer[64];
  const auto got = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, got.ptr);
}

// `first` and `second` name the two weight keys: decided and runner-up weight for naive Bayes, the
// document's and the neighbour's weight for neighbours.
std::string WordsJson(const std::vector<SWordWeight>& words, const char* first, const char* second) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    const SWordWeight& w = words[i];
    if (i > 0) out += ", ";
    out += "{\"word\": " + JsonText(Utf8(w.word)) + ", \"count\": " + JsonNumber(w.count) + ", \"" + first +
           "\": " + JsonNumber(w.decidedWeight) + ", \"" + second + "\": " + JsonNumber(w.runnerUpWeight) +
           ", \"part\": " + JsonNumber(w.part) + "}";
  }
  return out + "]";
}

}  // namespace

std::string ExplanationText(const SExplanation& e) {
  std::string out;
  const std::string decided = Utf8(e.decided);
  // A missing runner-up shows as "-" in text. The JSON gives an empty string instead.
  const std::string runnerUp = e.runnerUp.empty() ? std::string("-") : Utf8(e.runnerUp);
  out += "  obja\xC5\xA1njenje: " + decided + " (ocjena " + Short(e.decidedScore) + "), druga: " + runnerUp +
         " (ocjena " + Short(e.runnerUpScore) + ")\n";
  // Naive Bayes gives the base, the sum, and one tab-separated row per word; the k-NN form
  // follows.
  if (!e.knn) {
    out += "  osnova: " + Short(e.base) + ", zbroj osnove i doprinosa: " + Short(e.sumOfParts);
    // The label says what the sum means: ln of the score ratio for izvorna, the difference of log
    // scores for the sound variant.
    if (!e.sound) out += " (ln omjera ocjena)\n";
    else out += " (razlika logaritamskih ocjena)\n";
    out += "  rije\xC4\x8D\tbroj\tte\xC5\xBEina za " + decided + "\tte\xC5\xBEina za " + runnerUp + "\tdoprinos\n";
    for (const auto& w : e.words) {
      out += "  " + Utf8(w.word) + '\t' + Short(w.count) + '\t' + Short(w.decidedWeight) + '\t' +
             Short(w.runnerUpWeight) + '\t' + Short(w.part) + '\n';
    }
    return out;
  }
  // The centroid line appears only when centroids weigh in.
  if (e.centroidWeight > 0.0) {
    // "centroid kategorije X: sličnost S, težina W (ocjena: (1 - W) * zbroj udjela glasova + W * S)"
    out += "  centroid kategorije " + decided + ": sli\xC4\x8Dnost " + Short(e.centroidSimilarity) + ", te\xC5\xBEina " +
           Short(e.centroidWeight) + " (ocjena: (1 - te\xC5\xBEina) * zbroj udjela glasova + te\xC5\xBEina * sli\xC4\x8Dnost)\n";
  }
  for (size_t n = 0; n < e.neighbours.size(); ++n) {
    const SNeighbour& neighbour = e.neighbours[n];
    out += "  susjed " + std::to_string(n + 1) + ": dokument " + std::to_string(neighbour.number) + ", kategorije " +
           Joined(neighbour.categories) + (e.sound ? ", sli\xC4\x8Dnost " : ", udaljenost ") +
           Short(neighbour.closeness);
    // The izvorna k-NN shows the slot's category; the sound variant shows the neighbour's share of
    // the votes.
    if (!e.sound) out += ", glas za " + Utf8(neighbour.slotCategory);
    else out += ", udio glasova " + Short(neighbour.vote);
    out += "\n    rije\xC4\x8D\tbroj\tte\xC5\xBEina ovdje\tte\xC5\xBEina u susjedu\tdio\n";
    for (const auto& w : neighbour.words) {
      out += "    " + Utf8(w.word) + '\t' + Short(w.count) + '\t' + Short(w.decidedWeight) + '\t' +
             Short(w.runnerUpWeight) + '\t' + Short(w.part) + '\n';
    }
  }
  return out;
}

std::string ExplanationJson(const SExplanation& e) {
  std::string out = "{\"algorithm\": \"";
  out += e.knn ? "knn" : "nb";
  out += "\", \"variant\": \"";
  out += e.sound ? "sound" : "faithful";
  out += "\", \"decided\": " + JsonText(Utf8(e.decided)) + ", \"decided_score\": " + JsonNumber(e.decidedScore) +
         ", \"runner_up\": " + JsonText(Utf8(e.runnerUp)) + ", \"runner_up_score\": " + JsonNumber(e.runnerUpScore);
  if (!e.knn) {
    out += ", \"base\": " + JsonNumber(e.base) + ", \"sum_of_parts\": " + JsonNumber(e.sumOfParts) +
           ", \"words\": " + WordsJson(e.words, "decided_weight", "runner_up_weight") + "}";
    return out;
  }
  // The centroid keys appear only when centroids weigh in.
  if (e.centroidWeight > 0.0) {
    out += ", \"centroid_weight\": " + JsonNumber(e.centroidWeight) +
           ", \"centroid_similarity\": " + JsonNumber(e.centroidSimilarity);
  }
  out += ", \"neighbours\": [";
  for (size_t n = 0; n < e.neighbours.size(); ++n) {
    const SNeighbour& neighbour = e.neighbours[n];
    if (n > 0) out += ", ";
    out += "{\"number\": " + std::to_string(neighbour.number) + ", \"categories\": [";
    for (size_t c = 0; c < neighbour.categories.size(); ++c) {
      if (c > 0) out += ", ";
      out += JsonText(Utf8(neighbour.categories[c]));
    }
    out += "]";
    // slot_category exists only for izvorna. The closeness key is "similarity" for sound,
    // "distance" otherwise.
    if (!e.sound) out += ", \"slot_category\": " + JsonText(Utf8(neighbour.slotCategory));
    out += e.sound ? ", \"similarity\": " : ", \"distance\": ";
    out += JsonNumber(neighbour.closeness) + ", \"vote\": " + JsonNumber(neighbour.vote) +
           ", \"sum_of_parts\": " + JsonNumber(neighbour.sumOfParts) +
           ", \"words\": " + WordsJson(neighbour.words, "weight", "neighbour_weight") + "}";
  }
  // Closes the neighbours array and the object, with no line end.
  return out + "]}";
}
