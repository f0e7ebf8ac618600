/*
 * Turns the bytes of a saved model back into a CTrainedModel, or into an SModelLoad that names an
 * error kind and a detail text. Decode checks the signature, the format version and the declared
 * section lengths, then the SHA-256 over everything before the final digest, and only then reads
 * sections by tag. INFO and SETS are read first, since the bounds on the settings depend on the
 * variant INFO gives. Then come either the sound section, or the categories with the naive Bayes
 * words, or the categories with the k-NN terms and vectors. The Read functions share an SFailure
 * that Decode turns into a refusal, and categories are read before the sections that refer to them
 * by index.
 */
#include "model/model_file.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "bayes/bayes_model.h"
#include "bayes/sound_bayes.h"
#include "engine/corpus.h"
#include "engine/text_format.h"
#include "fileio/atomic_output.h"
#include "fileio/safe_input.h"
#include "knn/knn_model.h"
#include "knn/sound_knn.h"
#include "model/byte_io.h"
#include "model/sha256.h"
#include "settings/sound_options.h"
#include "sound/sound_classifier.h"
#include "model/model_layout.h"

using namespace model_layout;

namespace {

// ---- Reading ----

// A failure while decoding: the kind and what was wrong.
struct SFailure {
  // Stays None until a Read function fills it; its kind and text are passed unchanged to Refuse.
  EModelError error = EModelError::None;
  std::string detail;
};


// Reads INFO in its fixed field order. Every field is read before the reader is checked once, so a
// payload that is short or has bytes left over is refused as Inconsistent before any value is
// judged.
bool ReadInfo(std::string_view bytes, SModelInfo& info, SFailure& failure) {
  CByteReader in(bytes);
  const uint8_t algorithm = in.U8();
  const uint8_t variant = in.U8();
  const uint8_t flags = in.U8();
  info.programVersion = in.Str();
  info.trainingFile = in.Str();
  info.trainingBytes = in.U64();
  const std::string_view digest = in.Take(kDigestBytes);
  info.records = in.I32();
  info.date = in.Str();
  info.corpusName = in.Str();
  if (in.Failed() || !in.AtEnd()) {
    failure = {EModelError::Inconsistent, "odjeljak INFO nije duljine koju najavljuje"};
    return false;
  }
  // Only algorithm and variant values 0 and 1 are accepted before the casts to the enums, and the
  // flags byte may carry no bit besides the partial and merged flags.
  if (algorithm > 1 || variant > 1 || (flags & ~(kFlagPartial | kFlagMerged)) != 0) {
    failure = {EModelError::Inconsistent, "nepoznat algoritam, ina\xE8ica ili oznaka"};
    return false;
  }
  info.algorithm = static_cast<EModelAlgorithm>(algorithm);
  info.variant = static_cast<EModelVariant>(variant);
  info.partial = (flags & kFlagPartial) != 0;
  info.merged = (flags & kFlagMerged) != 0;
  // A partial model is allowed only for the faithful naive Bayes; any other combination with the
  // flag is refused.
  if (info.partial && (info.algorithm != EModelAlgorithm::Bayes || info.variant != EModelVariant::Faithful)) {
    failure = {EModelError::Inconsistent, "djelomi\xE8" "an model mo\x9E" "e biti samo izvorni naivni Bayes"};
    return false;
  }
  // The digest view is copied only now, after Failed() has been checked, so it is known to hold
  // kDigestBytes bytes.
  for (size_t i = 0; i < kDigestBytes; ++i) info.trainingSha256[i] = static_cast<uint8_t>(digest[i]);
  return true;
}

// Needs info.variant from ReadInfo, since the upper bound on k depends on it.
bool ReadSettings(std::string_view bytes, SModelInfo& info, SFailure& failure) {
  CByteReader in(bytes);
  const uint8_t stopWords = in.U8();
  info.minWordLength = in.I32();
  info.minOccurrences = in.I32();
  info.k = in.I32();
  info.soundOptions = in.Str();
  const uint32_t count = in.Count(kStringBytes);
  info.stopWords.reserve(count);
  // The loop stops at the first failed read, and the check after it reports that failure.
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) info.stopWords.emplace_back(in.Str());
  if (in.Failed() || !in.AtEnd() || stopWords > 1) {
    failure = {EModelError::Inconsistent, "odjeljak SETS nije ispravan"};
    return false;
  }
  info.useStopWords = stopWords == 1;
  const bool faithful = info.variant == EModelVariant::Faithful;
  // The accepted bounds are: minOccurrences at least 0, minWordLength from -1 to 1000, and k from
  // 1 up to 15 for the faithful variant or 1000 otherwise. For example, a faithful model with k =
  // 16 is refused.
  if (info.minOccurrences < 0 || info.minWordLength < -1 || info.minWordLength > 1000 || info.k < 1 ||
      info.k > (faithful ? 15 : 1000)) {
    failure = {EModelError::Inconsistent, "postavke izvan dopu\x9Atenog raspona"};
    return false;
  }
  return true;
}

