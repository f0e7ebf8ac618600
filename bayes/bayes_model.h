#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/category.h"
#include "engine/text_output.h"
#include "engine/word_map.h"

class IMessageSink;

// One category in which a word occurred, with the word's count there and its
// smoothed probability. The category's name is a view of the dictionary's
// copy of it (see CWordDictionary::InternCategory), so a record is small.
class CWordOccurrence {
 public:
  CWordOccurrence(std::string_view category, int32_t categoryIndex)
      : m_nCategory(categoryIndex), m_strCategory(category) {}

  float m_fProbability = 0.0f;
  int32_t m_nCount = 1;
  int32_t m_nCategory;  // position of the category in the model's list
  std::string_view m_strCategory;
};

// A dictionary word with its occurrence records in order of first occurrence.
class CWordEntry {
 public:
  explicit CWordEntry(std::string word) : m_strWord(std::move(word)) {}
  virtual ~CWordEntry() = default;

  // Counts one occurrence in the category at `categoryIndex` of the list.
  // `category` is kept as a view: it must outlive the entry (the
  // dictionary's interned names do).
  void AddOccurrence(std::string_view category, int32_t categoryIndex);
  // The probability in a category, 0.0 when the word never occurred there.
  float GetProbability(std::string_view category) const;
  // The sum of the records' counts.
  int32_t TotalCount() const { return m_nTotal; }
  // Asks the processor to fetch the entry and its occurrence records.
  void Prefetch() const {
#if defined(__GNUC__)
    __builtin_prefetch(m_lstOccurrences.data());
#endif
  }
  // Counts one occurrence in the category at `categoryIndex` of the list
  // (named `category`), finding its record through an index once the word
  // has many.
  void CountIn(int32_t categoryIndex, std::string_view category);
  // Adds `count` occurrences in the category at `categoryIndex` (a model
  // read from a file, shards added together); the caller keeps the total
  // within 32 bits.
  void AddCount(int32_t categoryIndex, std::string_view category, int32_t count);

  std::string m_strWord;
  std::vector<CWordOccurrence> m_lstOccurrences;

  // Its scoring factors in the model's flat list: the first and how many
  // (or its dense row, see CBayesModel::kDenseRun).
  uint32_t m_nScoringFirst = 0;
  uint32_t m_nScoringCount = 0;

 private:
  int32_t m_nTotal = 0;
  // Per category position, 1 + its record's position (0: none yet); built
  // once the word occurs in many categories.
  std::vector<int32_t> m_vecRecordOf;
  bool m_bIndexed = false;
};

// The naive Bayes dictionary: 28 buckets by first byte (a..z, digits,
// other), each in insertion order, with a word index beside them.
class CWordDictionary {
 public:
  static constexpr size_t kBuckets = 28;
  static size_t BucketOf(std::string_view word);

  void AddWord(std::string_view word, std::string_view category, int32_t categoryIndex);
  // The dictionary's own copy of a category name, which lives until Clear.
  std::string_view InternCategory(std::string_view name);
  // The entry of a word with its HashWord, created when new.
  CWordEntry* AddOccurrences(std::string_view word, uint64_t hash);
  const CWordEntry* Find(std::string_view word) const { return Find(word, HashWord(word)); }
  void Prefetch(uint64_t hash) const { m_index.Prefetch(hash); }
  const CWordEntry* Find(std::string_view word, uint64_t hash) const;

  // What the word index holds for a word: its entry and its run of scoring
  // factors (see CBayesModel), so that scoring finds the run without
  // visiting the entry.
  struct SIndexed {
    CWordEntry* entry = nullptr;
    uint32_t scoringFirst = 0;
    uint32_t scoringCount = 0;
  };
  const SIndexed* FindIndexed(std::string_view word, uint64_t hash) const { return m_index.Find(word, hash); }
  // Copies the entry's run of scoring factors into the index.
  void IndexScoringRun(const CWordEntry& entry);

  // Makes room in the word index of an empty dictionary for about `words`
  // words, so that it does not grow step by step while a training fills it.
  void ReserveWords(size_t words) {
    if (m_nWords == 0) m_index.Clear(words);
  }
  // Removes every word with fewer than `minimum` occurrences in all.
  void Prune(int32_t minimum);
  void CountDistinctWords(CCategoryList& categories) const;
  void ComputeProbabilities(const CCategoryList& categories);
  // Appends every word with its occurrence records; `drain` is called
  // between words so that a writer can empty `out`.
  void WriteWords(std::string& out, const std::function<void()>& drain = {}) const;
  void Clear();

  template <typename Visit>
  void ForEachEntry(Visit&& visit) const {
    for (const auto& bucket : m_Buckets)
      for (const auto& entry : bucket) visit(*entry);
  }

