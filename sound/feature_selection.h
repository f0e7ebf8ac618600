#pragma once

#include <cstddef>
#include <vector>

#include "sound/term_corpus.h"

// How strongly each term's presence goes with some category among the
// documents at `positions`: the largest over the categories of the
// chi-square statistic of the 2x2 table (term present or not, category
// carried or not) of document counts, N (AD - CB)^2 / ((A+C)(B+D)(A+B)(C+D)),
// 0 where a margin is empty. Unknown categories (-1) count as none.
std::vector<double> ChiSquareOfTerms(const std::vector<STermDocument>& documents, const std::vector<size_t>& positions,
                                     size_t terms, size_t categories);

// The `count` terms with the highest scores (of equal scores the lower term
// first) marked true; every term when `count` is at least their number.
std::vector<bool> BestTerms(const std::vector<double>& scores, size_t count);