// Each category must have at least one document and a name not seen before. The sum is kept in 64
// bits so it can be compared with kMaxCount without overflowing, and it becomes m_nTotal only when
// it fits.
bool ReadCategories(std::string_view bytes, CCategoryList& categories, SFailure& failure) {
  CByteReader in(bytes);
  const uint32_t count = in.Count(kStringBytes + 4);
  int64_t total = 0;
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
    const std::string_view name = in.Str();
    const int32_t documents = in.I32();
    if (in.Failed()) break;
    if (documents < 1 || categories.IndexOf(name) >= 0) {
      failure = {EModelError::Inconsistent, "kategorija bez dokumenata ili dvaput navedena"};
      return false;
    }
    categories.AddDocument(name);
    // AddDocument appended the record; its document count is then taken from the file.
    categories.m_lstCategories.back().m_nDocuments = documents;
    total += documents;
  }
  if (in.Failed() || !in.AtEnd() || total > kMaxCount) {
    failure = {EModelError::Inconsistent, "odjeljak CATS nije ispravan"};
    return false;
  }
  categories.m_nTotal = static_cast<int32_t>(total);
  return true;
}

// Needs the categories already read, because each word record refers to a category by its index in
// that list. The names are interned once, so every record of a category reuses the same view.
bool ReadBayesWords(std::string_view bytes, CBayesModel& model, SFailure& failure) {
  CByteReader in(bytes);
  CWordDictionary& dictionary = model.m_Dictionary;
  const auto categories = static_cast<uint32_t>(model.m_Categories.size());
  std::vector<std::string_view> names;
  for (const auto& record : model.m_Categories.m_lstCategories) names.push_back(dictionary.InternCategory(record.m_strName));
  std::vector<uint32_t> seenIn(categories, 0);  // per category: the last word (1-based) with a record there
  const uint32_t words = in.Count(kStringBytes + 4);
  dictionary.ReserveWords(words);
  const auto bad = [&failure](const char* what) {
    failure = {EModelError::Inconsistent, what};
    return false;
  };
  for (uint32_t w = 0; w < words && !in.Failed(); ++w) {
    const std::string_view word = in.Str();
    const uint32_t records = in.Count(8);
    if (in.Failed()) break;
    const int32_t before = dictionary.m_nWords;
    CWordEntry* entry = dictionary.AddOccurrences(word, HashWord(word));
    // A duplicate word is detected by the dictionary's word count not growing after
    // AddOccurrences.
    if (dictionary.m_nWords == before) return bad("rije\xE8 je dvaput u rje\xE8niku");
    int64_t total = 0;
    for (uint32_t r = 0; r < records && !in.Failed(); ++r) {
      const uint32_t category = in.U32();
      const int32_t count = in.I32();
      if (in.Failed()) break;
      if (category >= categories || count < 1) return bad("zapis rije\xE8i s nepoznatom kategorijom ili bez pojavljivanja");
      // seenIn holds w + 1 rather than w, so its zero start never matches the first word. A second
      // record for the same category under one word is refused.
      if (seenIn[category] == w + 1) return bad("rije\xE8 ima dva zapisa iste kategorije");
      seenIn[category] = w + 1;
      total += count;
      // The total per word is summed in 64 bits and must stay within kMaxCount before the count is
      // narrowed to 32 bits.
      if (total > kMaxCount) return bad("broj pojavljivanja rije\xE8i prelazi 32 bita");
      entry->AddCount(static_cast<int32_t>(category), names[category], count);
    }
  }
  if (in.Failed() || !in.AtEnd()) return bad("odjeljak NBWD nije ispravan");
  return true;
}

