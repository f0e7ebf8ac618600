/*
 * Merges and finishes naive Bayes counts, writes model bytes, turns load failures into messages
 * for the user, and records a training file's size and digest. AddBayesCounts folds one shard's
 * category and word counts into another model and keeps every count within kMaxCount.
 * FinishBayesCounts then turns such a model of counts into one that classifies.
 */
#include "model/model_file.h"

#include <vector>

#include "bayes/bayes_model.h"
#include "engine/corpus.h"
#include "fileio/atomic_output.h"
#include "fileio/safe_input.h"
#include "model/model_layout.h"
#include "model/sha256.h"

using model_layout::kMaxCount;

bool AddBayesCounts(CBayesModel& sum, const CBayesModel& shard) {
  CCategoryList& categories = sum.m_Categories;
  // The sum is widened to 64 bits so that it cannot wrap: 2,000,000,000 in sum plus 200,000,000 in
  // the shard is 2,200,000,000, above 2,147,483,647, so false returns here before sum changes.
  if (static_cast<int64_t>(categories.m_nTotal) + shard.m_Categories.m_nTotal > kMaxCount) return false;
  std::vector<int32_t> position;  // the shard's categories in the sum
  for (const auto& record : shard.m_Categories.m_lstCategories) {
    int32_t at = categories.IndexOf(record.m_strName);
    if (at < 0) {
      // A new name joins at the end. The next two lines zero its documents and step m_nTotal back
      // by one, so that only the shard's count, added below, is counted.
      categories.AddDocument(record.m_strName);
      --categories.m_nTotal;
      categories.m_lstCategories.back().m_nDocuments = 0;
      at = static_cast<int32_t>(categories.size()) - 1;
    }
    CCategoryRecord& target = categories.m_lstCategories[static_cast<size_t>(at)];
    // A false return here, or from the dictionary pass, can come after earlier categories or words
    // were already added, so sum may then hold part of the shard.
    if (static_cast<int64_t>(target.m_nDocuments) + record.m_nDocuments > kMaxCount) return false;
    target.m_nDocuments += record.m_nDocuments;
    categories.m_nTotal += record.m_nDocuments;
    position.push_back(at);
  }
  CWordDictionary& dictionary = sum.m_Dictionary;
  bool fits = true;
  shard.m_Dictionary.ForEachEntry([&](const CWordEntry& from) {
    // ForEachEntry goes on after an overflow, so every later entry returns at once.
    if (!fits) return;
    CWordEntry* entry = dictionary.AddOccurrences(from.m_strWord, HashWord(from.m_strWord));
    if (static_cast<int64_t>(entry->TotalCount()) + from.TotalCount() > kMaxCount) {
      fits = false;
      return;
    }
    for (const auto& occurrence : from.m_lstOccurrences) {
      if (occurrence.m_nCategory < 0) continue;
      // The shard's category index picks the position in sum that the category loop recorded for
      // it.
      const int32_t at = position[static_cast<size_t>(occurrence.m_nCategory)];
      entry->AddCount(at, dictionary.InternCategory(categories.m_lstCategories[static_cast<size_t>(at)].m_strName),
                      occurrence.m_nCount);
    }
  });
  return fits;
}

// Pruning comes first so that the distinct-word count and both probability steps see only the
// words that remain.
void FinishBayesCounts(CBayesModel& model, int32_t minOccurrences) {
  model.PruneRareWords(minOccurrences);
  model.CountDistinctWords();
  model.ComputeCategoryProbabilities();
  model.ComputeWordProbabilities();
}

int SaveModelFile(const std::string& path, std::string_view bytes) { return WriteFileAtomically(path, bytes); }

std::string ModelErrorMessage(const std::string& shownPath, const SModelLoad& load) {
  switch (load.error) {
    case EModelError::None:
      return {};
    case EModelError::Unreadable:
      // Unreadable carries its whole message in detail, without the path.
      return load.detail;
    case EModelError::NotAModel:
      // "Datoteka %s nije model Sortila (pogrešan potpis)."
      return "Datoteka " + shownPath + " nije model Sortila (" + load.detail + ").";
    case EModelError::NewerVersion:
      // "... zapisan je novijom inačicom formata (N); ovaj program čita inačicu 1."
      return "Model " + shownPath + " zapisan je novijom ina\xE8icom formata (" + std::to_string(load.version) +
             "); ovaj program \xE8ita ina\xE8icu " + std::to_string(kModelFormatVersion) + ".";
    case EModelError::Truncated:
      // "Model %s je krnj (skraćen): ..."
      return "Model " + shownPath + " je krnj (skra\xE6" "en): " + load.detail + ".";
    case EModelError::Damaged:
      // "Model %s je oštećen: ..."
      return "Model " + shownPath + " je o\x9A" "te\xE6" "en: " + load.detail + ".";
    case EModelError::Inconsistent:
      // "Model %s ima neispravan sadržaj: ..."
      return "Model " + shownPath + " ima neispravan sadr\x9E" "aj: " + load.detail + ".";
    case EModelError::OutOfMemory:
      return "Za model " + shownPath + " nema dovoljno memorije.";
  }
  return {};
}

bool DescribeTrainingFile(const std::string& path, SModelInfo& info) {
  CInputFile file = CInputFile::Open(path, kMaxCorpusBytes);
  if (!file.IsOpen()) return false;
  CSha256 hash;
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  for (;;) {
    const int64_t got = file.Read(buffer.data(), buffer.size());
    // A read error returns false before info is touched, because trainingBytes and the digest are
    // set only after the whole file has been read.
    if (got < 0) return false;
    if (got == 0) break;
    hash.Update(std::string_view(buffer.data(), static_cast<size_t>(got)));
    total += static_cast<uint64_t>(got);
  }
  info.trainingBytes = total;
  info.trainingSha256 = hash.Finish();
  return true;
}
