/*
 * Reads one classify input, a named file or standard input, in 1 MiB blocks, converts each block
 * from UTF-8 to code page 1250 and passes the converted text on. ReadParts is the one loop behind
 * both readers. ForEachWord sends its parts to a streamed line splitter, and ReadWhole joins them
 * into one bounded string. Each ReadParts call first clears m_failure, so Failure() describes only
 * the latest read. Check is a quick test before training, and ReadParts runs it again for standard
 * input.
 */
#include "cli/classify_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "cli/standard_output.h"
#include "engine/corpus.h"
#include "engine/text_format.h"
#include "fileio/file_errors.h"
#include "fileio/safe_input.h"
#include "settings/codepage.h"

namespace {

// Size of each read; one buffer this size is allocated per ReadParts call and reused for every
// block.
constexpr size_t kBlock = size_t{1} << 20;

// "Standardni ulaz je veći od %s bajtova i ne čita se!"
std::string StandardInputTooLarge() {
  return Format("Standardni ulaz je ve\xE6i od %s bajtova i ne \xE8ita se!", {std::to_string(kMaxCorpusBytes)});
}

// "Standardni ulaz nije moguće pročitati (%s)!"
std::string StandardInputUnreadable(int error) {
  return Format("Standardni ulaz nije mogu\xE6" "e pro\xE8itati (%s)!", {ErrorReason(error)});
}

}  // namespace

// For a file, whether it opens under the corpus limit is the whole test. Standard input is refused
// when closed, when fstat fails, or when it is a folder.
std::string CClassifyInput::Check() const {
  if (!IsStandardInput()) {
    const CInputFile file = CInputFile::Open(m_path, kMaxCorpusBytes);
    if (file.IsOpen()) return {};
    return UnreadableFileMessage(cp1250::FromUtf8(m_name),
                                 SInputText{{}, file.Error(), file.SysError(), file.Limit()});
  }
  // "Standardni ulaz je zatvoren i ne čita se!"
  if (StandardInputWasClosed()) return "Standardni ulaz je zatvoren i ne \xE8ita se!";
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return StandardInputUnreadable(errno);
  // "Standardni ulaz je mapa, a ne datoteka!"
  if (S_ISDIR(info.st_mode)) return "Standardni ulaz je mapa, a ne datoteka!";
  return {};
}

// Finish runs only when every part was given. After a failure, words already sent to `use` stay
// sent, so the caller must check Failure().
void CClassifyInput::ForEachWord(tokenizer::LineRule rule, const CWordFilter& filter, const WordUse& use) {
  CStreamedLines lines(rule, filter, use);
  if (ReadParts([&lines](std::string_view part) {
        lines.Feed(part);
        return true;
      })) {
    lines.Finish();
  }
}

std::optional<std::string> CClassifyInput::ReadWhole(uint64_t limit) {
  std::string text;
  const bool read = ReadParts([&](std::string_view part) {
    // The limit is checked against the converted size before appending. With limit 64 MiB, 63 MiB
    // held and a 2 MiB part, the read stops and keeps nothing.
    if (text.size() + part.size() > limit) {
      // "%s je veći od %s bajtova i ne čita se cijeli!"
      m_failure = Format("%s je ve\xE6i od %s bajtova i ne \xE8ita se cijeli!",
                         {IsStandardInput() ? std::string("Standardni ulaz")
                                            : "Dokument " + cp1250::FromUtf8(m_name),
                          std::to_string(limit)});
      return false;
    }
    text.append(part);
    return true;
  });
  if (!read) return std::nullopt;
  return text;
}

bool CClassifyInput::ReadParts(const std::function<bool(std::string_view)>& use) {
  m_failure.clear();
  std::string converted;
  // Keeps the bytes of a UTF-8 sequence cut at a block's end until the next block arrives.
  std::string raw;  // the bytes of a sequence that the next block completes, then the block
  const auto buffer = std::make_unique<char[]>(kBlock);
  const auto take = [&](const char* bytes, size_t count, bool last) {
    raw.append(bytes, count);
    converted.clear();
    // `used` is how much of `raw` was converted; the unused tail stays for the next call.
    const size_t used = cp1250::AppendFromUtf8(raw, last, converted);
    raw.erase(0, used);
    return use(converted);
  };

  if (IsStandardInput()) {
    // Standard input is tested again here, since it is read long after the Check made before
    // training.
    m_failure = Check();
    if (!m_failure.empty()) return false;
    uint64_t total = 0;
    for (;;) {
      // An interrupted read is retried; any other error ends the read with its reason.
      const ssize_t got = ::read(STDIN_FILENO, buffer.get(), kBlock);
      if (got < 0) {
        if (errno == EINTR) continue;
        m_failure = StandardInputUnreadable(errno);
        return false;
      }
      if (got == 0) break;
      total += static_cast<uint64_t>(got);
      // Counts raw bytes before conversion, so the corpus limit applies to the input as it
      // arrives.
      if (total > kMaxCorpusBytes) {
        m_failure = StandardInputTooLarge();
        return false;
      }
      if (!take(buffer.get(), static_cast<size_t>(got), false)) return false;
    }
  } else {
    CInputFile file = CInputFile::Open(m_path, kMaxCorpusBytes);
    const std::string shown = cp1250::FromUtf8(m_name);
    if (!file.IsOpen()) {
      m_failure = UnreadableFileMessage(shown, SInputText{{}, file.Error(), file.SysError(), file.Limit()});
      return false;
    }
    for (;;) {
      const int64_t got = file.Read(buffer.get(), kBlock);
      if (got < 0) {
        m_failure = UnreadableFileMessage(shown, SInputText{{}, file.Error(), file.SysError(), file.Limit()});
        return false;
      }
      if (got == 0) break;
      if (!take(buffer.get(), static_cast<size_t>(got), false)) return false;
    }
  }
  // The final call adds no bytes and passes `last` true, so what `raw` still holds is converted.
  // Even an empty input reaches `use` once.
  return take(nullptr, 0, true);
}
