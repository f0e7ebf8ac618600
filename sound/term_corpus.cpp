/*
 * Reads labelled corpus records into documents, each a sorted list of (term, count) pairs, and
 * keeps the vocabulary of words, word pairs and categories they are numbered by. ReadDocuments
 * runs the engine's record loop over CTermActions. CTermActions opens a document at each header,
 * takes its category line, passes every accepted word through CPairFollower to the term and pair
 * callbacks, and closes the document into counts. Training adds words as it meets them, counts
 * neighbouring pairs in CPairCounter, then drops rare words and pairs and renumbers so that words
 * come before pairs. Test reading and TextDocument only look terms up in the finished vocabulary,
 * and WithoutPairs depends on that order.
 */
#include "sound/term_corpus.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "engine/document_text.h"
#include "engine/tokenizer.h"

// The indexes are not copied: Reindex rebuilds them over this object's own words and category
// keys.
CTermVocabulary::CTermVocabulary(const CTermVocabulary& other)
    : m_words(other.m_words),
      m_wordTerms(other.m_wordTerms),
      m_categories(other.m_categories),
      m_categoryKeys(other.m_categoryKeys) {
  Reindex();
}

CTermVocabulary& CTermVocabulary::operator=(const CTermVocabulary& other) {
  // Self-assignment does nothing; otherwise the indexes are rebuilt over the copied strings, as in
  // the copy constructor.
  if (this != &other) {
    m_words = other.m_words;
    m_wordTerms = other.m_wordTerms;
    m_categories = other.m_categories;
    m_categoryKeys = other.m_categoryKeys;
    Reindex();
  }
  return *this;
}

// Rebuilds both lookup tables from scratch, giving each word and each category key its position as
// its id; m_wordTerms is left as it is.
void CTermVocabulary::Reindex() {
  m_index.Clear();
  for (size_t i = 0; i < m_words.size(); ++i) m_index.Insert(m_words[i], static_cast<int32_t>(i));
  m_categoryIndex.Clear();
  for (size_t i = 0; i < m_categoryKeys.size(); ++i) m_categoryIndex.Insert(m_categoryKeys[i], static_cast<int32_t>(i));
}

// A known word gets its existing id back; a new one is appended with the next id, so ids stay
// dense from 0. The caller's hash is reused rather than computed again, and only terms without
// kPairJoiner raise m_wordTerms.
int32_t CTermVocabulary::Add(std::string_view word, uint64_t hash) {
  if (const int32_t* id = m_index.Find(word, hash)) return *id;
  const auto id = static_cast<int32_t>(m_words.size());
  m_words.emplace_back(word);
  m_index.Insert(m_words.back(), hash, id);
  if (word.find(kPairJoiner) == std::string_view::npos) ++m_wordTerms;
  return id;
}

void CTermVocabulary::DropPairs() {
  if (m_wordTerms == m_words.size()) return;
  // Keep preserves order, so when the pairs sit after the words, as ReadTrainingDocuments places
  // them, the words keep their ids.
  std::vector<bool> keep(m_words.size());
  for (size_t i = 0; i < m_words.size(); ++i) keep[i] = m_words[i].find(kPairJoiner) == std::string::npos;
  Keep(keep);
}

// Keeps the marked terms in their old order, treating positions past the end of `keep` as not
// kept, and returns each old id's new id or -1. For example, keep {true, false, true} over three
// words gives {0, -1, 1}. The index and m_wordTerms are rebuilt for the survivors.
std::vector<int32_t> CTermVocabulary::Keep(const std::vector<bool>& keep) {
  std::vector<int32_t> renumbered(m_words.size(), -1);
  std::deque<std::string> kept;
  for (size_t i = 0; i < m_words.size(); ++i) {
    if (i < keep.size() && keep[i]) {
      renumbered[i] = static_cast<int32_t>(kept.size());
      kept.push_back(std::move(m_words[i]));
    }
  }
  m_words.swap(kept);
  m_index.Clear();
  m_wordTerms = 0;
  for (size_t i = 0; i < m_words.size(); ++i) {
    m_index.Insert(m_words[i], static_cast<int32_t>(i));
    if (m_words[i].find(kPairJoiner) == std::string::npos) ++m_wordTerms;
  }
  return renumbered;
}

