#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/word_rule.h"

class CBayesModel;
class CKnnModel;
class CSoundClassifier;
class CWordFilter;

// Why a classifier decided one document as it did. Names and words are code
// page 1250 bytes.
//
// Naive Bayes compares the decided category with the runner-up (the best
// other category): every known word of the document with its weight in each
// and its part in the difference, most telling first.
//  - izvorna inačica: the score is the prior times one float factor
//    (probability times 1000) per occurrence of a known word. `decidedWeight`
//    and `runnerUpWeight` are the word's factors, `part` is
//    count * ln(factor in decided / factor in runner-up); `base` is
//    ln(prior decided / prior runner-up). base + the parts = the log of the
//    ratio of the two scores (while neither product left the float range).
//  - poboljšana inačica: the log score is the bias plus each word's weight
//    (its count, or its tf-idf value) times its log weight in the category.
//    `decidedWeight` and `runnerUpWeight` are the log weights, `part` is
//    weight * (their difference), `base` the difference of the biases; base +
//    the parts = the difference of the log scores (for the multinomial model
//    the log of the ratio of its posteriors, else the difference of the scores).
//    With standardised scores `base` and every `part` are divided by the
//    standard deviation of the document's log scores, so that they still add
//    up to the difference of the scores.
//
// k-NN lists the nearest training documents with what they share with the
// document; the parts of one neighbour add up to its closeness:
//  - izvorna inačica: Euclidean distance of the weighted vectors; a word's
//    part is (weight here - weight there) squared over every word of either
//    (the listed shared words give each their part), the parts sum to the
//    distance squared; each neighbour gives one vote to its category slot,
//    and the decided category's score is its number of votes.
//  - poboljšana inačica: cosine similarity; a shared word's part is the
//    product of its two weights, the parts sum to the similarity; each
//    neighbour votes with its similarity squared, the score of a category is
//    its share of the votes (`vote`), so the votes of its neighbours sum to it.
struct SWordWeight {
  std::string word;
  double count = 0.0;  // occurrences (poboljšana inačica with tf-idf: the weight scored)
  double decidedWeight = 0.0;
  double runnerUpWeight = 0.0;
  double part = 0.0;
};

struct SNeighbour {
  int32_t number = 0;                   // the training document's number
  std::vector<std::string> categories;  // its categories
  std::string slotCategory;             // izvorna inačica: the category its slot votes for
  double closeness = 0.0;               // distance (izvorna) or similarity (poboljšana)
  double vote = 0.0;                    // what it adds to each of its categories' scores
  double sumOfParts = 0.0;              // distance squared (izvorna) or similarity (poboljšana)
  std::vector<SWordWeight> words;       // shared words, most telling first (part: see above)
};

struct SExplanation {
  bool knn = false;
  bool sound = false;
  EWordRule wordRule = EWordRule::Faithful;  // which bytes made the words
  std::string decision;  // the category string decided (as the classifier gives it)
  std::string decided;   // the category explained: the best of the decision
  std::string runnerUp;  // the best other category (empty when there is none)
  double decidedScore = 0.0;
  double runnerUpScore = 0.0;
  // Naive Bayes.
  double base = 0.0;
  double sumOfParts = 0.0;  // base plus every word's part
  std::vector<SWordWeight> words;  // every known word, most telling first
  // k-NN.
  std::vector<SNeighbour> neighbours;  // nearest first
  // Sound k-NN with category centroids: the decided score is (1 - weight)
  // times the neighbours' shares plus weight times this cosine of the
  // document and the decided category's centroid (weight 0: none).
  double centroidWeight = 0.0;
  double centroidSimilarity = 0.0;
};

// Each explains a document's text (code page 1250, lines ending in LF or CR
// LF) against a trained model as the classification of that text decides
// it, with at most `wordsPerPart` words per list (0: every word). With
// `against` (e.g. a document's true category) that category takes the
// runner-up's place, when it is not the one decided and the model ranked
// it (k-NN: also when no neighbour voted for it, at score 0).
SExplanation ExplainBayes(CBayesModel& model, const CWordFilter& filter, std::string_view text, size_t wordsPerPart,
                          std::string_view against = {});
SExplanation ExplainKnn(CKnnModel& model, const CWordFilter& filter, std::string_view text, int32_t k, int32_t minimum,
                        size_t wordsPerPart, std::string_view against = {});
// The sound classifier's scorer (naive Bayes or k-NN); an untrained one
// gives an empty explanation.
SExplanation ExplainSound(const CSoundClassifier& classifier, const CWordFilter& filter, std::string_view text,
                          size_t wordsPerPart, std::string_view against = {});

// The explanation for the batch runner: indented text lines ("\n" ends),
// and one JSON object (UTF-8, no line end); docs/reports.md describes both.
std::string ExplanationText(const SExplanation& explanation);
std::string ExplanationJson(const SExplanation& explanation);
