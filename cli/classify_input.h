#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/document_text.h"

// One input of `classify`: a file, or standard input ("-"), read as UTF-8
// in blocks and converted to code page 1250 on the way, so that no document
// is held whole: its words go straight to the scorer. A file must be a
// regular file and standard input must be open for reading and no folder;
// each may hold at most kMaxCorpusBytes bytes, as a corpus file.
class CClassifyInput final : public IDocumentText {
 public:
  // `name` as given and shown ("-" for standard input), `path` where it is.
  CClassifyInput(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path)) {}

  // Why the input cannot be read, or an empty string when it looks
  // readable; asked before training, so that a wrong name costs no time.
  // (Code page 1250.)
  std::string Check() const;

  // Reads the input once. Afterwards Failure() tells whether all of it was read.
  void ForEachWord(tokenizer::LineRule rule, const CWordFilter& filter, const WordUse& use) override;
  // The whole text (code page 1250) of an input of at most `limit` bytes
  // after conversion; nothing when it is longer or cannot be read (Failure()
  // says why).
  std::optional<std::string> ReadWhole(uint64_t limit);
  // Empty, or why the input could not be read whole (code page 1250).
  const std::string& Failure() const { return m_failure; }
  const std::string& Name() const { return m_name; }
  bool IsStandardInput() const { return m_name == "-"; }

 private:
  // Reads the input in blocks and gives `use` each converted part; stops
  // when `use` gives false. False when not all of it was given.
  bool ReadParts(const std::function<bool(std::string_view)>& use);
  std::string m_name;  // as given (UTF-8)
  std::string m_path;
  std::string m_failure;
};
