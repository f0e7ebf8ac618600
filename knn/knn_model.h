#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/category.h"
#include "engine/text_output.h"
#include "engine/word_map.h"
#include "knn/balanced_tree.h"

class IMessageSink;
class CKnnSearchIndex;
struct CKnnSearchScratch;

// One word with a count and a weight: an entry of the term index, where the
// count is the word's number of occurrences in the whole training corpus. A
// document vector's segments (SSegment, below) read the same way, the count
// being the occurrences in that document and the weight the word's weight.
class CTermEntry {
 public:
  CTermEntry() = default;
  CTermEntry(std::string word, int32_t count) : m_nCount(count), m_strWord(std::move(word)) {}
  virtual ~CTermEntry() = default;
  CTermEntry(const CTermEntry&) = default;
  CTermEntry& operator=(const CTermEntry&) = default;
  CTermEntry(CTermEntry&&) = default;
  CTermEntry& operator=(CTermEntry&&) = default;

  // Byte order of the words, bytes unsigned, a prefix first: -1, 0 or +1.
  virtual int32_t Compare(const CTermEntry& other) const;

  float m_fWeight = 0.0f;
  int32_t m_nCount = 0;
  std::string m_strWord;
};

// -1, 0 or +1 as the two words compare in unsigned byte order.
int32_t CompareWords(std::string_view a, std::string_view b);

// Every word of the training corpus with its total number of occurrences,
// in 28 buckets by first byte, each bucket in insertion order. A word map
// beside the buckets spares the linear bucket walk; words are unique, so the
// map finds the one entry a walk would. Each word also has an id, its place
// in the order of first appearance, which the document vectors store in
// place of the word.
class CTermIndex {
 public:
  static constexpr size_t kBuckets = 28;

  CTermIndex() = default;
  virtual ~CTermIndex() = default;
  CTermIndex(const CTermIndex&) = delete;
  CTermIndex& operator=(const CTermIndex&) = delete;

  // 'a'..'z' give 27..2, digits 1, any other first byte and the empty word 0.
  static size_t BucketOf(std::string_view word);

  // Counts one occurrence; a new word is appended to its bucket. Gives the
  // word's entry.
  CTermEntry& Add(std::string_view word) { return Add(word, HashWord(word)); }
  const CTermEntry* Find(std::string_view word) const { return Find(word, HashWord(word)); }
  // The same with the word's HashWord already known.
  CTermEntry& Add(std::string_view word, uint64_t hash) { return *m_byId[AddId(word, hash)]; }
  const CTermEntry* Find(std::string_view word, uint64_t hash) const;
  // Add and Find by id.
  uint32_t AddId(std::string_view word, uint64_t hash) {
    const uint32_t id = IdOf(word, hash);
    ++m_byId[id]->m_nCount;
    return id;
  }
  // The word's id; a new word is added without occurrences (AddOccurrences
  // counts them).
  uint32_t IdOf(std::string_view word, uint64_t hash);
  void AddOccurrences(uint32_t id, int32_t occurrences) { m_byId[id]->m_nCount += occurrences; }
  const uint32_t* FindId(std::string_view word, uint64_t hash) const { return m_index.Find(word, hash); }
  const uint32_t* FindId(std::string_view word) const { return m_index.Find(word); }
  const CTermEntry& Entry(uint32_t id) const { return *m_byId[id]; }
  // Asks the processor to fetch where a lookup of this hash starts.
  void Prefetch(uint64_t hash) const { m_index.Prefetch(hash); }
  size_t Size() const { return m_byId.size(); }

  // Makes this index a copy of `other` with the same ids and bucket orders.
  void CopyFrom(const CTermIndex& other);

  // Ranks every word in byte order, so that words can be compared by their
  // ranks until the next new word.
  void UpdateOrder();
  // True while every word has its rank.
  bool OrderCurrent() const { return m_rank.size() == m_byId.size(); }
  uint32_t Rank(uint32_t id) const { return m_rank[id]; }

