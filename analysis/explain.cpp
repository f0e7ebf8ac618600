/*
 * Builds explanations of a classification by scoring the text again and recomputing how each word
 * or neighbour contributed. ExplainBayes and ExplainKnn work on the izvorna models. ExplainSound
 * picks the sound Bayes or sound k-NN helper by the scorer's dynamic type. Every path first calls
 * ChooseCategories on the fresh scores, because the category indices looked up afterwards come
 * from out.decided and out.runnerUp. It then fills base and words, or neighbours, and SortWords
 * orders and trims each list.
 */
#include "analysis/explain.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "bayes/bayes_document.h"
#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "engine/corpus.h"
#include "engine/tokenizer.h"
#include "evaluation/faithful_predictions.h"
#include "knn/knn_document.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "sound/sound_classifier.h"

namespace {

// The category explained (the first name of the decision, or the best
// ranked when nothing was decided) and the best other one, or `against`
// (see ExplainBayes).
void ChooseCategories(const SDocumentScores& scores, SExplanation& out, std::string_view against, bool unranked) {
  out.decision = scores.decision;
  const std::vector<std::string> names = CategoryNamesOf(scores.decision);
  // When the decision names nothing and nothing was ranked, decided stays empty, and so does every
  // category index looked up from it later.
  if (!names.empty()) out.decided = names.front();
  else if (!scores.ranked.empty()) out.decided = scores.ranked.front().category;
  for (const auto& ranked : scores.ranked) {
    // decidedScore stays 0 when the decided category is not among the ranked entries.
    if (ranked.category == out.decided) out.decidedScore = ranked.score;
  }
  // `against` replaces the runner-up only when it differs from the decided category and is ranked.
  // With `unranked` (k-NN) it is also taken unranked, at score 0. Otherwise control falls through
  // to the first other ranked entry.
  if (!against.empty() && against != out.decided) {
    for (const auto& ranked : scores.ranked) {
      if (ranked.category == against) {
        out.runnerUp = ranked.category;
        out.runnerUpScore = ranked.score;
        return;
      }
    }
    if (unranked) {
      out.runnerUp = std::string(against);
      out.runnerUpScore = 0.0;
      return;
    }
  }
  // Takes the first ranked entry, in the order the scores list them, that is not the decided
  // category; runnerUp stays empty when there is none.
  for (const auto& ranked : scores.ranked) {
    if (ranked.category != out.decided) {
      out.runnerUp = ranked.category;
      out.runnerUpScore = ranked.score;
      break;
    }
  }
}

// Most telling first: the largest part, equal parts by word.
void SortWords(std::vector<SWordWeight>& words, size_t keep, bool byProduct = false) {
  // byProduct ranks by decidedWeight * runnerUpWeight instead of part. Equal keys go by word, so
  // the order does not depend on input order: parts c=3, b=2, a=2 sort as c, a, b.
  std::stable_sort(words.begin(), words.end(), [byProduct](const SWordWeight& a, const SWordWeight& b) {
    const double x = byProduct ? a.decidedWeight * a.runnerUpWeight : a.part;
    const double y = byProduct ? b.decidedWeight * b.runnerUpWeight : b.part;
    return x != y ? x > y : a.word < b.word;
  });
  // keep 0 keeps every word.
  if (keep > 0 && words.size() > keep) words.resize(keep);
}

}  // namespace

