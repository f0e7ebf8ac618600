#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document_scores.h"

struct SExplanation;

// How "sortilo-cli classify" writes each document: the tab-separated line
// or a JSON object per line, and how many words (and neighbours' words) an
// explanation lists (0: none asked for).
struct SClassifyOutput {
  bool json = false;
  size_t explain = 0;
};

// Applies "--format" or "--explain" (true when `name` is one of them); a
// bad value leaves a Croatian message in `error`.
bool ApplyClassifyOutputOption(std::string_view name, std::string_view value, SClassifyOutput& output,
                               std::optional<std::string>& error);

// What a ranked score is: the sound variants' own score, the faithful
// k-NN's votes (whole numbers), or the faithful naive Bayes product, given
// by its decimal logarithm (SCategoryScore::log10Product).
enum class EScoreKind { Plain, Votes, Product };

// A score as the output prints it: Plain as %.6g, Votes whole, Product as
// %.6g would print the product if a double could hold it ("0" for 0,
// "1.23457e+4567" beyond a double's range); each a JSON number too.
std::string FormatScore(const SCategoryScore& score, EScoreKind kind);

// One document's output (UTF-8, ending in "\n"): its name, the decided
// category string and the best `top` of the ranked scores (names in code
// page 1250), with the explanation when one is given.
std::string ClassifiedDocumentOutput(const SClassifyOutput& output, const std::string& name,
                                     const std::string& decision, const std::vector<SCategoryScore>& ranked,
                                     size_t top, EScoreKind kind, const SExplanation* explanation);
