#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/word_map.h"
#include "settings/word_rule.h"

class CClassifierEngine;
class CWordFilter;

// A document as a bag of words: its number, its category names as the
// category line gives them, and its accepted words as (term, count) pairs,
// terms in increasing order.
class IDocumentText;

// Two words next to each other in a document (stop words left out first)
// also make a term of their own: the first word, a space, the second. No
// word holds a space, so a pair never meets a word.
inline constexpr char kPairJoiner = ' ';
// A pair is kept when it occurs at least this many times in the training
// file (and no less often than the words' minimum): the pairs seen once
// would multiply the vocabulary and tell nothing about other documents.
inline constexpr int32_t kMinPairOccurrences = 2;

struct STermDocument {
  int32_t number = 0;
  std::vector<std::string> names;
  std::vector<int32_t> categories;  // positions of `names` among the learned categories (-1: unknown)
  std::vector<std::pair<int32_t, int32_t>> terms;
};

// The vocabulary and the categories learned from a training file: terms
// numbered in order of first appearance, categories likewise, the word
// pairs (if any) after every word.
class CTermVocabulary {
 public:
  CTermVocabulary() = default;
  // A copy gets an index of its own words.
  CTermVocabulary(const CTermVocabulary& other);
  CTermVocabulary& operator=(const CTermVocabulary& other);
  CTermVocabulary(CTermVocabulary&&) = default;
  CTermVocabulary& operator=(CTermVocabulary&&) = default;

  // The term of a word, or -1.
  int32_t Find(std::string_view word, uint64_t hash) const {
    const int32_t* id = m_index.Find(word, hash);
    return id != nullptr ? *id : -1;
  }
  int32_t Add(std::string_view word, uint64_t hash);
  size_t size() const { return m_words.size(); }
  const std::string& Word(int32_t term) const { return m_words[static_cast<size_t>(term)]; }
  // Terms below this are words; the pairs follow them.
  size_t WordTerms() const { return m_wordTerms; }
  // Lets go of every pair term (the words keep their numbers).
  void DropPairs();
  // Keeps the terms for which `keep[term]` is true, renumbered in order;
  // gives the new number of every old term (-1 for a dropped one).
  std::vector<int32_t> Keep(const std::vector<bool>& keep);

  int32_t CategoryOf(std::string_view name) const;  // -1 for an unknown name
  int32_t AddCategory(std::string_view name);
  const std::vector<std::string>& Categories() const { return m_categories; }

 private:
  void Reindex();

  std::deque<std::string> m_words;  // stable: the index views them
  size_t m_wordTerms = 0;           // terms that are not pairs
  CWordMap<int32_t> m_index;
  std::vector<std::string> m_categories;
  CWordMap<int32_t> m_categoryIndex;
  std::deque<std::string> m_categoryKeys;
};

// Reading a corpus file of the engine's selected corpus into term documents,
// with the engine's record loop, tokenizer, word filter and sinks; the
// words are those of `words`, and with `pairs` the word pairs too.
// Training reads learn the vocabulary and categories and drop the words
// that occur fewer than `minOccurrences` times in the whole file (pairs:
// fewer than kMinPairOccurrences too); test reads keep only the terms of
// the vocabulary. A file that cannot be read gives
// nothing; the engine keeps its message for CloseFailedPass.
std::optional<std::vector<STermDocument>> ReadTrainingDocuments(CClassifierEngine& engine, int32_t minOccurrences,
                                                                EWordRule words, bool pairs,
                                                                CTermVocabulary& vocabulary);
std::optional<std::vector<STermDocument>> ReadTestDocuments(CClassifierEngine& engine, EWordRule words, bool pairs,
                                                            const CTermVocabulary& vocabulary);
// The documents without their pair terms (those from vocabulary.WordTerms() on).
std::vector<STermDocument> WithoutPairs(const std::vector<STermDocument>& documents, size_t wordTerms);

// One text (code page 1250, lines ending in LF or CR LF) read as the text of
// a test record: the words `filter` accepts that the vocabulary knows (and
// with `pairs` the known pairs of them).
// `acceptedWords`, when given, gains the number of words that passed the rules.
STermDocument TextDocument(std::string_view text, const CWordFilter& filter, const CTermVocabulary& vocabulary,
                           bool pairs, int32_t* acceptedWords = nullptr);
// The same for a text given as its words; holds a count per distinct known
// word, never the text.
STermDocument TextDocument(IDocumentText& text, const CWordFilter& filter, const CTermVocabulary& vocabulary,
                           bool pairs, int32_t* acceptedWords = nullptr);
