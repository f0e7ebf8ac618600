#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/category.h"
#include "engine/text_output.h"
#include "engine/word_map.h"

class IMessageSink;
class CKnnSearchIndex;
struct CKnnSearchScratch;

// One word with a count and a weight. In the term index the count is the
// word's number of occurrences in the whole training corpus; in a document
// vector it is the number of occurrences in that document, and the weight is
// the word's weight in the vector.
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
// map finds the one entry a walk would.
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
  CTermEntry& Add(std::string_view word, uint64_t hash);
  const CTermEntry* Find(std::string_view word, uint64_t hash) const;

  int32_t m_nWords = 0;
  std::array<std::vector<std::unique_ptr<CTermEntry>>, kBuckets> m_Buckets;

 private:
  CWordMap<CTermEntry*> m_index;  // keys view the entries' words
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
  // search tree; of equal words the first is kept.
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
  std::string m_strCategory;
  std::vector<CTermEntry> m_lstTerms;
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

// A node of the sorting tree: one segment (not owned) with the height of its
// right subtree minus that of its left one. The nodes live in an array owned
// by the tree for the length of one sort.
class CTermTreeNode {
 public:
  virtual ~CTermTreeNode() = default;

  CTermEntry* m_pItem = nullptr;
  int32_t m_nBalance = 0;
  CTermTreeNode* m_pParent = nullptr;
  CTermTreeNode* m_pLeft = nullptr;
  CTermTreeNode* m_pRight = nullptr;
};

// The AVL tree SortTerms builds: segments go in one by one, duplicates are
// refused, and the in-order walk gives them back ascending.
class CTermTree {
 public:
  explicit CTermTree(size_t capacity) { m_nodes.reserve(capacity); }
  // False when an equal segment is already in the tree.
  bool Insert(CTermEntry& item);
  // The segments in ascending order.
  std::vector<CTermEntry*> InOrder() const;
  int32_t Height() const;

 private:
  void Rebalance(CTermTreeNode* x);
  void Replace(CTermTreeNode* old, CTermTreeNode* by);

  std::vector<CTermTreeNode> m_nodes;  // never reallocated: reserved up front
  CTermTreeNode* m_pRoot = nullptr;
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
