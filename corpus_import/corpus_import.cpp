/*
 * Imports labelled text into a training and a test corpus file. After checking the options,
 * ImportCorpus has the format's reader fill the context's documents, drops those named to be left
 * out, and splits the rest by category line with a seeded generator, so the same sources and seed
 * give the same files. Output folders that did not exist are created first and removed again when
 * writing fails.
 */
#include "corpus_import/corpus_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "corpus_import/import_context.h"

namespace corpus_import {

namespace {

// splitmix64: a small generator whose sequence is the same on every platform.
class CSplitMix {
 public:
  explicit CSplitMix(uint64_t seed) : m_state(seed) {}
  // Each call advances the state by a fixed step and mixes it, so a given seed always yields the
  // same sequence.
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound), without modulo bias.
  uint64_t Below(uint64_t bound) {
    // limit is the largest multiple of bound not above UINT64_MAX; values at or past it are drawn
    // again, so every remainder is equally likely. bound must not be 0; the shuffle passes 2 or
    // more.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t value = 0;
    do {
      value = Next();
    } while (value >= limit);
    return value % bound;
  }

 private:
  uint64_t m_state;
};

uint64_t HashText(std::string_view text) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Every name followed by ';': the key of a split group.
std::string GroupKey(const std::vector<std::string>& names) {
  std::string line;
  for (const auto& name : names) line += name + ';';
  return line;
}

// Distinct category lines are gathered first, then their names, so a name on several lines counts
// once: lines a;b and b;c give 3.
int32_t CountCategories(const ImportContext& context, const std::vector<const ImportedDocument*>& documents) {
  std::set<uint32_t> lines;
  for (const auto* document : documents) lines.insert(document->categories);
  std::set<std::string_view> names;
  for (const uint32_t line : lines) {
    for (const auto& name : context.CategoryNames(line)) names.insert(name);
  }
  return static_cast<int32_t>(names.size());
}

bool ReadSources(ImportContext& context) {
  switch (context.options().format) {
    case SourceFormat::Folders:
      return ReadFolders(context);
    case SourceFormat::Csv:
      return ReadCsv(context);
    case SourceFormat::ReutersSgml:
      return ReadReutersSgml(context);
    case SourceFormat::Smart:
      return ReadSmart(context);
  }
  return false;
}

}  // namespace

void AssignStratifiedSplit(ImportContext& context, double share, uint64_t seed) {
  auto& documents = context.documents();
  std::map<uint32_t, std::vector<size_t>> groups;
  for (size_t i = 0; i < documents.size(); ++i) {
    // Only documents their source left without a split are grouped, by category line; the others
    // keep their split.
    if (documents[i].split == Split::Unassigned) groups[documents[i].categories].push_back(i);
  }
  for (auto& [id, members] : groups) {
    const std::string line = GroupKey(context.CategoryNames(id));
    // Sorted by number before shuffling, so the outcome does not depend on the order the reader
    // produced.
    std::sort(members.begin(), members.end(),
              [&](size_t a, size_t b) { return documents[a].number < documents[b].number; });
    // Each group draws from its own sequence, so that adding a category
    // leaves the others' choices alone.
    CSplitMix random(seed ^ HashText(line));
    // Fisher–Yates shuffle: each position from the end swaps with a uniformly chosen position at
    // or before it.
    for (size_t i = members.size(); i > 1; --i) std::swap(members[i - 1], members[random.Below(i)]);
    const size_t n = members.size();
    // With share 0.3, a group of 7 sends 2 to test (2.1 rounded); a group of 1 with share 0.5
    // rounds up to 1, which the next line lowers to 0.
    auto tests = static_cast<size_t>(std::llround(static_cast<double>(n) * share));
    if (tests >= n) tests = n - 1;  // every category line keeps a training document
    for (size_t i = 0; i < n; ++i) documents[members[i]].split = i < tests ? Split::Test : Split::Training;
  }
}