// Gives -1 for a name no category has, which LinkCategories passes on for a category the
// vocabulary never saw.
int32_t CTermVocabulary::CategoryOf(std::string_view name) const {
  const int32_t* id = m_categoryIndex.Find(name);
  return id != nullptr ? *id : -1;
}

// A repeated name gets its first id back, so categories are numbered in order of first appearance.
int32_t CTermVocabulary::AddCategory(std::string_view name) {
  if (const int32_t* id = m_categoryIndex.Find(name)) return *id;
  const auto id = static_cast<int32_t>(m_categories.size());
  m_categories.emplace_back(name);
  m_categoryKeys.emplace_back(name);
  m_categoryIndex.Insert(m_categoryKeys.back(), id);
  return id;
}

namespace {

// The names of a category line, empty names left out, each name once.
std::vector<std::string> NamesOf(std::string_view line) {
  std::vector<std::string> names;
  for (const auto name : SplitCategoryLine(line)) {
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.emplace_back(name);
  }
  return names;
}

// Follows the accepted words of one document in order and gives each with
// the one accepted just before it: a pair (stop words are left out first,
// so "rate of interest" gives "rate interest").
class CPairFollower {
 public:
  explicit CPairFollower(bool pairs) : m_pairs(pairs) {}

  // Without this reset, the first word of a document would pair with the last word of the document
  // before it.
  void StartDocument() { m_hasPrevious = false; }
  // Calls use(word, hash), which gives the word's term, then (with pairs)
  // pair(previous, previousTerm, word, term) when a word came before it.
  template <typename Use, typename Pair>
  void Word(std::string_view word, uint64_t hash, Use&& use, Pair&& pair) {
    // The word's term is found first so it can be handed to the pair callback. The previous word
    // is remembered even when its term is -1, and the pair callback decides what an unknown half
    // means.
    const int32_t term = use(word, hash);
    if (!m_pairs) return;
    if (m_hasPrevious) pair(std::string_view(m_previous), m_previousTerm, word, term);
    // Held as an owned copy so that it stays valid after the view `word` is gone.
    m_previous.assign(word);
    m_previousTerm = term;
    m_hasPrevious = true;
  }

 private:
  bool m_pairs;
  bool m_hasPrevious = false;
  std::string m_previous;
  int32_t m_previousTerm = -1;
};

// Collects each record's words as terms; `term(word, hash)` gives a word's
// term or -1 to leave it out, `pair(first, firstTerm, second, secondTerm)`
// the term of two words next to each other, or -1.
template <typename Term, typename PairTerm>
class CTermActions final : public IRecordActions {
 public:
  CTermActions(CClassifierEngine& engine, tokenizer::LineRule rule, EWordRule words, bool pairs, Term term,
               PairTerm pair)
      : m_engine(engine),
        m_filter(engine.WordFilter().WithWords(words)),
        m_follower(pairs),
        m_rule(rule),
        m_splitter(rule),
        m_term(std::move(term)),
        m_pair(std::move(pair)) {}

  // A header ends the previous record and opens a new one: the number comes from the header, the
  // next line is skipped, and the line after it gives the category names.
  void OnHeader(std::string_view header, CLineReader& reader) override {
    Close();
    STermDocument document;
    document.number = ParseDocumentNumber(header);
    ReadLineOrEmpty(reader);
    document.names = NamesOf(ReadLineOrEmpty(reader));
    documents.push_back(std::move(document));
    m_follower.StartDocument();
    m_open = true;
  }

  void OnTextLine(std::string_view line) override {
    // Text before the first header belongs to no document and is dropped.
    if (!m_open) return;
    ForEachAcceptedHashedWord(line, m_rule, m_filter, m_engine.Scratch(),
                              [this](std::string_view word, uint64_t hash) { Use(word, hash); });
  }

  // A line too long to hold whole comes in pieces: the same words.
  void OnTextPiece(std::string_view piece, bool last) override {
    if (!m_open) return;
    const auto use = [this](std::string_view word, uint64_t hash) { Use(word, hash); };
    // The splitter joins words cut across pieces; Finish after the last piece hands over whatever
    // word it still holds.
    m_splitter.Feed(piece, m_filter, use);
    if (last) m_splitter.Finish(m_filter, use);
  }

  // The last record has no header after it, so it is closed here.
  void OnEndOfText() override { Close(); }

  std::vector<STermDocument> documents;

