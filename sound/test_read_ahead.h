#pragma once

#include <optional>
#include <thread>
#include <vector>

#include "engine/classifier_engine.h"
#include "engine/sinks.h"
#include "settings/word_rule.h"
#include "sound/term_corpus.h"

// The test file read on a thread of its own, as ReadTestDocuments reads it,
// by a second engine that reads like the given one (its own silent sinks
// and scratch). The vocabulary is only read, and must neither change nor
// go before Take or the destructor has waited for the thread.
class CTestReadAhead {
 public:
  CTestReadAhead(const CClassifierEngine& engine, EWordRule words, bool pairs, const CTermVocabulary& vocabulary);
  ~CTestReadAhead();
  CTestReadAhead(const CTestReadAhead&) = delete;
  CTestReadAhead& operator=(const CTestReadAhead&) = delete;

  // Waits for the read. Its documents, with what the read learned of the
  // file given to `engine` (records, path); nothing when it failed (the
  // caller reads the file again, so that its own engine tells why).
  std::optional<std::vector<STermDocument>> Take(CClassifierEngine& engine);

 private:
  CNullProgressSink m_progress;
  CNullMessageSink m_messages;
  CClassifierEngine m_engine;
  std::optional<std::vector<STermDocument>> m_documents;
  std::thread m_thread;  // last: started once the rest is made
};