  int32_t m_nWords = 0;
  std::array<std::vector<std::unique_ptr<CTermEntry>>, kBuckets> m_Buckets;

 private:
  CWordMap<uint32_t> m_index;       // keys view the entries' words
  std::vector<CTermEntry*> m_byId;  // the entries by id
  std::vector<uint32_t> m_rank;     // by id: the place in byte order
};

// One stored segment: the word by id (in the list's term index or among the
// list's own words), its count and its weight.
struct SSegment {
  uint32_t m_nWord = 0;
  int32_t m_nCount = 0;
  float m_fWeight = 0.0f;
};

// The segments of a document vector, 12 bytes each. The words are ids of a
// term index the list refers to (the model's, which outlives its vectors), or,
// for a list made from bare words, ids of words the list keeps itself. An
// element reads as a CTermEntry does: m_strWord, m_nCount, m_fWeight, the
// last two writable. A copied list shares the segments of the original until
// either of them changes (the copies of a document with several categories).
class CTermList {
 public:
  template <bool Const>
  class TRef {
   public:
    using Count = std::conditional_t<Const, const int32_t, int32_t>;
    using Weight = std::conditional_t<Const, const float, float>;
    TRef(const std::string& word, Count& count, Weight& weight) : m_strWord(word), m_nCount(count), m_fWeight(weight) {}
    template <bool Other, typename = std::enable_if_t<Const && !Other>>
    TRef(const TRef<Other>& other) : m_strWord(other.m_strWord), m_nCount(other.m_nCount), m_fWeight(other.m_fWeight) {}

    const std::string& m_strWord;
    Count& m_nCount;
    Weight& m_fWeight;
  };
  using Ref = TRef<false>;
  using ConstRef = TRef<true>;

  template <bool Const>
  class TIterator {
   public:
    using List = std::conditional_t<Const, const CTermList, CTermList>;
    TIterator(List* list, size_t at) : m_list(list), m_at(at) {}
    TRef<Const> operator*() const { return (*m_list)[m_at]; }
    TIterator& operator++() {
      ++m_at;
      return *this;
    }
    bool operator==(const TIterator& other) const { return m_at == other.m_at; }
    bool operator!=(const TIterator& other) const { return m_at != other.m_at; }

   private:
    List* m_list;
    size_t m_at;
  };

  size_t size() const { return Segments().size(); }
  bool empty() const { return Segments().empty(); }
  Ref operator[](size_t i) { return Element(MutableSegments()[i]); }
  ConstRef operator[](size_t i) const { return Element(Segments()[i]); }
  Ref back() { return Element(MutableSegments().back()); }
  ConstRef back() const { return Element(Segments().back()); }
  TIterator<false> begin() { return {this, 0}; }
  TIterator<false> end() { return {this, size()}; }
  TIterator<true> begin() const { return {this, 0}; }
  TIterator<true> end() const { return {this, size()}; }

  // Appends a segment of the word with the count and weight 0.0.
  void emplace_back(std::string_view word, int32_t count);
  // Appends a copy of another list's segment.
  void push_back(ConstRef term);
  void clear() { m_pBlock.reset(); }
  void reserve(size_t n) { MutableSegments().reserve(n); }

  // The term index the word ids belong to, or nullptr for the list's own words.
  const CTermIndex* Index() const { return m_pIndex; }
  // Makes the list store words as ids of `index` when the index holds every
  // word of the list.
  void UseIndex(const CTermIndex* index);
  // Moves the ids over to another index that gives them the same words (a copy).
  void RebindIndex(const CTermIndex* index) { m_pIndex = index; }

  const std::vector<SSegment>& Segments() const;
  // The segments to change; shared ones are copied first.
  std::vector<SSegment>& MutableSegments();
  // The segments to change for this list and every copy that shares them.
  std::vector<SSegment>& SegmentsOfEveryCopy();
  // True when the two lists share their segments.
  bool Shares(const CTermList& other) const { return m_pBlock != nullptr && m_pBlock == other.m_pBlock; }
  // Gives the list segments of its own.
  void Unshare();