 private:
  void Use(std::string_view word, uint64_t hash) {
    m_follower.Word(
        word, hash,
        [this](std::string_view w, uint64_t h) {
          const int32_t id = m_term(w, h);
          // Words with term -1 (unknown to a fixed vocabulary) are not counted, though they still
          // serve as the first half of the next pair.
          if (id >= 0) m_words.push_back(id);
          return id;
        },
        [this](std::string_view first, int32_t firstTerm, std::string_view second, int32_t secondTerm) {
          const int32_t id = m_pair(first, firstTerm, second, secondTerm);
          if (id != -1) m_words.push_back(id);
        });
  }

  // Turns the words of the open document into sorted (term, count) pairs.
  void Close() {
    // Sorting turns equal terms into runs; for example, words {5, 2, 5} become (2, 1), (5, 2).
    // During training, pair terms are negative and so sort first.
    if (!m_open) return;
    m_open = false;
    std::sort(m_words.begin(), m_words.end());
    auto& terms = documents.back().terms;
    for (size_t i = 0; i < m_words.size();) {
      size_t j = i;
      while (j < m_words.size() && m_words[j] == m_words[i]) ++j;
      terms.emplace_back(m_words[i], static_cast<int32_t>(j - i));
      i = j;
    }
    m_words.clear();
  }

  CClassifierEngine& m_engine;
  CWordFilter m_filter;
  CPairFollower m_follower;
  tokenizer::LineRule m_rule;
  CLinePieceSplitter m_splitter;
  Term m_term;
  PairTerm m_pair;
  std::vector<int32_t> m_words;
  bool m_open = false;
};

// The pairs of a training file while it is read, by the terms of their two
// words: an open-addressing table (a node per pair would cost more than
// the pair).
class CPairCounter {
 public:
  // The index of the pair (first, second), numbered in order of first appearance.
  int32_t Add(int32_t first, int32_t second) {
    // The table is kept at most half full, so the probe loop always meets an empty slot. The first
    // call grows it from nothing to 1024 slots, and each later growth doubles it, keeping its size
    // a power of two for the masking.
    if ((m_words.size() + 1) * 2 > m_slots.size()) Grow();
    const uint64_t key = Key(first, second);
    // Linear probing: an empty slot means a new pair, while a slot holding the same two terms
    // means another occurrence of it.
    for (size_t i = Slot(key);; i = (i + 1) & (m_slots.size() - 1)) {
      if (m_slots[i] < 0) {
        m_slots[i] = static_cast<int32_t>(m_words.size());
        m_words.emplace_back(first, second);
        totals.push_back(1);
        return m_slots[i];
      }
      const auto& [a, b] = m_words[static_cast<size_t>(m_slots[i])];
      if (a == first && b == second) {
        ++totals[static_cast<size_t>(m_slots[i])];
        return m_slots[i];
      }
    }
  }
  const std::pair<int32_t, int32_t>& Words(size_t pair) const { return m_words[pair]; }
  size_t size() const { return m_words.size(); }

  std::vector<int64_t> totals;  // occurrences of each pair

 private:
  // Packs the two terms into one 64-bit key, with the first term in the high half.
  static uint64_t Key(int32_t first, int32_t second) {
    return static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32 | static_cast<uint32_t>(second);
  }
  size_t Slot(uint64_t key) const {
    // A multiplicative hash of the key, shifted right by 20 and masked to the table size.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
  }
  void Grow() {
    // The slots are rebuilt from m_words, which holds the pairs in index order, so every pair
    // keeps its index.
    m_slots.assign(std::max<size_t>(m_slots.size() * 2, 1024), -1);
    for (size_t p = 0; p < m_words.size(); ++p) {
      size_t i = Slot(Key(m_words[p].first, m_words[p].second));
      while (m_slots[i] >= 0) i = (i + 1) & (m_slots.size() - 1);
      m_slots[i] = static_cast<int32_t>(p);
    }
  }

