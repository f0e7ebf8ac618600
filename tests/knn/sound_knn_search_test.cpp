#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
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
  for (const int32_t k : {1, 2, 5, 40, 100}) {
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

// Two fits of the same documents searched in one pass (other weights of
// the words, or other numbers of words) find, bit for bit, what each one's
// own search finds: with ties, an empty document fitted and searched, and
// a word in every document, which the chi-square weights weigh 0 (so a
// document of that word alone is empty under them).
TEST(SoundKnnSearch, OnePassUnderTwoFitsFindsWhatEachFindsAlone) {
  const size_t terms = kTerms + 1;
  const auto everywhere = static_cast<int32_t>(kTerms);
  auto documents = Documents(90);
  documents[3].terms.clear();
  documents[70].terms.clear();
  documents[80].terms = {{everywhere, 2}};
  for (auto& document : documents) {
    if (document.terms.empty() && &document != &documents[80]) continue;
    if (document.terms.back().first != everywhere) document.terms.emplace_back(everywhere, 1);
  }
  // Fitted without document 3 (empty), every fitted document holds the
  // word; fitted with it, the word's chi-square is above 0.
  const std::vector<size_t> scored = {0, 3, 6, 7, 13, 20, 45, 61, 70, 80, 85, 89};
  struct SPair {
    const char* name;
    int32_t featuresA;
    SSoundOptions::Toggle weightsA;
    int32_t featuresB;
    SSoundOptions::Toggle weightsB;
  };
  const SPair pairs[] = {
      {"idf, idf-chi", SSoundOptions::kAllFeatures, SSoundOptions::Toggle::Off, SSoundOptions::kAllFeatures,
       SSoundOptions::Toggle::On},
      {"5 words, 10 words", 5, SSoundOptions::Toggle::On, 10, SSoundOptions::Toggle::On},
      {"10 words idf, every word idf-chi", 10, SSoundOptions::Toggle::Off, SSoundOptions::kAllFeatures,
       SSoundOptions::Toggle::On},
  };
  for (const bool withEmpty : {false, true}) {
    std::vector<size_t> fitted;
    for (size_t d = 0; d < 60; ++d) {
      if (withEmpty || d != 3) fitted.push_back(d);
    }
    for (const auto& pair : pairs) {
      for (const int32_t k : {1, 3, 7, 100}) {
        SCOPED_TRACE(std::string(pair.name) + ", k " + std::to_string(k) + (withEmpty ? ", empty fitted" : ""));
        SSoundOptions options;
        options.k = k;
        options.knnCentroid = 0;
        options.knnFeatures = pair.featuresA;
        options.knnChiWeights = pair.weightsA;
        CSoundKnnScorer a(options);
        a.Fit(documents, fitted, terms, kCategories);
        options.knnFeatures = pair.featuresB;
        options.knnChiWeights = pair.weightsB;
        CSoundKnnScorer b(options);
        b.Fit(documents, fitted, terms, kCategories);
        const auto [nearestA, nearestB] =
            CSoundKnnScorer::NearestUnderBoth(a, b, documents, scored, static_cast<size_t>(k));
        ASSERT_EQ(nearestA.size(), scored.size());
        ASSERT_EQ(nearestB.size(), scored.size());
        for (size_t i = 0; i < scored.size(); ++i) {
          SCOPED_TRACE(scored[i]);
          const auto aloneA = a.Nearest(documents[scored[i]]);
          const auto aloneB = b.Nearest(documents[scored[i]]);
          ASSERT_EQ(nearestA[i].size(), aloneA.size());
          ASSERT_EQ(nearestB[i].size(), aloneB.size());
          for (size_t n = 0; n < aloneA.size(); ++n) {
            EXPECT_EQ(Bits(nearestA[i][n].first), Bits(aloneA[n].first));
            EXPECT_EQ(nearestA[i][n].second, aloneA[n].second);
          }
          for (size_t n = 0; n < aloneB.size(); ++n) {
            EXPECT_EQ(Bits(nearestB[i][n].first), Bits(aloneB[n].first));
            EXPECT_EQ(nearestB[i][n].second, aloneB[n].second);
          }
        }
        // What the fixture is for: the empty documents find nothing.
        EXPECT_TRUE(nearestA[1].empty());
        EXPECT_TRUE(nearestB[8].empty());
      }
    }
  }
  // The word in every fitted document weighs 0 under the chi-square (its
  // document is empty there) and not under the idf.
  SSoundOptions options;
  options.knnCentroid = 0;
  options.knnFeatures = SSoundOptions::kAllFeatures;
  std::vector<size_t> fitted;
  for (size_t d = 0; d < 60; ++d) {
    if (d != 3) fitted.push_back(d);
  }
  options.knnChiWeights = SSoundOptions::Toggle::On;
  CSoundKnnScorer chi(options);
  chi.Fit(documents, fitted, terms, kCategories);
  EXPECT_TRUE(chi.Vector(documents[80]).empty());
  options.knnChiWeights = SSoundOptions::Toggle::Off;
  CSoundKnnScorer idf(options);
  idf.Fit(documents, fitted, terms, kCategories);
  EXPECT_EQ(idf.Vector(documents[80]).size(), 1u);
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