// Terms must be read before vectors. Segments are checked against the index size and ordered by
// its Rank, which UpdateOrder sets only after every term is in.
bool ReadKnn(std::string_view termBytes, std::string_view vectorBytes, CKnnModel& model, SFailure& failure) {
  const auto bad = [&failure](const char* what) {
    failure = {EModelError::Inconsistent, what};
    return false;
  };
  CTermIndex& index = model.m_TermIndex;
  {
    CByteReader in(termBytes);
    const uint32_t terms = in.Count(kStringBytes + 4);
    for (uint32_t t = 0; t < terms && !in.Failed(); ++t) {
      const std::string_view word = in.Str();
      const int32_t count = in.I32();
      if (in.Failed()) break;
      if (count < 0) return bad("rije\xE8 s negativnim brojem pojavljivanja");
      // Term ids follow the order in the file: the t-th word must get id t, and any other id is
      // taken as a repeated word.
      if (index.IdOf(word, HashWord(word)) != t) return bad("rije\xE8 je dvaput u indeksu");
      index.AddOccurrences(t, count);
    }
    if (in.Failed() || !in.AtEnd()) return bad("odjeljak KNTI nije ispravan");
  }
  index.UpdateOrder();
  CByteReader in(vectorBytes);
  const uint32_t vectors = in.Count(5);
  const auto categories = static_cast<uint32_t>(model.m_Categories.size());
  model.m_lstVectors.reserve(vectors);
  for (uint32_t v = 0; v < vectors && !in.Failed(); ++v) {
    const uint32_t category = in.U32();
    const uint8_t shared = in.U8();
    if (in.Failed()) break;
    // The category must index the list read from the categories section, and the shared byte must
    // be 0 or 1. The first vector cannot be shared, since it has no predecessor.
    if (category >= categories || shared > 1 || (shared == 1 && v == 0)) return bad("neispravan vektor dokumenta");
    auto vector = std::make_unique<CDocumentVector>();
    vector->m_strCategory = model.m_Categories.m_lstCategories[category].m_strName;
    if (shared == 1) {
      // A shared vector copies the term list of the vector just before it and reads no segments of
      // its own.
      vector->m_lstTerms = model.m_lstVectors.back()->m_lstTerms;
    } else {
      const uint32_t segments = in.Count(12);
      // A fresh list is bound to the model's own term index before its segments are filled in.
      vector->m_lstTerms.UseIndex(&index);
      if (segments > 0) {
        std::vector<SSegment>& list = vector->m_lstTerms.MutableSegments();
        list.reserve(segments);
        for (uint32_t s = 0; s < segments && !in.Failed(); ++s) {
          SSegment segment;
          segment.m_nWord = in.U32();
          segment.m_nCount = in.I32();
          segment.m_fWeight = in.F32();
          if (in.Failed()) break;
          // A segment needs an indexed word, a count of at least 1 and a finite, non-negative
          // weight.
          if (segment.m_nWord >= index.Size() || segment.m_nCount < 1 || !std::isfinite(segment.m_fWeight) ||
              segment.m_fWeight < 0.0f) {
            return bad("neispravan segment vektora");
          }
          // Segments in the order of their words, each word once.
          if (!list.empty() && index.Rank(list.back().m_nWord) >= index.Rank(segment.m_nWord)) {
            // Ranks must rise strictly. Ranks 4 then 4 mean a repeated word and 4 then 2 a wrong
            // order; both are refused.
            return bad("segmenti vektora nisu poredani");
          }
          list.push_back(segment);
        }
      }
    }
    model.AddVector(std::move(vector));
  }
  if (in.Failed() || !in.AtEnd()) return bad("odjeljak KNVC nije ispravan");
  return true;
}

