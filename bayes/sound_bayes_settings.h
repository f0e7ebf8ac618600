// Settings of the sound naive Bayes as its fit and its choice both read
// them, and the transform of a document they share.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "settings/sound_options.h"
#include "sound/term_corpus.h"

// The smoothing a model is usually fitted with: Laplace's 1 for the
// complement and multinomial models, 0.1 for one-vs-rest (the search's start).
inline double UsualAlpha(SSoundOptions::BayesModel model) {
  return model == SSoundOptions::BayesModel::OneVsRest ? 0.1 : 1.0;
}

inline bool TfIdfOn(const SSoundOptions& options) { return options.bayesTfIdf == SSoundOptions::Toggle::On; }
// Whether the tf-idf transform weighs by the idf ("auto" as on: what
// model files written before the choice existed did).
inline bool IdfOn(const SSoundOptions& options) { return options.bayesIdf != SSoundOptions::Toggle::Off; }
inline bool StandardiseOn(const SSoundOptions& options) {
  return options.bayesStandardise == SSoundOptions::Toggle::On;
}

// A document's transformed weights under `idf`: (term, weight) of its terms not ignored.
void TransformDocument(const STermDocument& document, const std::vector<float>& idf, bool tfIdf,
                       std::vector<std::pair<int32_t, float>>& out);
