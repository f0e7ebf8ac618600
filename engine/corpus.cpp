#include "engine/corpus.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/sinks.h"
#include "engine/text_format.h"
#include "fileio/file_errors.h"

std::optional<CorpusInfo> CorpusFor(int32_t dataset) {
  switch (dataset) {
    case 0:
      return CorpusInfo{"ReutersTraining.txt", "ReutersTest.txt", "Reuters", 7790, 3309};
    case 1:
      return CorpusInfo{"MedlineTraining.txt", "MedlineTest.txt", "Medline", 708, 325};
    case 2:
      return CorpusInfo{"MedlineTrainingK31.txt", "MedlineTestK31.txt", "Medline bez K31", 472, 224};
    default:
      return std::nullopt;
  }
}

SInputText ReadCorpusText(const std::string& path) {
  SInputText input = ReadInputFile(path, kMaxCorpusBytes);
  if (input.Ok()) {
    const size_t eof = input.text.find('\x1A');
    if (eof != std::string::npos) input.text.resize(eof);
  }
  return input;
}

std::optional<std::string> ReadCorpusFile(const std::string& path) {
  SInputText input = ReadCorpusText(path);
  if (!input.Ok()) return std::nullopt;
  return std::move(input.text);
}

std::string UnreadableFileMessage(const std::string& shownPath, const SInputText& failure) {
  switch (failure.error) {
    case EInputError::None:
    case EInputError::NotFound:
      // "Datoteka %s nije nađena!"
      return Format("Datoteka %s nije na\xF0" "ena!", {shownPath});
    case EInputError::Directory:
      return Format("Datoteka %s je mapa, a ne datoteka!", {shownPath});
    case EInputError::NotRegular:
      // "... nije obična datoteka (nego cijev, uređaj ili priključnica) i ne čita se!"
      return Format("Datoteka %s nije obi\xE8na datoteka (nego cijev, ure\xF0" "aj ili priklju\xE8nica) i ne \xE8ita se!",
                    {shownPath});
    case EInputError::TooLarge:
      // "... je veća od %s bajtova i ne čita se!"
      return Format("Datoteka %s je ve\xE6" "a od %s bajtova i ne \xE8ita se!",
                    {shownPath, std::to_string(failure.limit)});
    case EInputError::OutOfMemory:
      return Format("Za datoteku %s nema dovoljno memorije!", {shownPath});
    case EInputError::Unreadable:
      break;
  }
  // "Datoteku %s nije moguće pročitati (%s)!"
  return Format("Datoteku %s nije mogu\xE6" "e pro\xE8itati (%s)!", {shownPath, ErrorReason(failure.sysError)});
}

int32_t CountRecords(std::string_view text) {
  int32_t count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, 3, ".I ") == 0) ++count;
    const size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return count;
}

std::optional<std::string_view> CLineReader::Next() {
  if (m_pos >= m_text.size()) return std::nullopt;
  const size_t lf = m_text.find('\n', m_pos);
  std::string_view line;
  if (lf == std::string_view::npos) {
    line = m_text.substr(m_pos);
    m_pos = m_text.size();
  } else {
    line = m_text.substr(m_pos, lf - m_pos);
    m_pos = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return line;
}

bool StartsWith(std::string_view line, std::string_view marker) { return line.substr(0, marker.size()) == marker; }

std::string_view ReadLineOrEmpty(CLineReader& reader) { return reader.Next().value_or(std::string_view{}); }

void RunRecordLoop(CLineReader& reader, IRecordActions& actions, IProgressSink& progress) {
  std::optional<std::string_view> line = reader.Next();
  bool inRecord = false;  // text before the first header belongs to no document
  while (line) {
    if (inRecord && StartsWith(*line, ".W")) {
      for (;;) {
        line = reader.Next();
        if (!line) {
          actions.OnEndOfText();
          return;
        }
        if (StartsWith(*line, ".I ")) {
          actions.OnEndOfText();
          break;
        }
        actions.OnTextLine(*line);
      }
      continue;
    }
    if (StartsWith(*line, ".I ")) {
      progress.Step();
      inRecord = true;
      actions.OnHeader(*line, reader);
    }
    // A header is followed by its next line; anything else outside the
    // format is skipped.
    line = reader.Next();
  }
}

int32_t ParseDocumentNumber(std::string_view header) {
  std::string_view rest = header.size() > 3 ? header.substr(3) : std::string_view{};
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
    value = value * 10 + (rest[i++] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::vector<std::string_view> SplitCategoryLine(std::string_view line) {
  std::vector<std::string_view> names;
  if (line.find(';') == std::string_view::npos) {
    names.push_back(line);
    return names;
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    const size_t semicolon = rest.find(';');
    if (semicolon == 0 || semicolon == std::string_view::npos) break;
    names.push_back(rest.substr(0, semicolon));
    rest.remove_prefix(semicolon + 1);
  }
  return names;
}
