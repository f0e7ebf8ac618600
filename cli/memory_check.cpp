/*
 * Checks, before a run starts, whether its corpus surely needs more memory than the process can
 * get. MemoryRefused first bounds the record counts by file size alone, using the fact that no
 * record is shorter than kShortestRecordBytes. Only when that bound does not fit does it read the
 * files, counting records with CRecordCounter through the record loop. Both checks go through
 * LeastRunBytes, so the counted need never exceeds the bound and a run that passes the first check
 * would also pass the second.
 */
#include "cli/memory_check.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "engine/sinks.h"
#include "evaluation/classification_results.h"
#include "evaluation/predictions.h"
#include "settings/postavke.h"
#include "sound/term_corpus.h"

namespace {

// The shortest record that reaches its text: ".I \n", two lines the header
// reads (at least a line end each) and ".W\n".
constexpr uint64_t kShortestRecordBytes = 9;

// What a pass keeps per document whatever its words.
constexpr uint64_t kFaithfulTestBytes = sizeof(CDocumentOutcome) + sizeof(void*) + sizeof(SDocumentPrediction);
// A sound test document keeps its term document and its prediction; in training it keeps only the
// term document.
constexpr uint64_t kSoundTestBytes = sizeof(STermDocument) + sizeof(SDocumentPrediction);
constexpr uint64_t kSoundTrainingBytes = sizeof(STermDocument);

// Counts the records whose text the loop reaches.
class CRecordCounter final : public IRecordActions {
 public:
  // The two lines after the header are consumed here, as the header reader would, and the record
  // stays open until its text ends.
  void OnHeader(std::string_view, CLineReader& reader) override {
    ReadLineOrEmpty(reader);
    ReadLineOrEmpty(reader);
    m_open = true;
  }
  void OnTextLine(std::string_view) override {}
  void OnTextPiece(std::string_view, bool) override {}
  void OnEndOfText() override {
    // Only an end of text that follows a header is counted, and each record is counted once
    // because m_open is cleared.
    if (m_open) ++records;
    m_open = false;
  }
  int64_t records = 0;

 private:
  bool m_open = false;
};

std::optional<uint64_t> FileSize(const std::string& path) {
  struct stat status {};
  // An empty path, a failed stat or a file that is not regular (a pipe, a device) gives nothing,
  // which the size bound treats as zero records.
  if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

// Rounds up to whole mebibytes: 1 byte gives "1 MiB" and 1048577 bytes give "2 MiB".
std::string Mebibytes(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

}  // namespace

std::optional<uint64_t> MemoryAvailable() {
  std::optional<uint64_t> most;
  struct rlimit limit {};
  // Only a finite address-space limit counts. What the process holds is the first field of
  // /proc/self/statm in pages, which stays 0 if the file cannot be read; a process at or over its
  // limit gets 0.
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    uint64_t pages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    const uint64_t held = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const auto cap = static_cast<uint64_t>(limit.rlim_cur);
    most = cap > held ? cap - held : 0;
  }
  struct sysinfo info {};
  if (::sysinfo(&info) == 0 && info.totalram > 0) {
    // totalram and totalswap are in units of mem_unit bytes.
    const uint64_t machine =
        (static_cast<uint64_t>(info.totalram) + static_cast<uint64_t>(info.totalswap)) * info.mem_unit;
    most = most ? std::min(*most, machine) : machine;
  }
  return most;
}

std::optional<int64_t> RecordsWithText(const std::string& path) {
  const auto reader = CLineReader::OpenFile(path);
  if (!reader) return std::nullopt;
  CRecordCounter counter;
  CNullProgressSink progress;
  RunRecordLoop(*reader, counter, progress);
  // A read that fails partway gives nothing and not a partial count.
  if (reader->Failed()) return std::nullopt;
  return counter.records;
}

uint64_t LeastRunBytes(bool sound, bool classifies, int64_t training, int64_t test) {
  uint64_t bytes = 0;
  // Training documents are counted only for the sound variant, and test documents only when the
  // run classifies.
  if (sound) bytes += static_cast<uint64_t>(training) * kSoundTrainingBytes;
  if (classifies) bytes += static_cast<uint64_t>(test) * (sound ? kSoundTestBytes : kFaithfulTestBytes);
  return bytes;
}

bool MemoryRefused(const CliOptions& options, const CPostavke& settings, bool classifies, std::FILE* err) {
  const bool sound = options.sound.sound;
  const auto available = MemoryAvailable();
  if (!available) return false;
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine(progress, messages);
  engine.m_pPostavke = &settings;
  ApplyCorpusOptions(options, engine);
  const std::string trainingPath = engine.CorpusPath(true);
  const std::string testPath = classifies ? engine.CorpusPath(false) : std::string();
  // The most the files could hold, before reading them: no record is
  // shorter than kShortestRecordBytes.
  const auto most = [](const std::string& path) -> int64_t {
    const auto size = FileSize(path);
    // For example, a 900-byte file can hold at most 100 records.
    return size ? static_cast<int64_t>(*size / kShortestRecordBytes) : 0;
  };
  if (LeastRunBytes(sound, classifies, most(trainingPath), most(testPath)) <= *available) return false;
  // Training records are read only for the sound variant, where they count, and an unreadable file
  // counts as zero records.
  const int64_t training = sound ? RecordsWithText(trainingPath).value_or(0) : 0;
  const int64_t test = classifies ? RecordsWithText(testPath).value_or(0) : 0;
  const uint64_t need = LeastRunBytes(sound, classifies, training, test);
  if (need <= *available) return false;
  // "Za %lld dokumenata ovaj rad treba najmanje %s memorije, a dostupno je
  // najviše %s; rad nije započet."
  std::fprintf(err,
               "Za %lld dokumenata ovaj rad treba najmanje %s memorije, a dostupno je najvi\xC5\xA1" "e %s; "
               "rad nije zapo\xC4\x8D" "et.\n",
               static_cast<long long>(training + test), Mebibytes(need).c_str(), Mebibytes(*available).c_str());
  std::fflush(err);
  return true;
}
