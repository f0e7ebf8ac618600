#pragma once

#include <string>
#include <vector>

// How a trained model judges one document given as text: the category
// string it decides, as the classification pass would, and every category
// with its score, best first (ties in the model's category order).
struct SCategoryScore {
  std::string category;  // code page 1250
  double score = 0.0;
};

struct SDocumentScores {
  std::string decision;  // code page 1250; empty when undecided
  std::vector<SCategoryScore> ranked;
};