// Reads, in the order EncodeSound writes them: the options text with the exact smoothing, the
// cross-validated F1, thresholds, vocabulary, category names and fitted documents. It then
// restores a classifier of the algorithm INFO names.
bool ReadSound(std::string_view bytes, const SModelInfo& info, std::unique_ptr<CSoundClassifier>& classifier,
               SFailure& failure) {
  const auto bad = [&failure](const char* what) {
    failure = {EModelError::Inconsistent, what};
    return false;
  };
  CByteReader in(bytes);
  CSoundClassifier::SLearned learned;
  // A model written before the words could be runs of letters names no
  // word rule: it read its words as the faithful classifiers do.
  SSoundOptions before;
  before.words = EWordRule::Faithful;
  // Nor word pairs: one written before them had none.
  before.wordPairs = SSoundOptions::Toggle::Off;
  // The stored options text is parsed over the defaults above, so a setting it leaves out takes
  // the value set there.
  learned.options = ParseSoundOptions(in.Str(), before);
  // An explicit Toggle::Auto for word pairs is turned off as well.
  if (learned.options.wordPairs == SSoundOptions::Toggle::Auto) learned.options.wordPairs = SSoundOptions::Toggle::Off;
  const double alpha = in.F64();
  // k-NN has no smoothing: its alpha stays at "auto" (0).
  const bool knn = info.algorithm == EModelAlgorithm::Knn;
  // !isfinite refuses NaN and infinities. k-NN accepts alpha = 0 while naive Bayes needs it above
  // 0, so alpha = 0 in a Bayes model is refused.
  if (!std::isfinite(alpha) || !(knn ? alpha >= 0.0 : alpha > 0.0)) return bad("zagla\x9Aivanje nije pozitivan broj");
  // The exact value replaces the one parsed from the options text.
  learned.options.alpha = alpha;
  // A k-NN model written before its scores could weigh category centroids
  // names none: it scored by the votes alone.
  if (knn && learned.options.knnCentroid == SSoundOptions::kAutoCentroid) learned.options.knnCentroid = 0;
  // Nor did one written before its words could be weighed by their
  // chi-square: its vectors weigh them by the idf alone.
  if (knn && learned.options.knnChiWeights == SSoundOptions::Toggle::Auto) {
    learned.options.knnChiWeights = SSoundOptions::Toggle::Off;
  }
  // Nor did one written before the centroid cosines could be scaled per category.
  if (knn && learned.options.knnCentroidScale == SSoundOptions::Toggle::Auto) {
    learned.options.knnCentroidScale = SSoundOptions::Toggle::Off;
  }
  // Nor did a naive Bayes model written before scores could be standardised:
  // its thresholds are for raw scores.
  if (!knn && learned.options.bayesStandardise == SSoundOptions::Toggle::Auto) {
    learned.options.bayesStandardise = SSoundOptions::Toggle::Off;
  }
  // Nor did one written before the idf could be left out: its tf-idf weighed by it.
  if (!knn && learned.options.bayesIdf == SSoundOptions::Toggle::Auto) learned.options.bayesIdf = SSoundOptions::Toggle::On;
  learned.crossValidatedF1 = in.F64();
  const uint32_t thresholds = in.Count(4);
  learned.thresholds.reserve(thresholds);
  for (uint32_t i = 0; i < thresholds && !in.Failed(); ++i) {
    const float threshold = in.F32();
    // Only NaN is refused; infinite thresholds are kept.
    if (std::isnan(threshold)) return bad("prag nije broj");
    learned.thresholds.push_back(threshold);
  }
  const uint32_t words = in.Count(kStringBytes);
  for (uint32_t t = 0; t < words && !in.Failed(); ++t) {
    const std::string_view word = in.Str();
    if (in.Failed()) break;
    // Vocabulary ids must come out in file order; a word whose id differs from t is taken as a
    // repeat.
    if (learned.vocabulary.Add(word, HashWord(word)) != static_cast<int32_t>(t)) return bad("rije\xE8 je dvaput u rje\xE8niku");
  }
  const uint32_t categories = in.Count(kStringBytes);
  for (uint32_t c = 0; c < categories && !in.Failed(); ++c) {
    const std::string_view name = in.Str();
    if (in.Failed()) break;
    if (learned.vocabulary.AddCategory(name) != static_cast<int32_t>(c)) return bad("kategorija je dvaput navedena");
  }
  // Thresholds are optional, but when present there must be one per category. This is checked only
  // now, once the category count is known.
  if (!learned.thresholds.empty() && learned.thresholds.size() != categories) return bad("pragova nema za svaku kategoriju");
  const uint32_t documents = in.Count(12);
  learned.documents.reserve(documents);
  for (uint32_t d = 0; d < documents && !in.Failed(); ++d) {
    STermDocument document;
    document.number = in.I32();
    const uint32_t labels = in.Count(4);
    for (uint32_t i = 0; i < labels && !in.Failed(); ++i) {
      const int32_t category = in.I32();
      // Labels index the category names just read and are refused when out of range; each label's
      // name is stored beside it.
      if (category < 0 || static_cast<uint32_t>(category) >= categories) return bad("dokument s nepoznatom kategorijom");
      document.categories.push_back(category);
      document.names.push_back(learned.vocabulary.Categories()[static_cast<size_t>(category)]);
    }
    const uint32_t terms = in.Count(8);
    document.terms.reserve(terms);
    for (uint32_t i = 0; i < terms && !in.Failed(); ++i) {
      const int32_t term = in.I32();
      const int32_t count = in.I32();
      if (in.Failed()) break;
      // Term ids must be in range and strictly increasing, each with a count of at least 1. For
      // example, terms 3, 5, 5 are refused at the second 5.
      if (term < 0 || static_cast<uint32_t>(term) >= words || count < 1 ||
          (!document.terms.empty() && document.terms.back().first >= term)) {
        return bad("neispravne rije\xE8i dokumenta");
      }
      document.terms.emplace_back(term, count);
    }
    // Skipped when the reader failed, so a cut section reaches the final check and its message.
    if (!in.Failed() && document.categories.empty()) return bad("dokument bez kategorije");
    learned.documents.push_back(std::move(document));
  }
  if (in.Failed() || !in.AtEnd()) return bad("odjeljak SNDS nije ispravan");
  // The dataset name comes from INFO, not from this section.
  learned.dataset = info.corpusName;
  // options is copied before learned is moved into Restore. The classifier and scorer are then
  // built from values the move cannot have emptied, whatever order the arguments are evaluated in.
  const SSoundOptions options = learned.options;
  if (info.algorithm == EModelAlgorithm::Bayes) {
    classifier = MakeSoundBayes(options);
    classifier->Restore(std::make_unique<CSoundBayesScorer>(options), std::move(learned));
  } else {
    classifier = MakeSoundKnn(options);
    classifier->Restore(std::make_unique<CSoundKnnScorer>(options), std::move(learned));
  }
  return true;
}