  const std::string& Word(const SSegment& segment) const {
    return m_pIndex != nullptr ? m_pIndex->Entry(segment.m_nWord).m_strWord : m_pBlock->words[segment.m_nWord];
  }

 private:
  struct SBlock {
    std::vector<SSegment> segments;
    std::vector<std::string> words;  // by id, when the list has no index
  };

  Ref Element(SSegment& segment) { return {Word(segment), segment.m_nCount, segment.m_fWeight}; }
  ConstRef Element(const SSegment& segment) const { return {Word(segment), segment.m_nCount, segment.m_fWeight}; }
  SBlock& MutableBlock();
  // Turns the ids into words of the list's own.
  void OwnWords();

  const CTermIndex* m_pIndex = nullptr;
  std::shared_ptr<SBlock> m_pBlock;  // null: no segments
};

// A document as a list of weighted terms (segments), one per distinct word.
class CDocumentVector {
 public:
  CDocumentVector() = default;
  virtual ~CDocumentVector() = default;
  CDocumentVector(const CDocumentVector&) = delete;
  CDocumentVector& operator=(const CDocumentVector&) = delete;

  // Counts one occurrence of the word in this document.
  void AddWord(std::string_view word);
  // Takes the other's category, distance, words and counts (weights 0.0).
  void CopyFrom(const CDocumentVector& other);
  // Orders the segments by word (byte order) through a height-balanced
  // search tree; of equal words the first is kept. Words of a term index
  // whose order is current are ordered by rank instead, to the same result.
  void SortTerms();
  // Weights every segment against the term index of `vectors` training
  // vectors and drops the words the index holds fewer than `minimum` times.
  void ComputeWeights(const CTermIndex& index, int32_t vectors, int32_t minimum);
  // Stores the Euclidean distance to the other vector in m_fDistance; both
  // vectors must be sorted.
  void DistanceTo(const CDocumentVector& other);

  // The distance DistanceTo stores: the squares summed in a float in word
  // order over the union of the two sorted segment lists.
  static float Distance(const CDocumentVector& a, const CDocumentVector& b);

  float m_fDistance = 0.0f;
  int32_t m_nDocument = 0;  // the training document's number (its ".I" line)
  std::string m_strCategory;
  CTermList m_lstTerms;
};

// A category with a value: a neighbour slot (a distance) or a vote tally
// (a number of votes).
class CScoredCategory {
 public:
  CScoredCategory() = default;
  CScoredCategory(float value, std::string category) : m_fValue(value), m_strCategory(std::move(category)) {}
  virtual ~CScoredCategory() = default;
  CScoredCategory(const CScoredCategory&) = default;
  CScoredCategory& operator=(const CScoredCategory&) = default;
  CScoredCategory(CScoredCategory&&) = default;
  CScoredCategory& operator=(CScoredCategory&&) = default;

  float m_fValue = 0.0f;
  std::string m_strCategory;
};

// The AVL tree SortTerms builds over CTermEntry items: segments go in one
// by one, duplicates are refused, and the in-order walk gives them back
// ascending.
struct SCompareEntries {
  int32_t operator()(const CTermEntry& a, const CTermEntry& b) const { return a.Compare(b); }
};
class CTermTree : public CBalancedTree<CTermEntry, SCompareEntries> {
 public:
  explicit CTermTree(size_t capacity) : CBalancedTree(capacity, SCompareEntries{}) {}
};

// The neighbour slots: puts (distance, category) into slots kept in
// ascending order, the empty ones (value exactly 0.0) behind. A candidate at
// an equal distance goes behind the earlier one; a slot holding exactly 0.0
// counts as empty and is taken by the next candidate.
void InsertIntoSlots(std::vector<CScoredCategory>& slots, float distance, const std::string& category);
// The majority vote over the slots: one name, or every name tied for the
// most votes, each followed by ';'.
std::string VoteOverSlots(const std::vector<CScoredCategory>& slots);

