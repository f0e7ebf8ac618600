#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/word_map.h"

class CDocumentVector;
class CScoredCategory;
class CTermIndex;
class CTermList;
struct SSegment;

// Working memory of one search, kept from document to document (one per thread).
struct CKnnSearchScratch {
  std::vector<double> dot;
  std::vector<double> heap;
  std::vector<double> bound;
  std::vector<uint32_t> candidates;
};

// The indexed neighbour search. An inverted index (word -> the training
// vectors holding it, with their weights) gives every training vector's
// squared distance to a test vector in double precision as
// |T|^2 + |V|^2 - 2 T.V, touching only the postings of the test vector's
// words. The training vectors are then fed to the slots in list order, as
// the plain scan feeds them; a vector is skipped only when it provably
// leaves the slots as they are: no slot is empty and a lower bound of its
// exact distance is not below the farthest slot, or, when no distance can be
// 0.0, when it provably is not among the k nearest. Every other vector gets
// its exact distance by the same float merge as the plain scan. The slots
// therefore end up exactly as the plain scan leaves them, zero distances and
// ties included.
class CKnnSearchIndex {
 public:
  // Indexes the (weighted, sorted) training vectors.
  void Build(const std::vector<std::unique_ptr<CDocumentVector>>& vectors);
  size_t size() const { return m_blockOf.size(); }

  // Feeds the training vectors to `slots` (already holding k empty slots)
  // for the weighted, sorted test vector. Returns how many exact distances
  // were computed.
  int64_t Fill(const std::vector<std::unique_ptr<CDocumentVector>>& vectors, const CDocumentVector& test,
               std::vector<CScoredCategory>& slots, CKnnSearchScratch& scratch) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The word id of a segment's word, a new one if the word is new.
  uint32_t AddWordOf(const CTermList& list, const SSegment& segment, std::vector<uint32_t>& counts);
  // The word id of a segment's word, or kNone when no training vector holds it.
  uint32_t WordOf(const CTermList& list, const SSegment& segment) const;

  std::deque<std::string> m_words;  // per word id; the map's keys view them
  // The vectors' words are mostly ids of one term index: their word ids by
  // those ids, kNone where not known yet, spare the word map.
  const CTermIndex* m_pIndex = nullptr;
  std::vector<uint32_t> m_fromIndex;
  CWordMap<uint32_t> m_wordIds;
  // Vectors next to each other that share their segments (one document's
  // categories) form one block; the postings and norms are per block.
  std::vector<uint32_t> m_blockOf;       // per training vector
  std::vector<uint32_t> m_blockFirst;    // per block its first vector; one more at the end
  std::vector<uint32_t> m_postingStart;  // per word id, into the two arrays below; one more at the end
  std::vector<uint32_t> m_postingBlock;
  std::vector<float> m_postingWeight;
  std::vector<double> m_normSquared;  // per block: sum of its squared weights
  uint32_t m_maxSegments = 0;         // the most segments of a training vector
  bool m_finite = true;               // every weight finite, so every bound is
};
