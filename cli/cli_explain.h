#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// One document's output (UTF-8, ending in "\n"): its name, the decided
// category string and the best `top` of the ranked (category, score) pairs
// (names in code page 1250; k-NN's faithful votes as whole numbers), with
// the explanation when one is given.
std::string ClassifiedDocumentOutput(const SClassifyOutput& output, const std::string& name,
                                     const std::string& decision,
                                     const std::vector<std::pair<std::string, double>>& ranked, size_t top, bool votes,
                                     const SExplanation* explanation);