// The sections of a file, found by walking their declared lengths.
struct SSection {
  // Both views point into the bytes given to Decode and stay valid only as long as those bytes do.
  std::string_view tag;
  std::string_view payload;
};

// Builds a load carrying only the error kind and detail; it sets no model.
SModelLoad Refuse(EModelError error, std::string detail) {
  SModelLoad load;
  load.error = error;
  load.detail = std::move(detail);
  return load;
}

// Tags come straight from the file, so any byte outside printable ASCII is shown as '?'; a tag
// with a zero byte prints with '?' in its place.
std::string TagText(std::string_view tag) {
  std::string text;
  for (const char c : tag) text += (c >= 0x20 && c < 0x7F) ? c : '?';
  return text;
}

SModelLoad Decode(std::string_view bytes) {
  // Only the bytes present are compared with the signature. An empty file, or one cut inside the
  // signature, passes here and is reported as Truncated by the size check below rather than as
  // NotAModel.
  if (bytes.substr(0, kSignature.size()) != kSignature.substr(0, std::min(bytes.size(), kSignature.size()))) {
    return Refuse(EModelError::NotAModel, "pogre\x9A" "an potpis");
  }
  // The smallest acceptable file holds the header and the final digest, even with no sections.
  if (bytes.size() < kHeaderBytes + kDigestBytes) {
    return Refuse(EModelError::Truncated, Format("datoteka ima samo %d bajtova", {static_cast<int32_t>(bytes.size())}));
  }
  CByteReader header(bytes.substr(kSignature.size(), 8));
  const uint32_t version = header.U32();
  const uint32_t sectionCount = header.U32();
  // A newer version is refused before its sections are walked, and the version is kept so the
  // caller can report it.
  if (version > kModelFormatVersion) {
    SModelLoad load = Refuse(EModelError::NewerVersion, "");
    load.version = version;
    return load;
  }
  if (version == 0) return Refuse(EModelError::Inconsistent, "ina\xE8ica formata 0");
  // body is everything the digest covers, and sections are walked within it only.
  const std::string_view body = bytes.substr(0, bytes.size() - kDigestBytes);
  // Walk the declared lengths: a section that runs past the end means the
  // file was cut.
  std::vector<SSection> sections;
  size_t at = kHeaderBytes;
  for (uint32_t s = 0; s < sectionCount; ++s) {
    // at stays at most body.size() throughout the walk, so body.size() - at cannot wrap below
    // zero.
    if (body.size() - at < kSectionHeaderBytes) {
      return Refuse(EModelError::Truncated, Format("zavr\x9A" "ava prije odjeljka %d od %d",
                                                   {static_cast<int32_t>(s + 1), static_cast<int32_t>(sectionCount)}));
    }
    CByteReader sectionHeader(body.substr(at, kSectionHeaderBytes));
    const std::string_view tag = body.substr(at, 4);
    sectionHeader.Take(4);
    const uint64_t length = sectionHeader.U64();
    at += kSectionHeaderBytes;
    // The declared length is compared with what is left instead of being added to at. Even a
    // length of 2^64 - 1 therefore cannot overflow, and it is reported as Truncated.
    if (length > body.size() - at) {
      return Refuse(EModelError::Truncated, "odjeljak " + TagText(tag) + " najavljuje " + std::to_string(length) +
                                                " bajtova, a ostalo ih je " + std::to_string(body.size() - at));
    }
    sections.push_back({tag, body.substr(at, static_cast<size_t>(length))});
    at += static_cast<size_t>(length);
  }
  // Bytes left between the last section and the digest mean the section count does not match the
  // content.
  if (at != body.size()) return Refuse(EModelError::Damaged, "iza odjeljaka ima vi\x9A" "ka bajtova");
  // The checksum is checked only after the structure, so a cut file is reported as Truncated with
  // its position rather than as a checksum mismatch.
  const CSha256::Digest digest = CSha256::Of(body);
  if (bytes.substr(body.size()) != std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) {
    return Refuse(EModelError::Damaged, "kontrolni zbroj (SHA-256) ne odgovara sadr\x9E" "aju");
  }

  // The sections in their order; unknown ones (from a later addition to
  // this version) are skipped.
  const auto find = [&sections](std::string_view tag) -> const SSection* {
    // Returns the first section with the tag; later sections with the same tag are never read.
    for (const auto& section : sections)
      if (section.tag == tag) return &section;
    return nullptr;
  };
  SFailure failure;
  auto model = std::make_unique<CTrainedModel>();
  SModelInfo& info = model->info;
  const SSection* infoSection = find(kInfoTag);
  const SSection* settingsSection = find(kSettingsTag);
  if (infoSection == nullptr || settingsSection == nullptr) return Refuse(EModelError::Inconsistent, "nedostaje odjeljak INFO ili SETS");
  if (!ReadInfo(infoSection->payload, info, failure) || !ReadSettings(settingsSection->payload, info, failure)) {
    return Refuse(failure.error, failure.detail);
  }
  // Stop words are indexed as soon as SETS is read, before any model section is built.
  model->IndexStopWords();
  const auto missing = [](std::string_view tag) {
    return Refuse(EModelError::Inconsistent, "nedostaje odjeljak " + std::string(tag));
  };
  // The sound variant takes precedence over the algorithm: its one section holds the whole model
  // for either algorithm.
  if (info.variant == EModelVariant::Sound) {
    const SSection* sound = find(kSoundTag);
    if (sound == nullptr) return missing(kSoundTag);
    if (!ReadSound(sound->payload, info, model->sound, failure)) return Refuse(failure.error, failure.detail);
  } else if (info.algorithm == EModelAlgorithm::Bayes) {
    const SSection* categories = find(kCategoriesTag);
    const SSection* words = find(kBayesWordsTag);
    if (categories == nullptr || words == nullptr) return missing(categories == nullptr ? kCategoriesTag : kBayesWordsTag);
    model->bayes = std::make_unique<CBayesModel>();
    model->bayes->m_strDataset = info.corpusName;
    if (!ReadCategories(categories->payload, model->bayes->m_Categories, failure) ||
        !ReadBayesWords(words->payload, *model->bayes, failure)) {
      return Refuse(failure.error, failure.detail);
    }
    // Partial models keep their counts as read; only complete ones are finished with the minimum
    // occurrence count from SETS.
    if (!info.partial) FinishBayesCounts(*model->bayes, info.minOccurrences);
  } else {
    const SSection* categories = find(kCategoriesTag);
    const SSection* terms = find(kTermsTag);
    const SSection* vectors = find(kVectorsTag);
    if (categories == nullptr || terms == nullptr || vectors == nullptr) return missing("CATS/KNTI/KNVC");
    model->knn = std::make_unique<CKnnModel>();
    model->knn->m_strDataset = info.corpusName;
    // ReadSettings bounds k at 1000, so narrowing it to int16_t keeps its value.
    model->knn->m_nK = static_cast<int16_t>(info.k);
    if (!ReadCategories(categories->payload, model->knn->m_Categories, failure) ||
        !ReadKnn(terms->payload, vectors->payload, *model->knn, failure)) {
      return Refuse(failure.error, failure.detail);
    }
    // Called only once all vectors have been added.
    model->knn->PrepareSearch();
  }
  SModelLoad load;
  load.model = std::move(model);
  load.version = version;
  return load;
}

}  // namespace

// Any std::bad_alloc during decoding, such as from reserving for a large count read from the file,
// becomes an OutOfMemory refusal instead of escaping.
SModelLoad DecodeModel(std::string_view bytes) {
  try {
    return Decode(bytes);
  } catch (const std::bad_alloc&) {
    return Refuse(EModelError::OutOfMemory, "");
  }
}

// Reads at most kMaxModelBytes. An input that ran out of memory keeps that kind; any other read
// failure becomes Unreadable, with a message naming the path.
SModelLoad LoadModelFile(const std::string& path) {
  SInputText input = ReadInputFile(path, kMaxModelBytes);
  if (!input.Ok()) {
    SModelLoad load = Refuse(input.error == EInputError::OutOfMemory ? EModelError::OutOfMemory : EModelError::Unreadable,
                             UnreadableFileMessage(path, input));
    return load;
  }
  return DecodeModel(input.text);
}