SExplanation ExplainBayes(CBayesModel& model, const CWordFilter& filter, std::string_view text, size_t wordsPerPart,
                          std::string_view against) {
  SExplanation out;
  ChooseCategories(ScoreBayesDocument(model, filter, text), out, against, false);
  // The known words of the document with their numbers of occurrences.
  std::map<std::string, int32_t> counts;
  std::string scratch;
  CLineReader reader(text);
  while (const auto line = reader.Next()) {
    ForEachAcceptedHashedWord(*line, tokenizer::LineRule::Test, filter, scratch, [&](std::string_view word, uint64_t hash) {
      if (model.m_Dictionary.Find(word, hash) != nullptr) ++counts[std::string(word)];
    });
  }
  const auto& categories = model.m_Categories;
  const int32_t d = categories.IndexOf(out.decided);
  const int32_t r = categories.IndexOf(out.runnerUp);
  // Without a decided model category, only the chosen categories and scores are returned.
  if (d < 0) return out;
  const CCategoryRecord& decided = categories.m_lstCategories[static_cast<size_t>(d)];
  const CCategoryRecord* runnerUp = r >= 0 ? &categories.m_lstCategories[static_cast<size_t>(r)] : nullptr;
  // The factor a scored word multiplies a category's score by.
  const auto factor = [](const CWordEntry& entry, const CCategoryRecord& record) {
    float p = entry.GetProbability(record.m_strName);
    if (p == 0.0f) p = record.m_fDefault;
    return static_cast<double>(p) * 1000.0;
  };
  // Without a runner-up, base is ln(prior decided) alone.
  out.base = runnerUp != nullptr ? std::log(static_cast<double>(decided.m_fPrior)) -
                                       std::log(static_cast<double>(runnerUp->m_fPrior))
                                 : std::log(static_cast<double>(decided.m_fPrior));
  out.sumOfParts = out.base;
  for (const auto& [word, count] : counts) {
    // counts holds only words the dictionary found, so the entry is used without a null check.
    const CWordEntry* entry = model.m_Dictionary.Find(word);
    SWordWeight weight;
    weight.word = word;
    weight.count = count;
    weight.decidedWeight = factor(*entry, decided);
    // Without a runner-up the weight is 1.0, whose log is 0. Example with a runner-up: count 2,
    // factors 4 and 2 give part 2 * ln 2 ≈ 1.386.
    weight.runnerUpWeight = runnerUp != nullptr ? factor(*entry, *runnerUp) : 1.0;
    weight.part = count * (std::log(weight.decidedWeight) - std::log(weight.runnerUpWeight));
    out.sumOfParts += weight.part;
    out.words.push_back(std::move(weight));
  }
  SortWords(out.words, wordsPerPart);
  return out;
}

SExplanation ExplainKnn(CKnnModel& model, const CWordFilter& filter, std::string_view text, int32_t k, int32_t minimum,
                        size_t wordsPerPart, std::string_view against) {
  SExplanation out;
  out.knn = true;
  ChooseCategories(ScoreKnnDocument(model, filter, text, k, minimum), out, against, true);
  CDocumentVector test;
  FillDocumentVector(model, filter, text, test);
  // The test vector is weighted against the model's term index and vector count, then sorted, so
  // the merge below can walk it and a training vector's terms in CompareWords order.
  test.ComputeWeights(model.m_TermIndex, static_cast<int32_t>(model.m_lstVectors.size()), minimum);
  test.SortTerms();
  // The slots as the search fills them (see InsertIntoSlots): ascending
  // distance, an equal one behind the earlier, a slot holding exactly 0.0
  // empty; here with the vectors' positions.
  struct SSlot {
    float distance = 0.0f;
    size_t vector = 0;
    bool filled = false;
  };
  // A negative k gives no slots.
  std::vector<SSlot> slots(static_cast<size_t>(std::max(k, 0)));
  const auto& vectors = model.m_lstVectors;
  // Each vector is placed as the search places it. The walk takes the first slot holding 0.0 as
  // empty and stops at the first slot not ≤ the new distance, so an equal distance goes behind.
  // Then the rest shift down and the last falls off. Example: slots [1.0, 3.0, 0.0] with new 2.0
  // stop at 3.0, and the swaps give [1.0, 2.0, 3.0].
  for (size_t v = 0; v < vectors.size(); ++v) {
    const float distance = CDocumentVector::Distance(*vectors[v], test);
    auto slot = slots.begin();
    bool placed = false;
    for (; slot != slots.end(); ++slot) {
      if (slot->distance == 0.0f) {
        *slot = {distance, v, true};
        placed = true;
        break;
      }
      if (!(slot->distance <= distance)) break;
    }
    // The vector is done when it filled an empty slot or was not nearer than any slot.
    if (placed || slot == slots.end()) continue;
    SSlot carried{distance, v, true};
    for (; slot != slots.end(); ++slot) std::swap(*slot, carried);
  }
  // Slots never filled (fewer vectors than k) are skipped.
  for (const SSlot& slot : slots) {
    if (!slot.filled) continue;
    const CDocumentVector& vector = *vectors[slot.vector];
    SNeighbour neighbour;
    neighbour.number = vector.m_nDocument;
    neighbour.slotCategory = vector.m_strCategory;
    neighbour.closeness = slot.distance;
    // Each izvorna neighbour gives one whole vote to its slot's category.
    neighbour.vote = 1.0;
    // The copies of one document (one per category) stand side by side.
    size_t first = slot.vector;
    while (first > 0 && vectors[first - 1]->m_nDocument == vector.m_nDocument) --first;
    // Walks forward from the first copy and gathers the category of each adjacent vector with the
    // same document number.
    for (size_t v = first; v < vectors.size() && vectors[v]->m_nDocument == vector.m_nDocument; ++v) {
      neighbour.categories.push_back(vectors[v]->m_strCategory);
    }
    // Every word of either vector: its part of the distance squared.
    const auto& a = test.m_lstTerms;
    const auto& b = vector.m_lstTerms;
    size_t i = 0, j = 0;
    // Every word adds its squared difference to sumOfParts, but only words with non-zero weight on
    // both sides are listed. count comes from the test side and is 0 for words only in the
    // neighbour.
    const auto add = [&](const std::string& word, int32_t count, float here, float there) {
      const double difference = static_cast<double>(here) - static_cast<double>(there);
      neighbour.sumOfParts += difference * difference;
      if (here != 0.0f && there != 0.0f) neighbour.words.push_back({word, static_cast<double>(count), here, there, difference * difference});
    };
    while (i < a.size() || j < b.size()) {
      // An exhausted side makes the other side's words come alone; otherwise CompareWords decides
      // which list advances.
      const int32_t order = i == a.size()   ? 1
                            : j == b.size() ? -1
                                            : CompareWords(a[i].m_strWord, b[j].m_strWord);
      if (order < 0) {
        add(a[i].m_strWord, a[i].m_nCount, a[i].m_fWeight, 0.0f);
        ++i;
      } else if (order > 0) {
        add(b[j].m_strWord, 0, 0.0f, b[j].m_fWeight);
        ++j;
      } else {
        add(a[i].m_strWord, a[i].m_nCount, a[i].m_fWeight, b[j].m_fWeight);
        ++i;
        ++j;
      }
    }
    // Shared words are ranked by the product of their two weights, not by their part.
    SortWords(neighbour.words, wordsPerPart, true);
    out.neighbours.push_back(std::move(neighbour));
  }
  return out;
}