  std::vector<int32_t> m_slots;  // pair index or -1
  std::vector<std::pair<int32_t, int32_t>> m_words;
};

// The term of a pair the vocabulary knows, or -1.
int32_t KnownPair(const CTermVocabulary& vocabulary, std::string& scratch, std::string_view first, int32_t firstTerm,
                  std::string_view second, int32_t secondTerm) {
  // A pair with an unknown word cannot be a term of the vocabulary.
  if (firstTerm < 0 || secondTerm < 0) return -1;
  // The joined text is built in the caller's scratch string, reused for every pair, and looked up
  // under its own hash.
  scratch.assign(first);
  scratch += kPairJoiner;
  scratch += second;
  return vocabulary.Find(scratch, HashWord(scratch));
}

template <typename Term, typename PairTerm>
std::optional<std::vector<STermDocument>> ReadDocuments(CClassifierEngine& engine, bool training, EWordRule words,
                                                        bool pairs, Term term, PairTerm pair) {
  // Gives nothing when the file does not open or when its reading failed.
  const auto reader = engine.OpenCorpusFile(training);
  if (!reader) return std::nullopt;
  CTermActions<Term, PairTerm> actions(engine, training ? tokenizer::LineRule::Training : tokenizer::LineRule::Test,
                                       words, pairs, std::move(term), std::move(pair));
  RunRecordLoop(*reader, actions, engine.Progress());
  if (engine.CorpusReadFailed(*reader)) return std::nullopt;
  return std::move(actions.documents);
}

void LinkCategories(std::vector<STermDocument>& documents, const CTermVocabulary& vocabulary) {
  for (auto& document : documents) {
    // Clearing first makes relinking repeatable. categories[i] is the id of names[i], or -1 when
    // the vocabulary lacks that name.
    document.categories.clear();
    for (const auto& name : document.names) document.categories.push_back(vocabulary.CategoryOf(name));
  }
}

}  // namespace

std::optional<std::vector<STermDocument>> ReadTrainingDocuments(CClassifierEngine& engine, int32_t minOccurrences,
                                                                EWordRule words, bool pairs,
                                                                CTermVocabulary& vocabulary) {
  // Counts every occurrence of each word id over the whole file, not the documents that hold it,
  // indexed by the id Add returned.
  std::vector<int64_t> totals;
  // Pairs by the terms of their words while reading: pair i is term -(i + 1).
  CPairCounter pairCounter;
  auto documents = ReadDocuments(
      engine, true, words, pairs,
      [&](std::string_view word, uint64_t hash) {
        const int32_t id = vocabulary.Add(word, hash);
        if (static_cast<size_t>(id) >= totals.size()) totals.resize(static_cast<size_t>(id) + 1, 0);
        ++totals[static_cast<size_t>(id)];
        return id;
      },
      [&](std::string_view, int32_t first, std::string_view, int32_t second) {
        return -(pairCounter.Add(first, second) + 1);
      });
  if (!documents) return std::nullopt;
  // Categories in order of first appearance; documents without any learn nothing.
  for (const auto& document : *documents) {
    for (const auto& name : document.names) vocabulary.AddCategory(name);
  }
  LinkCategories(*documents, vocabulary);
  // The pairs kept, as text, before the words are renumbered.
  const int64_t pairMinimum = std::max(minOccurrences, kMinPairOccurrences);
  std::vector<std::string> pairTexts;
  // Maps each pair index to its position among the kept pairs, or to -1.
  std::vector<int32_t> pairKept(pairCounter.size(), -1);
  for (size_t i = 0; i < pairCounter.size(); ++i) {
    if (pairCounter.totals[i] < pairMinimum) continue;
    pairKept[i] = static_cast<int32_t>(pairTexts.size());
    const auto& [first, second] = pairCounter.Words(i);
    // The text is built from the old word ids, which Keep renumbers below. A pair therefore
    // survives on its own count even when one of its words is dropped.
    pairTexts.push_back(vocabulary.Word(first) + kPairJoiner + vocabulary.Word(second));
  }
  // Frees the pair table before the vocabulary grows.
  pairCounter = {};
  std::vector<bool> keep(totals.size());
  // A word seen fewer than minOccurrences times is dropped.
  for (size_t i = 0; i < totals.size(); ++i) keep[i] = totals[i] >= minOccurrences;
  const std::vector<int32_t> renumbered = vocabulary.Keep(keep);
  // Kept pairs are appended after the kept words, so word terms lie below firstPair and pair terms
  // from it up.
  const auto firstPair = static_cast<int32_t>(vocabulary.size());
  for (const auto& text : pairTexts) vocabulary.Add(text, HashWord(text));
  for (auto& document : *documents) {
    auto& terms = document.terms;
    size_t out = 0;
    for (const auto& [term, count] : terms) {
      // Word terms map through renumbered. Pair term -(i + 1) maps to firstPair plus its rank
      // among the kept pairs: term -3 with pairKept[2] = 0 becomes firstPair. A result of -1 drops
      // the term.
      const int32_t id = term >= 0 ? renumbered[static_cast<size_t>(term)]
                                   : (pairKept[static_cast<size_t>(-term - 1)] < 0
                                          ? -1
                                          : firstPair + pairKept[static_cast<size_t>(-term - 1)]);
      if (id >= 0) terms[out++] = {id, count};
    }
    // Compaction wrote the survivors to the front; this cuts off the rest.
    terms.resize(out);
    // Renumbering keeps the words' order; the pairs came first and are sorted again.
    if (!pairTexts.empty()) std::sort(terms.begin(), terms.end());
  }
  return documents;
}

