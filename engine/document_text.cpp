#include "engine/document_text.h"

#include <cstring>

#include "engine/corpus.h"

void CDocumentTextInMemory::ForEachWord(tokenizer::LineRule rule, const CWordFilter& filter, const WordUse& use) {
  std::string scratch;
  CLineReader reader(m_text);
  while (const auto line = reader.Next()) ForEachAcceptedHashedWord(*line, rule, filter, scratch, use);
}

void CStreamedLines::WholeLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ForEachAcceptedHashedWord(line, m_rule, m_filter, m_scratch, m_use);
}

void CStreamedLines::Feed(std::string_view part) {
  while (!part.empty()) {
    const void* found = std::memchr(part.data(), '\n', part.size());
    if (found != nullptr) {
      const auto length = static_cast<size_t>(static_cast<const char*>(found) - part.data());
      std::string_view end = part.substr(0, length);
      part.remove_prefix(length + 1);
      if (!m_inPieces) {
        if (m_held.empty()) {
          WholeLine(end);
        } else {
          m_held.append(end);
          WholeLine(m_held);
          m_held.clear();
        }
        continue;
      }
      // The end of a long line: its CR before the LF is no part of it.
      m_held.append(end);
      std::string_view rest = m_held;
      if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
      m_splitter.Feed(rest, m_filter, m_use);
      m_splitter.Finish(m_filter, m_use);
      m_held.clear();
      m_inPieces = false;
      continue;
    }
    m_held.append(part);
    part = {};
    if (m_held.size() > CLineReader::kMaxWholeLine) {
      // Too long to hold: on in pieces, all but a last CR, which may come
      // right before the LF.
      m_inPieces = true;
      const size_t keep = m_held.back() == '\r' ? 1 : 0;
      m_splitter.Feed(std::string_view(m_held).substr(0, m_held.size() - keep), m_filter, m_use);
      m_held.erase(0, m_held.size() - keep);
    }
  }
}

void CStreamedLines::Finish() {
  if (m_inPieces) {
    m_splitter.Feed(m_held, m_filter, m_use);
    m_splitter.Finish(m_filter, m_use);
  } else if (!m_held.empty()) {
    // A last line without LF keeps a CR at its end, as the line reader does.
    ForEachAcceptedHashedWord(m_held, m_rule, m_filter, m_scratch, m_use);
  }
  m_held.clear();
  m_inPieces = false;
}