namespace {

void ExplainSoundBayes(const CSoundClassifier& classifier, const CSoundBayesScorer& scorer, const STermDocument& document,
                       size_t wordsPerPart, SExplanation& out) {
  const CTermVocabulary& vocabulary = classifier.Vocabulary();
  const int32_t d = vocabulary.CategoryOf(out.decided);
  const int32_t r = vocabulary.CategoryOf(out.runnerUp);
  // An unknown decided category leaves only the chosen categories.
  if (d < 0) return;
  const auto dc = static_cast<size_t>(d);
  // Standardised scores: every difference of log scores shrinks alike.
  const double factor = scorer.ScoreFactor(document);
  // Without a runner-up, base is the decided bias alone, times the factor.
  out.base = factor * (scorer.Bias(dc) - (r >= 0 ? static_cast<double>(scorer.Bias(static_cast<size_t>(r))) : 0.0));
  out.sumOfParts = out.base;
  for (const auto& [term, weight] : scorer.Weights(document)) {
    SWordWeight word;
    word.word = vocabulary.Word(term);
    // count holds the weight the scorer used: a count or a tf-idf value.
    word.count = weight;
    word.decidedWeight = scorer.Weight(static_cast<size_t>(term), dc);
    // Without a runner-up its weight is 0, so part is the decided weight alone.
    word.runnerUpWeight = r >= 0 ? scorer.Weight(static_cast<size_t>(term), static_cast<size_t>(r)) : 0.0;
    word.part = factor * static_cast<double>(weight) * (word.decidedWeight - word.runnerUpWeight);
    out.sumOfParts += word.part;
    out.words.push_back(std::move(word));
  }
  SortWords(out.words, wordsPerPart);
}

void ExplainSoundKnn(const CSoundClassifier& classifier, const CSoundKnnScorer& scorer, const STermDocument& document,
                     size_t wordsPerPart, SExplanation& out) {
  out.knn = true;
  const CTermVocabulary& vocabulary = classifier.Vocabulary();
  const auto neighbours = scorer.Nearest(document);
  // Each neighbour votes with its similarity (or its square), summed in a
  // float as scoring sums them.
  const bool squared = scorer.VotesSquared();
  const auto voteOf = [squared](float similarity) { return squared ? similarity * similarity : similarity; };
  // Votes are summed as float, as scoring sums them, so the shares below divide by the same total.
  float votes = 0.0f;
  size_t voting = 0;
  // Only the leading neighbours vote, up to the first whose vote is not positive (or is NaN).
  for (const auto& [similarity, fitted] : neighbours) {
    const float similarity2 = voteOf(similarity);
    if (!(similarity2 > 0.0f)) break;
    votes += similarity2;
    ++voting;
  }
  out.centroidWeight = scorer.CentroidWeight();
  // The centroid similarity is filled only when centroids weigh in and the decided name is a known
  // category.
  if (out.centroidWeight > 0.0) {
    const auto& names = vocabulary.Categories();
    const auto decided = std::find(names.begin(), names.end(), out.decided);
    if (decided != names.end()) {
      out.centroidSimilarity = scorer.CentroidSimilarity(document, static_cast<int32_t>(decided - names.begin()));
    }
  }
  const auto query = scorer.Vector(document);
  for (size_t n = 0; n < voting; ++n) {
    const auto [similarity, fitted] = neighbours[n];
    SNeighbour neighbour;
    const auto& numbers = classifier.FittedNumbers();
    // An out-of-range fitted index gives document number 0.
    neighbour.number = static_cast<size_t>(fitted) < numbers.size() ? numbers[static_cast<size_t>(fitted)] : 0;
    for (const int32_t c : scorer.Labels(fitted)) neighbour.categories.push_back(vocabulary.Categories()[static_cast<size_t>(c)]);
    neighbour.closeness = similarity;
    // The vote is this neighbour's share of the summed votes. Example, squared: similarities 0.8
    // and 0.6 give votes 0.64 and 0.36, sum 1.0, shares 0.64 and 0.36. voting > 0 here, so votes
    // is positive.
    neighbour.vote = static_cast<double>(voteOf(similarity)) / static_cast<double>(votes);
    const auto other = scorer.FittedVector(fitted);
    size_t i = 0, j = 0;
    // Merges the two term-sorted vectors. Only terms present in both add their weight product to
    // the similarity.
    while (i < query.size() && j < other.size()) {
      if (query[i].first < other[j].first) {
        ++i;
      } else if (query[i].first > other[j].first) {
        ++j;
      } else {
        const double part = static_cast<double>(query[i].second) * static_cast<double>(other[j].second);
        neighbour.sumOfParts += part;
        const auto& terms = document.terms;
        // The term's count is found by binary search in the document's sorted terms; it is 0.0
        // when absent.
        const auto count = std::lower_bound(terms.begin(), terms.end(), std::make_pair(query[i].first, 0));
        neighbour.words.push_back({vocabulary.Word(query[i].first),
                                   count != terms.end() && count->first == query[i].first ? count->second : 0.0,
                                   query[i].second, other[j].second, part});
        ++i;
        ++j;
      }
    }
    SortWords(neighbour.words, wordsPerPart);
    out.neighbours.push_back(std::move(neighbour));
  }
}

}  // namespace