std::optional<std::vector<STermDocument>> ReadTestDocuments(CClassifierEngine& engine, EWordRule words, bool pairs,
                                                            const CTermVocabulary& vocabulary) {
  std::string scratch;
  auto documents = ReadDocuments(
      engine, false, words, pairs,
      [&](std::string_view word, uint64_t hash) { return vocabulary.Find(word, hash); },
      [&](std::string_view first, int32_t firstTerm, std::string_view second, int32_t secondTerm) {
        return KnownPair(vocabulary, scratch, first, firstTerm, second, secondTerm);
      });
  if (documents) LinkCategories(*documents, vocabulary);
  return documents;
}

std::vector<STermDocument> WithoutPairs(const std::vector<STermDocument>& documents, size_t wordTerms) {
  // The input stays as it was; only the copy is trimmed.
  std::vector<STermDocument> words = documents;
  for (auto& document : words) {
    auto& terms = document.terms;
    // Needs sorted terms and every pair numbered from wordTerms up, as ReadTrainingDocuments
    // numbers them. Pairing wordTerms with INT32_MIN finds the first term at or past wordTerms
    // whatever its count: with wordTerms 100, {(3,1), (99,2), (100,1), (140,4)} is cut after
    // (99,2).
    const auto end = std::lower_bound(terms.begin(), terms.end(), std::pair<int32_t, int32_t>(
                                                                      static_cast<int32_t>(wordTerms), INT32_MIN));
    terms.erase(end, terms.end());
  }
  return words;
}

STermDocument TextDocument(std::string_view text, const CWordFilter& filter, const CTermVocabulary& vocabulary,
                           bool pairs, int32_t* acceptedWords) {
  // Wraps the text so that both overloads read words the same way.
  CDocumentTextInMemory memory(text);
  return TextDocument(memory, filter, vocabulary, pairs, acceptedWords);
}

STermDocument TextDocument(IDocumentText& text, const CWordFilter& filter, const CTermVocabulary& vocabulary,
                           bool pairs, int32_t* acceptedWords) {
  // Counts per known term; 64-bit counts keep a very long text from overflowing before the clamp
  // below.
  std::unordered_map<int32_t, int64_t> counts;
  CPairFollower follower(pairs);
  std::string scratch;
  // Read by the test line rule with no header or category line, so names and categories stay
  // empty.
  text.ForEachWord(tokenizer::LineRule::Test, filter, [&](std::string_view word, uint64_t hash) {
    follower.Word(
        word, hash,
        [&](std::string_view w, uint64_t h) {
          // acceptedWords is added to, not reset, and counts every accepted word, known or not.
          if (acceptedWords != nullptr) ++*acceptedWords;
          const int32_t id = vocabulary.Find(w, h);
          if (id >= 0) ++counts[id];
          return id;
        },
        [&](std::string_view first, int32_t firstTerm, std::string_view second, int32_t secondTerm) {
          const int32_t id = KnownPair(vocabulary, scratch, first, firstTerm, second, secondTerm);
          if (id >= 0) ++counts[id];
        });
  });
  STermDocument document;
  document.terms.reserve(counts.size());
  for (const auto& [id, count] : counts) {
    // A count above INT32_MAX is clamped to fit the pair's int32_t count.
    document.terms.emplace_back(id, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
  }
  // Sorted by term, since the map gives no order of its own.
  std::sort(document.terms.begin(), document.terms.end());
  return document;
}
