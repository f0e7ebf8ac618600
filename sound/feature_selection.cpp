#include "sound/feature_selection.h"

#include <algorithm>
#include <numeric>

#include "parallel/worker_pool.h"

namespace {

// Two doubles added, multiplied and divided lane by lane.
typedef double Pair __attribute__((vector_size(16)));

// The chi-square scores of terms [firstTerm, lastTerm): each term's
// statistic against every category, the largest kept.
void ChiSquareRange(size_t firstTerm, size_t lastTerm, size_t categories, double n, const double* perCategory,
                    const double* perTerm, const size_t* offsets, const int32_t* labelsOfTerm, double* scores) {
  std::vector<double> together(categories, 0.0);
  std::vector<double> values(categories, 0.0);
  for (size_t t = firstTerm; t < lastTerm; ++t) {
    if (perTerm[t] == 0.0) continue;
    std::fill(together.begin(), together.end(), 0.0);
    for (size_t i = offsets[t]; i < offsets[t + 1]; ++i) together[static_cast<size_t>(labelsOfTerm[i])] += 1.0;
    // Every category's statistic first, two at a time (each lane computed
    // as the single one below), then the largest.
    const double present = perTerm[t];
    size_t c = 0;
    for (; c + 2 <= categories; c += 2) {
      const Pair a = {together[c], together[c + 1]};
      const Pair b = present - a;
      const Pair cc = Pair{perCategory[c], perCategory[c + 1]} - a;
      const Pair d = n - a - b - cc;
      const Pair margins = (a + cc) * (b + d) * (a + b) * (cc + d);
      const auto positive = margins > 0.0;
      const Pair one = {1.0, 1.0}, zero = {0.0, 0.0};
      const Pair statistic = n * (a * d - cc * b) * (a * d - cc * b) / (positive ? margins : one);
      const Pair value = positive ? statistic : zero;
      values[c] = value[0];
      values[c + 1] = value[1];
    }
    for (; c < categories; ++c) {
      const double a = together[c];            // term and category
      const double b = present - a;             // term without the category
      const double cc = perCategory[c] - a;     // category without the term
      const double d = n - a - b - cc;          // neither
      const double margins = (a + cc) * (b + d) * (a + b) * (cc + d);
      const double statistic = n * (a * d - cc * b) * (a * d - cc * b) / (margins > 0.0 ? margins : 1.0);
      values[c] = margins > 0.0 ? statistic : 0.0;
    }
    double best = 0.0;
    for (const double value : values) best = std::max(best, value);
    scores[t] = best;
  }
}

}  // namespace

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
  std::vector<double> scores(terms, 0.0);
  // Each term's statistic stands alone: ranges of terms on the worker threads.
  ParallelRanges(terms, true, [&](size_t firstTerm, size_t lastTerm) {
    ChiSquareRange(firstTerm, lastTerm, categories, n, perCategory.data(), perTerm.data(), offsets.data(),
                   labelsOfTerm.data(), scores.data());
  });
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
