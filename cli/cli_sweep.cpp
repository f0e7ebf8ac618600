#include "cli/cli_sweep.h"

#include <charconv>
#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bayes/bayes_model.h"
#include "cli/cli_evaluation.h"
#include "cli/cli_run.h"
#include "cli/terminal_sinks.h"
#include "engine/classifier_engine.h"
#include "engine/text_format.h"
#include "evaluation/classification_results.h"
#include "evaluation/evaluation.h"
#include "evaluation/faithful_predictions.h"
#include "evaluation/report_files.h"
#include "knn/knn_every_k.h"
#include "knn/knn_model.h"

const char* const kSweepHeader = "k,min_occurrences,min_word_length,micro_p,micro_r,micro_f1,macro_f1,seconds\n";

namespace {

std::optional<int32_t> ParseNumber(std::string_view text) {
  int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The figures of one row; the settings are printed beside them.
struct SRowFigures {
  double microP = 0.0;
  double microR = 0.0;
  double microF1 = 0.0;
  double macroF1 = 0.0;
};

SRowFigures FiguresOf(const CClassificationResults& results, const CCategoryList& categories) {
  const CEvaluation evaluation = CEvaluation::Evaluate(PredictionsFromResults(results), CategoryNames(categories));
  return {evaluation.Micro().precision, evaluation.Micro().recall, evaluation.Micro().f1, evaluation.Macro().f1};
}

void PrintRow(std::FILE* out, std::optional<int32_t> k, int32_t minOccurrences, int32_t minWordLength,
              const SRowFigures& figures, double seconds) {
  std::string row = k ? std::to_string(*k) : std::string();
  for (const int32_t value : {minOccurrences, minWordLength}) {
    row += ',';
    row += std::to_string(value);
  }
  for (const double value : {figures.microP, figures.microR, figures.microF1, figures.macroF1}) {
    row += ',';
    row += RealText(value);
  }
  row += ',';
  row += FormatFixed(seconds, 3);
  row += '\n';
  std::fputs(row.c_str(), out);
  std::fflush(out);
}

std::vector<int32_t> Values(const std::optional<SSweepRange>& range, int32_t setting) {
  std::vector<int32_t> values;
  if (!range) return {setting};
  for (int32_t v = range->first; v <= range->last; ++v) values.push_back(v);
  return values;
}

// One trained model with its engine; the engine keeps references to the sinks.
template <typename Model>
struct STrained {
  STrained(IProgressSink& progress, IMessageSink& messages, CPostavke& settings) : engine(progress, messages) {
    engine.m_pPostavke = &settings;
  }
  CClassifierEngine engine;
  Model model;
};

}  // namespace

std::optional<SSweepRange> ParseSweepRange(std::string_view text, int32_t lowest, int32_t highest,
                                           std::string& error) {
  const size_t dash = text.find('-');
  const auto first = ParseNumber(text.substr(0, dash));
  const auto last = dash == std::string_view::npos ? first : ParseNumber(text.substr(dash + 1));
  if (!first || !last || *first < lowest || *last > highest || *first > *last) {
    error = "a range A-B (or A) with " + std::to_string(lowest) + " <= A <= B <= " + std::to_string(highest) +
            " expected, not " + std::string(text);
    return std::nullopt;
  }
  return SSweepRange{*first, *last};
}

int RunSweep(const CPostavke& startSettings, const SSweepSpec& spec, std::FILE* out, std::FILE* err) {
  CStreamMessages messages(err);
  CTerminalProgress progress(err);
  CPostavke settings = startSettings;
  const std::vector<int32_t> ks = Values(spec.k, settings.m_nK);
  const std::vector<int32_t> minima = Values(spec.minOccurrences, settings.m_nMinOccurrences);
  const std::vector<int32_t> lengths = Values(spec.minWordLength, settings.m_nMinWordLength);
  const int32_t kMax = ks.back();
  const bool lengthMatters = settings.m_bUseStopWords == 0;

  std::fputs(kSweepHeader, out);
  std::fflush(out);
  // Under the stop-word rule the word filter ignores the minimum word
  // length, so every length gives the rows of the first.
  std::map<std::pair<int32_t, int32_t>, SRowFigures> firstLengthRows;  // (minimum, k) -> figures

  for (const int32_t length : lengths) {
    settings.m_nMinWordLength = length;
    if (!lengthMatters && length != lengths.front()) {
      for (const int32_t minimum : minima) {
        for (const int32_t k : ks) {
          PrintRow(out, spec.knn ? std::optional<int32_t>(k) : std::nullopt, minimum, length,
                   firstLengthRows[{minimum, spec.knn ? k : 0}], 0.0);
        }
      }
      continue;
    }
    if (spec.knn) {
      // Training reads the corpus once; each larger minimum re-weights the
      // same vectors, which gives exactly the vectors a training with that
      // minimum gives (the weight of a kept word depends only on its counts).
      STrained<CKnnModel> trained(progress, messages, settings);
      trained.engine.m_pKnnModel = &trained.model;
      trained.model.SetPlainSearch(spec.plainSearch);
      trained.engine.LoadStopWords();
      for (size_t m = 0; m < minima.size(); ++m) {
        const auto start = Clock::now();
        settings.m_nMinOccurrences = minima[m];
        if (m == 0) {
          trained.engine.TrainKnn();
          if (trained.engine.CorpusWasMissing()) return kCliCorpusMissing;
        } else {
          trained.model.ComputeWeights(minima[m]);
        }
        const auto sets = ClassifyKnnForEveryK(trained.engine, kMax);
        if (trained.engine.CorpusWasMissing()) return kCliCorpusMissing;
        for (const int32_t k : ks) {
          const auto figureStart = Clock::now();
          const SRowFigures figures = FiguresOf(*sets[static_cast<size_t>(k - 1)], trained.model.m_Categories);
          firstLengthRows[{minima[m], k}] = figures;
          // The training and the search count in the first row that needs them.
          const double seconds = k == ks.front() ? SecondsSince(start) : SecondsSince(figureStart);
          PrintRow(out, k, minima[m], length, figures, seconds);
        }
      }
      continue;
    }
    for (const int32_t minimum : minima) {
      const auto start = Clock::now();
      settings.m_nMinOccurrences = minimum;
      STrained<CBayesModel> trained(progress, messages, settings);
      trained.engine.m_pBayesModel = &trained.model;
      trained.engine.LoadStopWords();
      trained.engine.TrainBayes();
      if (trained.engine.CorpusWasMissing()) return kCliCorpusMissing;
      const auto results = trained.engine.ClassifyBayes();
      if (trained.engine.CorpusWasMissing()) return kCliCorpusMissing;
      const SRowFigures figures = FiguresOf(*results, trained.model.m_Categories);
      firstLengthRows[{minimum, 0}] = figures;
      PrintRow(out, std::nullopt, minimum, length, figures, SecondsSince(start));
    }
  }
  return kCliOk;
}
