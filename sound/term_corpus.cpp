#include "sound/term_corpus.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "engine/document_text.h"
#include "engine/tokenizer.h"

CTermVocabulary::CTermVocabulary(const CTermVocabulary& other)
    : m_words(other.m_words), m_categories(other.m_categories), m_categoryKeys(other.m_categoryKeys) {
  Reindex();
}

CTermVocabulary& CTermVocabulary::operator=(const CTermVocabulary& other) {
  if (this != &other) {
    m_words = other.m_words;
    m_categories = other.m_categories;
    m_categoryKeys = other.m_categoryKeys;
    Reindex();
  }
  return *this;
}

void CTermVocabulary::Reindex() {
  m_index.Clear();
  for (size_t i = 0; i < m_words.size(); ++i) m_index.Insert(m_words[i], static_cast<int32_t>(i));
  m_categoryIndex.Clear();
  for (size_t i = 0; i < m_categoryKeys.size(); ++i) m_categoryIndex.Insert(m_categoryKeys[i], static_cast<int32_t>(i));
}

int32_t CTermVocabulary::Add(std::string_view word, uint64_t hash) {
  if (const int32_t* id = m_index.Find(word, hash)) return *id;
  const auto id = static_cast<int32_t>(m_words.size());
  m_words.emplace_back(word);
  m_index.Insert(m_words.back(), hash, id);
  return id;
}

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
  for (size_t i = 0; i < m_words.size(); ++i) m_index.Insert(m_words[i], static_cast<int32_t>(i));
  return renumbered;
}

int32_t CTermVocabulary::CategoryOf(std::string_view name) const {
  const int32_t* id = m_categoryIndex.Find(name);
  return id != nullptr ? *id : -1;
}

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

// Collects each record's words as terms; `term(word, hash)` gives a word's
// term or -1 to leave it out.
template <typename Term>
class CTermActions final : public IRecordActions {
 public:
  CTermActions(CClassifierEngine& engine, tokenizer::LineRule rule, EWordRule words, Term term)
      : m_engine(engine),
        m_filter(engine.WordFilter().WithWords(words)),
        m_rule(rule),
        m_splitter(rule),
        m_term(std::move(term)) {}

  void OnHeader(std::string_view header, CLineReader& reader) override {
    Close();
    STermDocument document;
    document.number = ParseDocumentNumber(header);
    ReadLineOrEmpty(reader);
    document.names = NamesOf(ReadLineOrEmpty(reader));
    documents.push_back(std::move(document));
    m_open = true;
  }

  void OnTextLine(std::string_view line) override {
    if (!m_open) return;
    ForEachAcceptedHashedWord(line, m_rule, m_filter, m_engine.Scratch(), [this](std::string_view word, uint64_t hash) {
      const int32_t id = m_term(word, hash);
      if (id >= 0) m_words.push_back(id);
    });
  }

  // A line too long to hold whole comes in pieces: the same words.
  void OnTextPiece(std::string_view piece, bool last) override {
    if (!m_open) return;
    const auto use = [this](std::string_view word, uint64_t hash) {
      const int32_t id = m_term(word, hash);
      if (id >= 0) m_words.push_back(id);
    };
    m_splitter.Feed(piece, m_filter, use);
    if (last) m_splitter.Finish(m_filter, use);
  }

  void OnEndOfText() override { Close(); }

  std::vector<STermDocument> documents;

 private:
  // Turns the words of the open document into sorted (term, count) pairs.
  void Close() {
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
  tokenizer::LineRule m_rule;
  CLinePieceSplitter m_splitter;
  Term m_term;
  std::vector<int32_t> m_words;
  bool m_open = false;
};

template <typename Term>
std::optional<std::vector<STermDocument>> ReadDocuments(CClassifierEngine& engine, bool training, EWordRule words,
                                                        Term term) {
  const auto reader = engine.OpenCorpusFile(training);
  if (!reader) return std::nullopt;
  CTermActions<Term> actions(engine, training ? tokenizer::LineRule::Training : tokenizer::LineRule::Test, words,
                             std::move(term));
  RunRecordLoop(*reader, actions, engine.Progress());
  if (engine.CorpusReadFailed(*reader)) return std::nullopt;
  return std::move(actions.documents);
}

void LinkCategories(std::vector<STermDocument>& documents, const CTermVocabulary& vocabulary) {
  for (auto& document : documents) {
    document.categories.clear();
    for (const auto& name : document.names) document.categories.push_back(vocabulary.CategoryOf(name));
  }
}

}  // namespace

std::optional<std::vector<STermDocument>> ReadTrainingDocuments(CClassifierEngine& engine, int32_t minOccurrences,
                                                                EWordRule words, CTermVocabulary& vocabulary) {
  std::vector<int64_t> totals;
  auto documents = ReadDocuments(engine, true, words, [&](std::string_view word, uint64_t hash) {
    const int32_t id = vocabulary.Add(word, hash);
    if (static_cast<size_t>(id) >= totals.size()) totals.resize(static_cast<size_t>(id) + 1, 0);
    ++totals[static_cast<size_t>(id)];
    return id;
  });
  if (!documents) return std::nullopt;
  // Categories in order of first appearance; documents without any learn nothing.
  for (const auto& document : *documents) {
    for (const auto& name : document.names) vocabulary.AddCategory(name);
  }
  LinkCategories(*documents, vocabulary);
  std::vector<bool> keep(totals.size());
  for (size_t i = 0; i < totals.size(); ++i) keep[i] = totals[i] >= minOccurrences;
  const std::vector<int32_t> renumbered = vocabulary.Keep(keep);
  for (auto& document : *documents) {
    auto& terms = document.terms;
    size_t out = 0;
    for (const auto& [term, count] : terms) {
      const int32_t id = renumbered[static_cast<size_t>(term)];
      if (id >= 0) terms[out++] = {id, count};
    }
    terms.resize(out);  // renumbering keeps the order
  }
  return documents;
}

std::optional<std::vector<STermDocument>> ReadTestDocuments(CClassifierEngine& engine, EWordRule words,
                                                            const CTermVocabulary& vocabulary) {
  auto documents = ReadDocuments(engine, false, words, [&](std::string_view word, uint64_t hash) { return vocabulary.Find(word, hash); });
  if (documents) LinkCategories(*documents, vocabulary);
  return documents;
}

STermDocument TextDocument(std::string_view text, const CWordFilter& filter, const CTermVocabulary& vocabulary,
                           int32_t* acceptedWords) {
  CDocumentTextInMemory memory(text);
  return TextDocument(memory, filter, vocabulary, acceptedWords);
}

STermDocument TextDocument(IDocumentText& text, const CWordFilter& filter, const CTermVocabulary& vocabulary,
                           int32_t* acceptedWords) {
  std::unordered_map<int32_t, int64_t> counts;
  text.ForEachWord(tokenizer::LineRule::Test, filter, [&](std::string_view word, uint64_t hash) {
    if (acceptedWords != nullptr) ++*acceptedWords;
    const int32_t id = vocabulary.Find(word, hash);
    if (id >= 0) ++counts[id];
  });
  STermDocument document;
  document.terms.reserve(counts.size());
  for (const auto& [id, count] : counts) {
    document.terms.emplace_back(id, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
  }
  std::sort(document.terms.begin(), document.terms.end());
  return document;
}