  int32_t m_nWords = 0;
  std::array<std::vector<std::unique_ptr<CWordEntry>>, kBuckets> m_Buckets;

 private:
  CWordMap<SIndexed> m_index;  // keys are the entries' own words
  std::deque<std::string> m_categoryNames;       // never moved: records view them
  CWordMap<std::string_view> m_categoryNameIndex;  // keys view m_categoryNames
};

// What naive Bayes learns: the categories with their counts and
// probabilities, and the dictionary of training words.
class CBayesModel {
 public:
  CBayesModel() = default;
  virtual ~CBayesModel() = default;
  CBayesModel(const CBayesModel&) = delete;
  CBayesModel& operator=(const CBayesModel&) = delete;

  void AddWord(std::string_view word, std::string_view category);
  // A category as the training pass hands it to the counting thread: its
  // position in the list and its name.
  struct CategoryRef {
    int32_t index;
    std::string_view name;  // the dictionary's interned copy
  };
  void AddCategoryDocument(std::string_view category) { m_Categories.AddDocument(category); }
  void PruneRareWords(int32_t minimum) { m_Dictionary.Prune(minimum); }
  void CountDistinctWords() { m_Dictionary.CountDistinctWords(m_Categories); }
  void ComputeCategoryProbabilities() { m_Categories.ComputeProbabilities(m_Dictionary.m_nWords); }
  void ComputeWordProbabilities();
  void ResetScores();
  void ScoreWord(std::string_view word) { ScoreWord(word, HashWord(word)); }
  void ScoreWord(std::string_view word, uint64_t hash);  // with the word's HashWord
  // A word's run in the flat list of scoring factors, found ahead of its
  // scoring so that its memory can be asked for early.
  struct SScoringRun {
    uint32_t first = 0;
    uint32_t count = 0;
    bool known = false;  // the word is in the dictionary
  };
  SScoringRun FindScoringRun(std::string_view word, uint64_t hash) const;
  void PrefetchScoringRun(const SScoringRun& run) const {
#if defined(__GNUC__)
    if (run.count == kDenseRun) __builtin_prefetch(m_vecDenseRows.data() + run.first);
    else if (run.count != 0) __builtin_prefetch(m_vecScoringFactors.data() + run.first);
#else
    (void)run;
#endif
  }
  // ScoreWord of a word whose run FindScoringRun gave.
  void ScoreWord(std::string_view word, uint64_t hash, const SScoringRun& run);
  std::string Decide();

  // Writes "NauceniPodaciDijagnostikaNB.txt"; a failure is told through `messages`.
  WriteStatus WriteDiagnostics(IMessageSink& messages) const;
  // The diagnostic file's text ("\n" line ends).
  std::string DiagnosticsText() const;
  // Produces that text as the model stands now. The category part (with the
  // running scores) is taken at once; the rest reads only the dictionary,
  // which classification leaves alone, so the producer may run beside a
  // classification pass.
  ReportProducer DiagnosticsProducer() const;
  static constexpr const char* kDiagnosticsFile = "NauceniPodaciDijagnostikaNB.txt";

  // Forgets everything learned, so that a new training starts afresh.
  void ClearLearned();

  // Scores by walking the occurrence records as the dictionary stores them
  // instead of the per-entry factor table; the reference for tests.
  void SetReferenceScoring(bool on) { m_bReferenceScoring = on; }

  int32_t m_nSeconds = 0;
  int32_t m_nMinutes = 0;
  int32_t m_nHours = 0;
  std::string m_strDataset;
  CCategoryList m_Categories;
  CWordDictionary m_Dictionary;

 private:
  bool m_bScoringTableReady = false;  // the factor list below is that of the records
  bool m_bReferenceScoring = false;
  // Per category: the factor of a word never seen in it (its default); a
  // scored word puts its own factors in for its categories and takes them
  // out again, so no per-word row of every category is needed.
  std::vector<float> m_vecDefaults;
  std::vector<float> m_vecFactors;
  // Every word's factors where they differ from the defaults, word after
  // word: the category and its factor (the word's probability there, from
  // the first record of the category). Built after training.
  struct CScoringFactor {
    uint32_t category;
    float factor;
  };
  std::vector<CScoringFactor> m_vecScoringFactors;
  // The rows of the words with factors in at least half the categories:
  // every category's factor, the default where the word has none. Such a
  // word's run has the count kDenseRun and starts at its row.
  static constexpr uint32_t kDenseRun = ~uint32_t{0};
  std::vector<float> m_vecDenseRows;
  // The running scores in one dense array while a document is scored; the
  // records' m_fScore receive them at the decision.
  std::vector<float> m_vecScores;
  bool m_bScoresPending = false;
};
