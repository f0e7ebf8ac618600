/*
 * Runs ReadTestDocuments on a thread of its own, with a second engine set up by ReadLike to read
 * as the caller's engine does. Take joins the thread before it hands back the documents, and so
 * does the destructor, so the thread never outlives the members it writes.
 */
#include "sound/test_read_ahead.h"

#include <new>
#include <utility>

CTestReadAhead::CTestReadAhead(const CClassifierEngine& engine, EWordRule words, bool pairs,
                               const CTermVocabulary& vocabulary)
    : m_engine(m_progress, m_messages) {
  m_engine.ReadLike(engine);
  m_thread = std::thread([this, words, pairs, &vocabulary] {
    try {
      m_documents = ReadTestDocuments(m_engine, words, pairs, vocabulary);
    } catch (const std::bad_alloc&) {
      m_documents.reset();  // read again by the caller, whose pass reports it
    }
  });
}

CTestReadAhead::~CTestReadAhead() {
  if (m_thread.joinable()) m_thread.join();
}

std::optional<std::vector<STermDocument>> CTestReadAhead::Take(CClassifierEngine& engine) {
  if (m_thread.joinable()) m_thread.join();
  if (!m_documents) return std::nullopt;
  // Only a successful read passes what it learned of the file to the caller's engine.
  engine.TakeLastFile(m_engine);
  return std::exchange(m_documents, std::nullopt);
}
