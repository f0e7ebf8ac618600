#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a trained model judges one document given as text: the category
// string it decides, as the classification pass would, and every category
// with its score, best first (ties in the model's category order).
struct SCategoryScore {
  std::string category;  // code page 1250
  double score = 0.0;
  // Naive Bayes: the decimal logarithm of the product the score rounds,
  // computed in double precision from the same factors (-inf when a factor
  // is 0), so that it neither overflows nor underflows as the float does.
  double log10Product = 0.0;
};

struct SDocumentScores {
  std::string decision;  // code page 1250; empty when undecided
  std::vector<SCategoryScore> ranked;
  int32_t acceptedWords = 0;  // words of the text that passed the word rules
  int32_t knownWords = 0;     // of those, words the model learned (each occurrence)
};
