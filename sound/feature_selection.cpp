#include "sound/feature_selection.h"

#include <algorithm>
#include <numeric>

std::vector<double> ChiSquareOfTerms(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                                     size_t terms, size_t categories) {
  // Documents per category and per term, and for each term the categories
  // of the documents holding it (bucketed by term: counts, then a fill).
  std::vector<double> perCategory(categories, 0.0);
  std::vector<double> perTerm(terms, 0.0);
  std::vector<size_t> offsets(terms + 1, 0);
  const auto known = [](const STermDocument& document) {
    size_t count = 0;
    for (const int32_t c : document.categories) count += c >= 0 ? 1 : 0;
    return count;
  };
  for (const size_t p : positions) {
    const STermDocument& document = documents[p];
    const size_t labels = known(document);
    for (const int32_t c : document.categories) {
      if (c >= 0) perCategory[static_cast<size_t>(c)] += 1.0;
    }
    for (const auto& entry : document.terms) {
      perTerm[static_cast<size_t>(entry.first)] += 1.0;
      offsets[static_cast<size_t>(entry.first) + 1] += labels;
    }
  }
  for (size_t t = 0; t < terms; ++t) offsets[t + 1] += offsets[t];
  std::vector<int32_t> labelsOfTerm(offsets[terms]);
  std::vector<size_t> fill(offsets.begin(), offsets.end() - 1);
  for (const size_t p : positions) {
    const STermDocument& document = documents[p];
    for (const auto& entry : document.terms) {
      for (const int32_t c : document.categories) {
        if (c >= 0) labelsOfTerm[fill[static_cast<size_t>(entry.first)]++] = c;
      }
    }
  }

  const auto n = static_cast<double>(positions.size());
  std::vector<double> together(categories, 0.0);
  std::vector<double> scores(terms, 0.0);
  for (size_t t = 0; t < terms; ++t) {
    if (perTerm[t] == 0.0) continue;
    std::fill(together.begin(), together.end(), 0.0);
    for (size_t i = offsets[t]; i < offsets[t + 1]; ++i) together[static_cast<size_t>(labelsOfTerm[i])] += 1.0;
    double best = 0.0;
    for (size_t c = 0; c < categories; ++c) {
      const double a = together[c];            // term and category
      const double b = perTerm[t] - a;          // term without the category
      const double cc = perCategory[c] - a;     // category without the term
      const double d = n - a - b - cc;          // neither
      const double margins = (a + cc) * (b + d) * (a + b) * (cc + d);
      if (margins > 0.0) best = std::max(best, n * (a * d - cc * b) * (a * d - cc * b) / margins);
    }
    scores[t] = best;
  }
  return scores;
}

std::vector<bool> BestTerms(const std::vector<double>& scores, size_t count) {
  std::vector<bool> keep(scores.size(), true);
  if (count >= scores.size()) return keep;
  std::vector<size_t> order(scores.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const auto higher = [&scores](size_t x, size_t y) { return scores[x] != scores[y] ? scores[x] > scores[y] : x < y; };
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(), higher);
  for (size_t r = count; r < order.size(); ++r) keep[order[r]] = false;
  return keep;
}
