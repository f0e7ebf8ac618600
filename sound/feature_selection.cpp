#include "sound/feature_selection.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

std::vector<double> ChiSquareOfTerms(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                                     size_t terms, size_t categories) {
  // Documents per category, per term, and per (term, category) pair; the
  // pairs as term * categories + category, sorted and counted in runs.
  std::vector<double> perCategory(categories, 0.0);
  std::vector<double> perTerm(terms, 0.0);
  std::vector<uint64_t> pairs;
  for (const size_t p : positions) {
    const STermDocument& document = documents[p];
    for (const int32_t c : document.categories) {
      if (c >= 0) perCategory[static_cast<size_t>(c)] += 1.0;
    }
    for (const auto& entry : document.terms) {
      const auto t = static_cast<uint64_t>(entry.first);
      perTerm[t] += 1.0;
      for (const int32_t c : document.categories) {
        if (c >= 0) pairs.push_back(t * categories + static_cast<uint64_t>(c));
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());

  const auto n = static_cast<double>(positions.size());
  std::vector<double> together(categories, 0.0);
  std::vector<double> scores(terms, 0.0);
  size_t next = 0;
  for (size_t t = 0; t < terms; ++t) {
    if (perTerm[t] == 0.0) continue;
    std::fill(together.begin(), together.end(), 0.0);
    const uint64_t end = (static_cast<uint64_t>(t) + 1) * categories;
    for (; next < pairs.size() && pairs[next] < end; ++next) together[pairs[next] % categories] += 1.0;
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