ImportResult ImportCorpus(const ImportOptions& options, const ProgressCallback& progress) {
  ImportResult result;
  ImportContext context(options, progress, result);
  // Set before the checks so that each early return carries it, and cleared once they pass.
  result.failure = ImportFailure::BadOptions;
  if (options.sources.empty()) {
    result.error = "Nije navedena nijedna izvorna datoteka.";
    return result;
  }
  if (options.name.empty() || options.name.find('/') != std::string::npos) {
    result.error = "Ime korpusa ne smije biti prazno ni sadr\xC5\xBE" "avati '/'.";
    return result;
  }
  // Written as a negation so that a NaN share is refused as well.
  if (!(options.testShare >= 0.0 && options.testShare < 1.0)) {
    result.error = "Udio testnih dokumenata mora biti izme\xC4\x91u 0 i 1.";
    return result;
  }
  result.failure = ImportFailure::None;
  // A false from the reader ends the import, with the result as the reading left it.
  if (!ReadSources(context)) return result;

  if (!context.Report(ImportProgress::Stage::Splitting, 0, 1)) return result;
  auto& documents = context.documents();
  if (!options.leaveOut.empty()) {
    const std::set<int32_t> leaveOut(options.leaveOut.begin(), options.leaveOut.end());
    std::vector<ImportedDocument> kept;
    kept.reserve(documents.size());
    for (auto& document : documents) {
      if (leaveOut.count(document.number) != 0) {
        context.Skip("dokument " + std::to_string(document.number), SkipReason::LeftOut);
      } else {
        kept.push_back(std::move(document));
      }
    }
    documents = std::move(kept);
  }
  AssignStratifiedSplit(context, options.testShare, options.seed);

  std::vector<const ImportedDocument*> training;
  std::vector<const ImportedDocument*> test;
  for (const auto& document : documents) (document.split == Split::Test ? test : training).push_back(&document);
  const auto byNumber = [](const ImportedDocument* a, const ImportedDocument* b) { return a->number < b->number; };
  std::stable_sort(training.begin(), training.end(), byNumber);
  std::stable_sort(test.begin(), test.end(), byNumber);
  if (training.empty()) {
    result.failure = ImportFailure::NoDocuments;
    result.error = "Nijedan dokument nije ostao za skup za u\xC4\x8D" "enje.";
    return result;
  }

  if (!context.Report(ImportProgress::Stage::Splitting, 1, 1)) return result;

  // The folders that the import creates, deepest last, removed again when it fails.
  std::error_code ec;
  std::vector<std::filesystem::path> created;
  // Walks up from the output folder while each level is missing, putting each at the front, so
  // `created` runs from the outermost missing folder inwards; the root ends the walk.
  for (auto folder = options.outputDir; !folder.empty() && !std::filesystem::exists(folder, ec);
       folder = folder.parent_path()) {
    created.insert(created.begin(), folder);
    if (folder == folder.parent_path()) break;
  }
  const auto removeCreated = [&] {
    for (auto it = created.rbegin(); it != created.rend(); ++it) std::filesystem::remove(*it, ec);
  };
  for (const auto& folder : created) {
    // create_directory gives false without an error when the folder already exists, so only a set
    // error code is a failure.
    if (!std::filesystem::create_directory(folder, ec) && ec) {
      result.failure = ImportFailure::Write;
      result.error = "Mapa " + ShowPath(options.outputDir) + " ne mo\xC5\xBE" "e se stvoriti (" +
                     SystemReason(ec.value()) + ").";
      removeCreated();
      return result;
    }
  }
  result.training = {options.outputDir / (options.name + "Training.txt"), static_cast<int32_t>(training.size()),
                     CountCategories(context, training)};
  result.test = {options.outputDir / (options.name + "Test.txt"), static_cast<int32_t>(test.size()),
                 CountCategories(context, test)};
  if (!WriteFilePair(context, result.training.path, training, result.test.path, test, result.error)) {
    // A cancelled write leaves no error text, as ImportResult sets one only for a failure.
    if (result.cancelled) result.error.clear();
    else result.failure = ImportFailure::Write;
    removeCreated();
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace corpus_import
