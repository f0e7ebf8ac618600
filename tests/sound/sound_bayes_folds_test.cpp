#include <gtest/gtest.h>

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
// on one thread or two, whatever order the candidates come in.
TEST(SoundBayesFolds, FoldScoresEqualThoseOfAPlainFitOfTheirOwn) {
  const auto documents = Documents(120);
  const SFoldSplit split = SplitIntoFolds(documents.size(), 3);
  for (const size_t threads : {1, 2}) {
    SCOPED_TRACE(threads);
    SetWorkerThreads(threads);
    CSoundBayesScorer prototype{SSoundOptions{}};  // everything left to choose
    for (const int32_t minimum : {3, 1, 2}) {
      for (const double alpha : {0.1, 1.0}) {
        for (const auto model : {SSoundOptions::BayesModel::OneVsRest, SSoundOptions::BayesModel::Complement,
                                 SSoundOptions::BayesModel::Multinomial}) {
          for (const auto tfIdf : {SSoundOptions::Toggle::Off, SSoundOptions::Toggle::On}) {
            for (const auto standardise : {SSoundOptions::Toggle::On, SSoundOptions::Toggle::Off}) {
              SSoundOptions candidate;
              candidate.bayesModel = model;
              candidate.alpha = alpha;
              candidate.bayesTfIdf = tfIdf;
              candidate.bayesMinOccurrences = minimum;
              candidate.bayesStandardise = standardise;
              SCOPED_TRACE(prototype.Describe(candidate));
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