// What the k-NN classifier learns: one weighted vector per (training
// document, category), the term index of the training corpus, the training
// categories, and the neighbour slots of the test document in hand.
class CKnnModel {
 public:
  CKnnModel();
  virtual ~CKnnModel();
  CKnnModel(const CKnnModel&) = delete;
  CKnnModel& operator=(const CKnnModel&) = delete;

  void AddVector(std::unique_ptr<CDocumentVector> vector);
  void AddTerm(std::string_view word) { m_TermIndex.Add(word); }
  void AddTerm(std::string_view word, uint64_t hash) { m_TermIndex.Add(word, hash); }
  // Weights every vector against the term index with N = the number of vectors.
  void ComputeWeights(int32_t minimum);
  // Sorts the segments of the vectors from `first` on (SortTerms), with the
  // term index's order brought up to date.
  void SortNewVectors(size_t first);

  // Weights and sorts the test vector and fills the k neighbour slots with
  // the nearest training vectors. The plain search also stores every
  // training vector's distance to it; the indexed search leaves them (see
  // StoreDistances).
  void FindNeighbours(CDocumentVector& test, int32_t k, int32_t minimum);
  void InsertNeighbour(float distance, const std::string& category);
  std::string Vote() const { return VoteOverSlots(m_lstNeighbours); }

  // FindNeighbours and Vote for a batch of test documents with the indexed
  // search, spread over the processor's cores. Gives each document's vote,
  // in order; the slots are left as the last document's, as one
  // FindNeighbours after the other would leave them.
  std::vector<std::string> FindNeighboursAndVote(std::vector<std::unique_ptr<CDocumentVector>>& tests, int32_t k,
                                                 int32_t minimum);

  // Compares the test vector with every training vector by a full merge,
  // storing each distance in the vector: the reference for the indexed
  // search, which only merges the vectors that can still reach a slot.
  void SetPlainSearch(bool on) { m_bPlainSearch = on; }
  bool PlainSearch() const { return m_bPlainSearch; }
  // Stores every training vector's distance to the (weighted, sorted) test
  // vector, as the plain search leaves them.
  void StoreDistances(const CDocumentVector& test);
  // Builds the index of the indexed search unless it is up to date. Vectors
  // added or weighted through the model make it stale; changing a vector's
  // segments directly needs another AddVector or ComputeWeights.
  void PrepareSearch();

  // A deep copy of everything learned, the switches and the slots; the
  // copy builds its own search index when it needs one. Lets a caller train
  // on top of a model and keep the original should the pass not complete.
  std::unique_ptr<CKnnModel> Clone() const;

  // Writes "NauceniPodaciDijagnostikaKNN.txt"; a failure is told through `messages`.
  WriteStatus WriteDiagnostics(IMessageSink& messages) const;
  // The diagnostic file's text ("\n" line ends).
  std::string DiagnosticsText() const;
  // Produces that text; it reads only what a classification pass leaves
  // alone, so it may run beside one.
  ReportProducer DiagnosticsProducer() const;
  static constexpr const char* kDiagnosticsFile = "NauceniPodaciDijagnostikaKNN.txt";

  CCategoryList m_Categories;
  int16_t m_nK = 0;
  int32_t m_nSeconds = 0;
  int32_t m_nMinutes = 0;
  int32_t m_nHours = 0;
  std::string m_strDataset;
  CTermIndex m_TermIndex;
  std::vector<CScoredCategory> m_lstNeighbours;
  std::vector<std::unique_ptr<CDocumentVector>> m_lstVectors;

 private:
  // The indexed search into `slots`; PrepareSearch must have run.
  void SearchIndexed(CDocumentVector& test, int32_t k, int32_t minimum, std::vector<CScoredCategory>& slots,
                     CKnnSearchScratch& scratch) const;

  bool m_bPlainSearch = false;
  bool m_bSearchStale = true;  // vectors added or weighted since the index was built
  std::unique_ptr<CKnnSearchIndex> m_pSearch;
};
