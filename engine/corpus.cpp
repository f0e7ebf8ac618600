#include "engine/corpus.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/sinks.h"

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

std::optional<std::string> ReadCorpusFile(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string text;
  // Read in one piece when the size is known, so the text is not copied as it grows.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) text.resize(static_cast<size_t>(size));
  }
  size_t length = std::fread(text.data(), 1, text.size(), file.get());
  text.resize(length);
  // Whatever the file still holds beyond its size at opening.
  char buffer[1 << 16];
  while ((length = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, length);
  if (std::ferror(file.get()) != 0) return std::nullopt;  // a folder, or unreadable
  const size_t eof = text.find('\x1A');
  if (eof != std::string::npos) text.resize(eof);
  return text;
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
      if (progress.StopRequested()) return;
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
