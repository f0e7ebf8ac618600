#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "bayes/sound_bayes.h"
#include "parallel/worker_pool.h"

namespace {

constexpr size_t kTerms = 40;
constexpr size_t kCategories = 8;

// Documents where the first few words occur in almost every category (so
// that they get full rows of exceptions) and the others in a few; some
// documents carry two categories, and large counts make the tf-idf
// transform matter.
std::vector<STermDocument> Documents(size_t count) {
  std::vector<STermDocument> documents;
  uint32_t state = 2024;
  const auto next = [&state](uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  };
  for (size_t d = 0; d < count; ++d) {
    STermDocument document;
    document.number = static_cast<int32_t>(d);
    const auto category = static_cast<int32_t>(next(kCategories));
    std::map<int32_t, int32_t> counts;
    for (uint32_t w = 0, words = 2 + next(6); w < words; ++w) counts[static_cast<int32_t>(next(5))] += 1 + next(3);
    for (uint32_t w = 0, words = 1 + next(4); w < words; ++w) {
      counts[static_cast<int32_t>(5 + (static_cast<uint32_t>(category) * 4 + next(8)) % (kTerms - 5))] += 1;
    }
    document.terms.assign(counts.begin(), counts.end());
    document.categories.push_back(category);
    if (d % 6 == 0) document.categories.push_back(static_cast<int32_t>((category + 3) % kCategories));
    documents.push_back(std::move(document));
  }
  return documents;
}

uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void ExpectSameTables(const SScoreTable& a, const SScoreTable& b) {
  ASSERT_EQ(a.Documents(), b.Documents());
  for (size_t d = 0; d < a.Documents(); ++d) {
    EXPECT_EQ(Bits(a.Best(d)), Bits(b.Best(d))) << d;
    EXPECT_EQ(Bits(a.Lowest(d)), Bits(b.Lowest(d))) << d;
    for (size_t i = 0; i < a.KeptCount(); ++i) {
      EXPECT_EQ(a.Kept(d)[i].category, b.Kept(d)[i].category) << d;
      EXPECT_EQ(Bits(a.Kept(d)[i].score), Bits(b.Kept(d)[i].score)) << d;
    }
  }
}

}  // namespace

// Cross-validation keeps per fold what naive Bayes candidates share (the
// counts, the held-out documents' transformed weights) and scores the
// frequent words from full rows: every candidate's fold scores must still
// be exactly those of a fit of its own that adds each exception one by one,
// on one thread or two, whatever order the candidates come in, and when
// what each candidate does not need is let go of before it (so that
// counts come back, and raw counts of a higher minimum are made again from
// those of minimum 1).
TEST(SoundBayesFolds, FoldScoresEqualThoseOfAPlainFitOfTheirOwn) {
  const auto documents = Documents(120);
  const SFoldSplit split = SplitIntoFolds(documents.size(), 3);
  for (const auto& [threads, release] : {std::pair{size_t{1}, false}, std::pair{size_t{2}, false},
                                         std::pair{size_t{1}, true}, std::pair{size_t{2}, true}}) {
    SCOPED_TRACE(threads);
    SCOPED_TRACE(release);
    SetWorkerThreads(threads);
    CSoundBayesScorer prototype{SSoundOptions{}};  // everything left to choose
    for (const int32_t minimum : {3, 1, 2}) {
      for (const double alpha : {0.1, 1.0}) {
        for (const auto model : {SSoundOptions::BayesModel::OneVsRest, SSoundOptions::BayesModel::Complement,
                                 SSoundOptions::BayesModel::Multinomial}) {
          // Counts, tf-idf, and ln(1 + tf) without the idf.
          using T = SSoundOptions::Toggle;
          for (const auto& [tfIdf, idf] : {std::pair{T::Off, T::On}, std::pair{T::On, T::On}, std::pair{T::On, T::Off}}) {
            for (const auto standardise : {SSoundOptions::Toggle::On, SSoundOptions::Toggle::Off}) {
              SSoundOptions candidate;
              candidate.bayesModel = model;
              candidate.alpha = alpha;
              candidate.bayesTfIdf = tfIdf;
              candidate.bayesIdf = idf;
              candidate.bayesMinOccurrences = minimum;
              candidate.bayesStandardise = standardise;
              SCOPED_TRACE(prototype.Describe(candidate));
              if (release) prototype.KeepFoldsFor({candidate});
              for (size_t f = 0; f < split.folds.size(); ++f) {
                const auto& [training, heldOut] = split.folds[f];
                SScoreTable shared(heldOut.size(), kCategories);
                prototype.ScoreFold(candidate, f, documents, training, heldOut, kTerms, kCategories, shared);
                CSoundBayesScorer own(candidate);
                own.UseDenseRows(false);
                own.Fit(documents, training, kTerms, kCategories);
                SScoreTable alone(heldOut.size(), kCategories);
                own.Score(documents, heldOut, alone);
                ExpectSameTables(shared, alone);
              }
            }
          }
        }
      }
    }
    prototype.EndFolds();
  }
  SetWorkerThreads(0);
}

