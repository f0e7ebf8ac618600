#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "knn/sound_knn.h"
#include "parallel/worker_pool.h"

namespace {

constexpr size_t kTerms = 30;
constexpr size_t kCategories = 4;

// Documents over a small vocabulary, so that most share words; every
// seventh repeats the one before it word for word, so that equal
// similarities (ties) occur; some carry two categories.
std::vector<STermDocument> Documents(size_t count) {
  std::vector<STermDocument> documents;
  uint32_t state = 12345;
  const auto next = [&state](uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  };
  for (size_t d = 0; d < count; ++d) {
    if (d % 7 == 6) {
      documents.push_back(documents.back());
      continue;
    }
    STermDocument document;
    document.number = static_cast<int32_t>(d);
    std::map<int32_t, int32_t> counts;
    for (uint32_t w = 0, words = 3 + next(8); w < words; ++w) counts[static_cast<int32_t>(next(kTerms))] += 1;
    document.terms.assign(counts.begin(), counts.end());
    document.categories.push_back(static_cast<int32_t>(next(kCategories)));
    if (d % 5 == 0) document.categories.push_back(static_cast<int32_t>((document.categories[0] + 1) % kCategories));
    documents.push_back(std::move(document));
  }
  return documents;
}

std::vector<size_t> Every(size_t count) {
  std::vector<size_t> positions(count);
  for (size_t i = 0; i < count; ++i) positions[i] = i;
  return positions;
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

// The nearest are the fitted documents of highest cosine, of equal cosines
// the earlier, and only those sharing a word: checked against every fitted
// document's cosine summed word by word in the same order.
TEST(SoundKnnSearch, NearestAreTheMostSimilarAndTheEarlierOfEqualOnes) {
  const auto documents = Documents(120);
  const std::vector<size_t> fitted(Every(100));
  for (const int32_t k : {1, 5, 40, 100}) {
    SCOPED_TRACE(k);
    SSoundOptions options;
    options.k = k;
    options.knnFeatures = SSoundOptions::kAllFeatures;
    options.knnCentroid = 0;
    CSoundKnnScorer scorer(options);
    scorer.Fit(documents, fitted, kTerms, kCategories);
    size_t ties = 0;
    for (size_t q = 100; q < documents.size(); ++q) {
      const auto query = scorer.Vector(documents[q]);
      std::vector<std::pair<float, int32_t>> expected;
      for (size_t d = 0; d < fitted.size(); ++d) {
        const auto other = scorer.FittedVector(static_cast<int32_t>(d));
        float similarity = 0.0f;
        for (const auto& [term, weight] : query) {
          for (const auto& [otherTerm, otherWeight] : other) {
            if (otherTerm == term) similarity += weight * otherWeight;
          }
        }
        if (similarity > 0.0f) expected.emplace_back(similarity, static_cast<int32_t>(d));
      }
      std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
      });
      for (size_t i = 1; i < expected.size(); ++i) ties += expected[i].first == expected[i - 1].first ? 1 : 0;
      expected.resize(std::min(expected.size(), static_cast<size_t>(k)));
      EXPECT_EQ(scorer.Nearest(documents[q]), expected) << q;
    }
    EXPECT_GT(ties, 0u);  // the fixture holds ties
  }
}

// Cross-validation keeps per fold what candidates share (neighbour lists
// for the largest k, centroid cosines, the words' chi-square for every
// number of words and for the chi-square weights): every candidate's fold
// scores are still exactly those of a fit of its own on the fold, on one
// thread or two.
TEST(SoundKnnSearch, FoldScoresEqualThoseOfAFitOfTheirOwn) {
  const auto documents = Documents(90);
  const SFoldSplit split = SplitIntoFolds(documents.size(), 3);
  for (const size_t threads : {1, 2}) {
    SCOPED_TRACE(threads);
    SetWorkerThreads(threads);
    CSoundKnnScorer prototype{SSoundOptions{}};  // everything left to choose
    for (const int32_t features : {SSoundOptions::kAllFeatures, 10, 5}) {
      for (const auto weights : {SSoundOptions::Toggle::Off, SSoundOptions::Toggle::On}) {
        for (const int32_t k : {30, 1, 5, 60}) {
          for (const auto vote : {SSoundOptions::Vote::Squared, SSoundOptions::Vote::Similarity}) {
            for (const int32_t centroid : {75, 0, 50}) {
              SSoundOptions candidate;
              candidate.knnFeatures = features;
              candidate.k = k;
              candidate.vote = vote;
              candidate.knnCentroid = centroid;
              candidate.knnChiWeights = weights;
              SCOPED_TRACE(prototype.Describe(candidate));
              for (size_t f = 0; f < split.folds.size(); ++f) {
                const auto& [training, heldOut] = split.folds[f];
                SScoreTable shared(heldOut.size(), kCategories);
                prototype.ScoreFold(candidate, f, documents, training, heldOut, kTerms, kCategories, shared);
                const auto own = prototype.With(candidate);
                own->Fit(documents, training, kTerms, kCategories);
                SScoreTable alone(heldOut.size(), kCategories);
                own->Score(documents, heldOut, alone);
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
