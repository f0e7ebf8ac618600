/*
 * Writes a trained model in the layout Decode reads: signature, format version, section count,
 * then each section as its tag, a 64-bit length and its payload, and finally a SHA-256 of
 * everything before it. Each section is first built in a CByteWriter of its own, so its length is
 * known before it is appended. INFO and SETS always come first. After them at most one model is
 * written: sound is chosen over naive Bayes and naive Bayes over k-NN when more than one pointer
 * is given, and none is written when all are null.
 */
#include "model/model_file.h"

#include <vector>

#include "bayes/bayes_model.h"
#include "engine/corpus.h"
#include "knn/knn_model.h"
#include "model/byte_io.h"
#include "model/model_layout.h"
#include "model/sha256.h"
#include "settings/sound_options.h"
#include "sound/sound_classifier.h"

using namespace model_layout;

namespace {

// The decoder takes the first four bytes of each section header as the tag, so the tag is written
// raw with no length of its own.
void AddSection(CByteWriter& file, std::string_view tag, CByteWriter& section) {
  file.Raw(tag);
  file.U64(section.Bytes().size());
  file.Raw(section.Bytes());
}

// Field order must match ReadInfo exactly; the digest is written raw with no length prefix.
void EncodeInfo(CByteWriter& out, const SModelInfo& info) {
  out.U8(static_cast<uint8_t>(info.algorithm));
  out.U8(static_cast<uint8_t>(info.variant));
  out.U8(static_cast<uint8_t>((info.partial ? kFlagPartial : 0) | (info.merged ? kFlagMerged : 0)));
  out.Str(info.programVersion);
  out.Str(info.trainingFile);
  out.U64(info.trainingBytes);
  out.Raw(std::string_view(reinterpret_cast<const char*>(info.trainingSha256.data()), info.trainingSha256.size()));
  out.I32(info.records);
  out.Str(info.date);
  out.Str(info.corpusName);
}

// Stop words are written as a count followed by each word, the layout ReadSettings reads back.
void EncodeSettings(CByteWriter& out, const SModelInfo& info) {
  out.U8(info.useStopWords ? 1 : 0);
  out.I32(info.minWordLength);
  out.I32(info.minOccurrences);
  out.I32(info.k);
  out.Str(info.soundOptions);
  out.U32(static_cast<uint32_t>(info.stopWords.size()));
  for (const auto& word : info.stopWords) out.Str(word);
}

void EncodeCategories(CByteWriter& out, const CCategoryList& categories) {
  out.U32(static_cast<uint32_t>(categories.size()));
  for (const auto& record : categories.m_lstCategories) {
    out.Str(record.m_strName);
    out.I32(record.m_nDocuments);
  }
}

// The word count precedes the entries, so a first pass over the dictionary counts them and a
// second writes them.
void EncodeBayesWords(CByteWriter& out, const CBayesModel& model) {
  uint32_t words = 0;
  model.m_Dictionary.ForEachEntry([&](const CWordEntry&) { ++words; });
  out.U32(words);
  model.m_Dictionary.ForEachEntry([&](const CWordEntry& entry) {
    out.Str(entry.m_strWord);
    uint32_t listed = 0;
    // Occurrences with a negative category are skipped. They are counted first so that the record
    // count written matches the records that follow.
    for (const auto& occurrence : entry.m_lstOccurrences) listed += occurrence.m_nCategory >= 0 ? 1 : 0;
    out.U32(listed);
    for (const auto& occurrence : entry.m_lstOccurrences) {
      if (occurrence.m_nCategory < 0) continue;
      out.U32(static_cast<uint32_t>(occurrence.m_nCategory));
      out.I32(occurrence.m_nCount);
    }
  });
}

// Terms are written in id order, which lets the decoder check that the t-th word gets id t.
void EncodeKnn(CByteWriter& terms, CByteWriter& vectors, const CKnnModel& model) {
  const CTermIndex& index = model.m_TermIndex;
  terms.U32(static_cast<uint32_t>(index.Size()));
  for (uint32_t id = 0; id < index.Size(); ++id) {
    terms.Str(index.Entry(id).m_strWord);
    terms.I32(index.Entry(id).m_nCount);
  }
  vectors.U32(static_cast<uint32_t>(model.m_lstVectors.size()));
  for (size_t v = 0; v < model.m_lstVectors.size(); ++v) {
    const CDocumentVector& vector = *model.m_lstVectors[v];
    // A category name missing from the list is written as index 0.
    vectors.U32(static_cast<uint32_t>(std::max(model.m_Categories.IndexOf(vector.m_strCategory), 0)));
    // A term list shared with the previous vector is written as the flag alone, and the decoder
    // copies the previous list for it.
    const bool shared = v > 0 && vector.m_lstTerms.Shares(model.m_lstVectors[v - 1]->m_lstTerms);
    vectors.U8(shared ? 1 : 0);
    if (shared) continue;
    const CTermList& list = vector.m_lstTerms;
    vectors.U32(static_cast<uint32_t>(list.size()));
    for (const SSegment& segment : list.Segments()) {
      uint32_t id = segment.m_nWord;
      // Segments of a list tied to another index are mapped to this index by their word; a word
      // this index lacks is written as id 0.
      if (list.Index() != &index) {
        const uint32_t* found = index.FindId(list.Word(segment));
        id = found != nullptr ? *found : 0;
      }
      vectors.U32(id);
      vectors.I32(segment.m_nCount);
      vectors.F32(segment.m_fWeight);
    }
  }
}

// Writes fields in the order ReadSound reads them. Vocabulary words and category names go out in
// id order, so their positions are their ids.
void EncodeSound(CByteWriter& out, const CSoundClassifier& classifier) {
  out.Str(SerializeSoundOptions(classifier.ChosenOptions()));
  // The options text rounds the smoothing to 6 digits: the exact value too.
  out.F64(classifier.ChosenOptions().alpha);
  out.F64(classifier.CrossValidatedF1());
  out.U32(static_cast<uint32_t>(classifier.Thresholds().size()));
  for (const float threshold : classifier.Thresholds()) out.F32(threshold);
  const CTermVocabulary& vocabulary = classifier.Vocabulary();
  out.U32(static_cast<uint32_t>(vocabulary.size()));
  for (size_t t = 0; t < vocabulary.size(); ++t) out.Str(vocabulary.Word(static_cast<int32_t>(t)));
  out.U32(static_cast<uint32_t>(vocabulary.Categories().size()));
  for (const auto& name : vocabulary.Categories()) out.Str(name);
  const auto& documents = classifier.FittedDocuments();
  out.U32(static_cast<uint32_t>(documents.size()));
  for (const auto& document : documents) {
    out.I32(document.number);
    out.U32(static_cast<uint32_t>(document.categories.size()));
    for (const int32_t category : document.categories) out.I32(category);
    out.U32(static_cast<uint32_t>(document.terms.size()));
    for (const auto& [term, count] : document.terms) {
      out.I32(term);
      out.I32(count);
    }
  }
}

}  // namespace