// The tf-idf transform: ln(1 + tf) times ln(N / df) of the fitted
// documents, scaled to unit length; without the idf, ln(1 + tf) scaled
// alike. A word of every fitted document keeps a weight next to nothing.
TEST(SoundBayesTransform, WeightsWithAndWithoutTheIdf) {
  std::vector<STermDocument> documents(4);
  for (size_t d = 0; d < documents.size(); ++d) {
    documents[d].categories = {static_cast<int32_t>(d % 2)};
    documents[d].terms = {{0, 1}};  // in every document
  }
  documents[0].terms = {{0, 1}, {1, 3}, {2, 1}};
  documents[1].terms = {{0, 2}, {1, 1}};
  const std::vector<size_t> all{0, 1, 2, 3};
  using T = SSoundOptions::Toggle;
  for (const T idf : {T::On, T::Off}) {
    SCOPED_TRACE(BayesIdfName(idf));
    SSoundOptions options;
    options.bayesModel = SSoundOptions::BayesModel::Complement;
    options.alpha = 1.0;
    options.bayesTfIdf = T::On;
    options.bayesIdf = idf;
    options.bayesMinOccurrences = 1;
    CSoundBayesScorer scorer(options);
    scorer.Fit(documents, all, 3, 2);
    const auto weights = scorer.Weights(documents[0]);
    ASSERT_EQ(weights.size(), 3u);
    // Word 1 is in 2 of 4 documents, word 2 in 1, word 0 in all.
    const double raw[] = {idf == T::On ? 1e-6 * std::log(2.0) : std::log(2.0),
                          std::log(4.0) * (idf == T::On ? std::log(2.0) : 1.0),
                          std::log(2.0) * (idf == T::On ? std::log(4.0) : 1.0)};
    const double length = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(weights[i].first, static_cast<int32_t>(i));
      EXPECT_NEAR(weights[i].second, raw[i] / length, 1e-6) << i;
    }
  }
}

// The idf is chosen only where the transform is on: over counts both of
// its values are the one setting already there, so the search tries
// nothing more; a move back to counts resets it.
TEST(SoundBayesTransform, TheIdfAxisAddsNothingOverCounts) {
  using T = SSoundOptions::Toggle;
  SSoundOptions options;
  options.decision = SSoundOptions::Decision::Single;
  const auto axes = CSoundBayesScorer(options).Axes(options, 100);
  ASSERT_EQ(axes.size(), 4u);  // model and transform, idf, smoothing, minimum
  ASSERT_EQ(axes.front().size(), 6u);
  ASSERT_EQ(axes[1].size(), 2u);
  SSoundOptions counts = options;
  counts.bayesTfIdf = T::Off;
  counts.bayesIdf = T::On;
  for (const auto& value : axes[1]) {
    SSoundOptions candidate = counts;
    value(candidate);
    EXPECT_EQ(candidate, counts);
  }
  SSoundOptions tfIdf = counts;
  tfIdf.bayesTfIdf = T::On;
  for (size_t i = 0; i < 2; ++i) {
    SSoundOptions candidate = tfIdf;
    axes[1][i](candidate);
    EXPECT_EQ(candidate.bayesIdf, SSoundGrid::kIdf[i]);
    axes.front()[0](candidate);  // one-vs-rest over counts
    EXPECT_EQ(candidate.bayesIdf, T::On);
  }
  // The transform given: no idf axis when it is off, one when it is on.
  options.bayesTfIdf = T::Off;
  EXPECT_EQ(CSoundBayesScorer(options).Axes(options, 100).size(), 3u);
  options.bayesTfIdf = T::On;
  EXPECT_EQ(CSoundBayesScorer(options).Axes(options, 100).size(), 4u);
}