SExplanation ExplainSound(const CSoundClassifier& classifier, const CWordFilter& filter, std::string_view text,
                          size_t wordsPerPart, std::string_view against) {
  SExplanation out;
  out.sound = true;
  out.wordRule = classifier.Chosen().words;
  const ISoundScorer* scorer = classifier.Scorer();
  // Without a scorer (untrained), only the sound flag and word rule are set.
  if (scorer == nullptr) return out;
  // Only k-NN may take an unranked `against`, at score 0.
  const bool nearestNeighbours = dynamic_cast<const CSoundKnnScorer*>(scorer) != nullptr;
  ChooseCategories(classifier.ScoreText(filter, text), out, against, nearestNeighbours);
  // The document is rebuilt with the classifier's chosen word rule and word-pair setting.
  const STermDocument document = TextDocument(text, filter.WithWords(out.wordRule), classifier.Vocabulary(),
                                                classifier.Chosen().wordPairs == SSoundOptions::Toggle::On);
  // A scorer of neither type leaves only the chosen categories and scores.
  if (const auto* bayes = dynamic_cast<const CSoundBayesScorer*>(scorer)) {
    ExplainSoundBayes(classifier, *bayes, document, wordsPerPart, out);
  } else if (const auto* knn = dynamic_cast<const CSoundKnnScorer*>(scorer)) {
    ExplainSoundKnn(classifier, *knn, document, wordsPerPart, out);
  }
  return out;
}