std::string EncodeModel(const SModelInfo& info, const CBayesModel* bayes, const CKnnModel* knn,
                        const CSoundClassifier* sound) {
  CByteWriter file;
  file.Raw(kSignature);
  file.U32(kModelFormatVersion);
  // Sections are kept in order with their writers, so the count can be written before any of them.
  std::vector<std::pair<std::string_view, CByteWriter>> sections;
  sections.emplace_back(kInfoTag, CByteWriter());
  EncodeInfo(sections.back().second, info);
  sections.emplace_back(kSettingsTag, CByteWriter());
  EncodeSettings(sections.back().second, info);
  if (sound != nullptr) {
    sections.emplace_back(kSoundTag, CByteWriter());
    EncodeSound(sections.back().second, *sound);
  } else if (bayes != nullptr) {
    sections.emplace_back(kCategoriesTag, CByteWriter());
    EncodeCategories(sections.back().second, bayes->m_Categories);
    sections.emplace_back(kBayesWordsTag, CByteWriter());
    EncodeBayesWords(sections.back().second, *bayes);
  } else if (knn != nullptr) {
    sections.emplace_back(kCategoriesTag, CByteWriter());
    EncodeCategories(sections.back().second, knn->m_Categories);
    sections.emplace_back(kTermsTag, CByteWriter());
    sections.emplace_back(kVectorsTag, CByteWriter());
    // Terms and vectors are filled by one pass, so both writers are taken from the end after both
    // are added.
    const size_t n = sections.size();
    EncodeKnn(sections[n - 2].second, sections[n - 1].second, *knn);
  }
  file.U32(static_cast<uint32_t>(sections.size()));
  for (auto& [tag, section] : sections) AddSection(file, tag, section);
  // The digest covers the signature, the header and all sections, the same bytes Decode hashes as
  // its body.
  const CSha256::Digest digest = CSha256::Of(file.Bytes());
  file.Raw(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  return std::move(file.Bytes());
}

// Copies the chosen options into info: the minimum occurrence count of the algorithm in use, and k
// taken from the options for k-NN or from faithfulK, supplied by the caller, for naive Bayes.
void TakeSoundSettings(const CSoundClassifier& classifier, bool knn, int32_t faithfulK, SModelInfo& info) {
  const SSoundOptions& chosen = classifier.ChosenOptions();
  info.minOccurrences = knn ? chosen.knnMinOccurrences : chosen.bayesMinOccurrences;
  info.k = knn ? chosen.k : faithfulK;
  info.soundOptions = SerializeSoundOptions(chosen);
}
