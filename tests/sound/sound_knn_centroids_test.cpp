#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "knn/sound_knn.h"

namespace {

STermDocument Document(int32_t category, std::vector<std::pair<int32_t, int32_t>> terms) {
  STermDocument d;
  d.categories = {category};
  d.terms = std::move(terms);
  return d;
}

// A category whose documents share no word tells nothing of its spread:
// its centroid cosines keep a scale of 1 whatever the rounding of its
// documents' unit vectors (with several equal words a component is not
// exact in float, and the squared length of the centroid comes out a hair
// above or below the number of documents: above for 6, 9 and 11 words).
TEST(SoundKnnCentroids, CategoryWhoseDocumentsShareNoWordKeepsItsCosines) {
  for (const int32_t words : {1, 3, 6, 9, 11}) {
    SCOPED_TRACE(words);
    // Category 0: two documents of `words` words each, none in common.
    // Category 1: three alike documents, so that the overall closeness is above 0.
    std::vector<STermDocument> documents;
    for (int32_t d = 0; d < 2; ++d) {
      std::vector<std::pair<int32_t, int32_t>> terms;
      for (int32_t w = 0; w < words; ++w) terms.emplace_back(d * words + w, 1);
      documents.push_back(Document(0, terms));
    }
    const int32_t alike = 2 * words;
    documents.push_back(Document(1, {{alike, 1}, {alike + 1, 1}}));
    documents.push_back(Document(1, {{alike, 1}, {alike + 1, 1}}));
    documents.push_back(Document(1, {{alike, 1}, {alike + 1, 2}}));
    documents.push_back(Document(1, {{0, 1}, {words, 1}, {alike, 1}}));  // scored
    const std::vector<size_t> fitted{0, 1, 2, 3, 4};
    const auto terms = static_cast<size_t>(alike + 2);

    SSoundOptions options;
    options.k = 1;
    options.knnMinOccurrences = 1;
    options.knnChiWeights = SSoundOptions::Toggle::Off;
    options.knnCentroid = 100;
    options.knnCentroidScale = SSoundOptions::Toggle::Off;
    CSoundKnnScorer plain(options);
    plain.Fit(documents, fitted, terms, 2);
    options.knnCentroidScale = SSoundOptions::Toggle::On;
    CSoundKnnScorer scaled(options);
    scaled.Fit(documents, fitted, terms, 2);

    const float cosine = plain.CentroidSimilarity(documents[5], 0);
    ASSERT_GT(cosine, 0.0f);
    EXPECT_EQ(scaled.CentroidSimilarity(documents[5], 0), cosine);
  }
}

}  // namespace
