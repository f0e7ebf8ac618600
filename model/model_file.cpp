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

namespace {

// 0x89 keeps the file from passing for text; CR LF and Ctrl-Z show a
// transfer that changed line ends or cut at the end of a text file.
constexpr std::string_view kSignature("\x89SRTM\r\n\x1A", 8);
constexpr size_t kDigestBytes = 32;
constexpr size_t kHeaderBytes = 8 + 4 + 4;  // signature, version, section count
constexpr size_t kSectionHeaderBytes = 4 + 8;

constexpr std::string_view kInfoTag = "INFO";
constexpr std::string_view kSettingsTag = "SETS";
constexpr std::string_view kCategoriesTag = "CATS";
constexpr std::string_view kBayesWordsTag = "NBWD";
constexpr std::string_view kTermsTag = "KNTI";
constexpr std::string_view kVectorsTag = "KNVC";
constexpr std::string_view kSoundTag = "SNDS";

constexpr uint8_t kFlagPartial = 1;
constexpr uint8_t kFlagMerged = 2;

// The minimum bytes of one element, for the checks of declared counts.
constexpr uint64_t kStringBytes = 4;

void AddSection(CByteWriter& file, std::string_view tag, CByteWriter& section) {
  file.Raw(tag);
  file.U64(section.Bytes().size());
  file.Raw(section.Bytes());
}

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

void EncodeBayesWords(CByteWriter& out, const CBayesModel& model) {
  uint32_t words = 0;
  model.m_Dictionary.ForEachEntry([&](const CWordEntry&) { ++words; });
  out.U32(words);
  model.m_Dictionary.ForEachEntry([&](const CWordEntry& entry) {
    out.Str(entry.m_strWord);
    uint32_t listed = 0;
    for (const auto& occurrence : entry.m_lstOccurrences) listed += occurrence.m_nCategory >= 0 ? 1 : 0;
    out.U32(listed);
    for (const auto& occurrence : entry.m_lstOccurrences) {
      if (occurrence.m_nCategory < 0) continue;
      out.U32(static_cast<uint32_t>(occurrence.m_nCategory));
      out.I32(occurrence.m_nCount);
    }
  });
}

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
    vectors.U32(static_cast<uint32_t>(std::max(model.m_Categories.IndexOf(vector.m_strCategory), 0)));
    const bool shared = v > 0 && vector.m_lstTerms.Shares(model.m_lstVectors[v - 1]->m_lstTerms);
    vectors.U8(shared ? 1 : 0);
    if (shared) continue;
    const CTermList& list = vector.m_lstTerms;
    vectors.U32(static_cast<uint32_t>(list.size()));
    for (const SSegment& segment : list.Segments()) {
      uint32_t id = segment.m_nWord;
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

// ---- Reading ----

// A failure while decoding: the kind and what was wrong.
struct SFailure {
  EModelError error = EModelError::None;
  std::string detail;
};

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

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
  if (algorithm > 1 || variant > 1 || (flags & ~(kFlagPartial | kFlagMerged)) != 0) {
    failure = {EModelError::Inconsistent, "nepoznat algoritam, ina\xE8ica ili oznaka"};
    return false;
  }
  info.algorithm = static_cast<EModelAlgorithm>(algorithm);
  info.variant = static_cast<EModelVariant>(variant);
  info.partial = (flags & kFlagPartial) != 0;
  info.merged = (flags & kFlagMerged) != 0;
  if (info.partial && (info.algorithm != EModelAlgorithm::Bayes || info.variant != EModelVariant::Faithful)) {
    failure = {EModelError::Inconsistent, "djelomi\xE8" "an model mo\x9E" "e biti samo izvorni naivni Bayes"};
    return false;
  }
  for (size_t i = 0; i < kDigestBytes; ++i) info.trainingSha256[i] = static_cast<uint8_t>(digest[i]);
  return true;
}

bool ReadSettings(std::string_view bytes, SModelInfo& info, SFailure& failure) {
  CByteReader in(bytes);
  const uint8_t stopWords = in.U8();
  info.minWordLength = in.I32();
  info.minOccurrences = in.I32();
  info.k = in.I32();
  info.soundOptions = in.Str();
  const uint32_t count = in.Count(kStringBytes);
  info.stopWords.reserve(count);
  for (uint32_t i = 0; i < count && !in.Failed(); ++i) info.stopWords.emplace_back(in.Str());
  if (in.Failed() || !in.AtEnd() || stopWords > 1) {
    failure = {EModelError::Inconsistent, "odjeljak SETS nije ispravan"};
    return false;
  }
  info.useStopWords = stopWords == 1;
  const bool faithful = info.variant == EModelVariant::Faithful;
  if (info.minOccurrences < 0 || info.minWordLength < -1 || info.minWordLength > 1000 || info.k < 1 ||
      info.k > (faithful ? 15 : 1000)) {
    failure = {EModelError::Inconsistent, "postavke izvan dopu\x9Atenog raspona"};
    return false;
  }
  return true;
}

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
    if (dictionary.m_nWords == before) return bad("rije\xE8 je dvaput u rje\xE8niku");
    int64_t total = 0;
    for (uint32_t r = 0; r < records && !in.Failed(); ++r) {
      const uint32_t category = in.U32();
      const int32_t count = in.I32();
      if (in.Failed()) break;
      if (category >= categories || count < 1) return bad("zapis rije\xE8i s nepoznatom kategorijom ili bez pojavljivanja");
      if (seenIn[category] == w + 1) return bad("rije\xE8 ima dva zapisa iste kategorije");
      seenIn[category] = w + 1;
      total += count;
      if (total > kMaxCount) return bad("broj pojavljivanja rije\xE8i prelazi 32 bita");
      entry->AddCount(static_cast<int32_t>(category), names[category], count);
    }
  }
  if (in.Failed() || !in.AtEnd()) return bad("odjeljak NBWD nije ispravan");
  return true;
}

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
    if (category >= categories || shared > 1 || (shared == 1 && v == 0)) return bad("neispravan vektor dokumenta");
    auto vector = std::make_unique<CDocumentVector>();
    vector->m_strCategory = model.m_Categories.m_lstCategories[category].m_strName;
    if (shared == 1) {
      vector->m_lstTerms = model.m_lstVectors.back()->m_lstTerms;
    } else {
      const uint32_t segments = in.Count(12);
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
          if (segment.m_nWord >= index.Size() || segment.m_nCount < 1 || !std::isfinite(segment.m_fWeight) ||
              segment.m_fWeight < 0.0f) {
            return bad("neispravan segment vektora");
          }
          // Segments in the order of their words, each word once.
          if (!list.empty() && index.Rank(list.back().m_nWord) >= index.Rank(segment.m_nWord)) {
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

bool ReadSound(std::string_view bytes, const SModelInfo& info, std::unique_ptr<CSoundClassifier>& classifier,
               SFailure& failure) {
  const auto bad = [&failure](const char* what) {
    failure = {EModelError::Inconsistent, what};
    return false;
  };
  CByteReader in(bytes);
  CSoundClassifier::SLearned learned;
  learned.options = ParseSoundOptions(in.Str());
  const double alpha = in.F64();
  // k-NN has no smoothing: its alpha stays at "auto" (0).
  const bool knn = info.algorithm == EModelAlgorithm::Knn;
  if (!std::isfinite(alpha) || !(knn ? alpha >= 0.0 : alpha > 0.0)) return bad("zagla\x9Aivanje nije pozitivan broj");
  learned.options.alpha = alpha;
  learned.crossValidatedF1 = in.F64();
  const uint32_t thresholds = in.Count(4);
  learned.thresholds.reserve(thresholds);
  for (uint32_t i = 0; i < thresholds && !in.Failed(); ++i) {
    const float threshold = in.F32();
    if (std::isnan(threshold)) return bad("prag nije broj");
    learned.thresholds.push_back(threshold);
  }
  const uint32_t words = in.Count(kStringBytes);
  for (uint32_t t = 0; t < words && !in.Failed(); ++t) {
    const std::string_view word = in.Str();
    if (in.Failed()) break;
    if (learned.vocabulary.Add(word, HashWord(word)) != static_cast<int32_t>(t)) return bad("rije\xE8 je dvaput u rje\xE8niku");
  }
  const uint32_t categories = in.Count(kStringBytes);
  for (uint32_t c = 0; c < categories && !in.Failed(); ++c) {
    const std::string_view name = in.Str();
    if (in.Failed()) break;
    if (learned.vocabulary.AddCategory(name) != static_cast<int32_t>(c)) return bad("kategorija je dvaput navedena");
  }
  if (!learned.thresholds.empty() && learned.thresholds.size() != categories) return bad("pragova nema za svaku kategoriju");
  const uint32_t documents = in.Count(12);
  learned.documents.reserve(documents);
  for (uint32_t d = 0; d < documents && !in.Failed(); ++d) {
    STermDocument document;
    document.number = in.I32();
    const uint32_t labels = in.Count(4);
    for (uint32_t i = 0; i < labels && !in.Failed(); ++i) {
      const int32_t category = in.I32();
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
      if (term < 0 || static_cast<uint32_t>(term) >= words || count < 1 ||
          (!document.terms.empty() && document.terms.back().first >= term)) {
        return bad("neispravne rije\xE8i dokumenta");
      }
      document.terms.emplace_back(term, count);
    }
    if (!in.Failed() && document.categories.empty()) return bad("dokument bez kategorije");
    learned.documents.push_back(std::move(document));
  }
  if (in.Failed() || !in.AtEnd()) return bad("odjeljak SNDS nije ispravan");
  learned.dataset = info.corpusName;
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
  std::string_view tag;
  std::string_view payload;
};

SModelLoad Refuse(EModelError error, std::string detail) {
  SModelLoad load;
  load.error = error;
  load.detail = std::move(detail);
  return load;
}

std::string TagText(std::string_view tag) {
  std::string text;
  for (const char c : tag) text += (c >= 0x20 && c < 0x7F) ? c : '?';
  return text;
}

SModelLoad Decode(std::string_view bytes) {
  if (bytes.substr(0, kSignature.size()) != kSignature.substr(0, std::min(bytes.size(), kSignature.size()))) {
    return Refuse(EModelError::NotAModel, "pogre\x9A" "an potpis");
  }
  if (bytes.size() < kHeaderBytes + kDigestBytes) {
    return Refuse(EModelError::Truncated, Format("datoteka ima samo %d bajtova", {static_cast<int32_t>(bytes.size())}));
  }
  CByteReader header(bytes.substr(kSignature.size(), 8));
  const uint32_t version = header.U32();
  const uint32_t sectionCount = header.U32();
  if (version > kModelFormatVersion) {
    SModelLoad load = Refuse(EModelError::NewerVersion, "");
    load.version = version;
    return load;
  }
  if (version == 0) return Refuse(EModelError::Inconsistent, "ina\xE8ica formata 0");
  const std::string_view body = bytes.substr(0, bytes.size() - kDigestBytes);
  // Walk the declared lengths: a section that runs past the end means the
  // file was cut.
  std::vector<SSection> sections;
  size_t at = kHeaderBytes;
  for (uint32_t s = 0; s < sectionCount; ++s) {
    if (body.size() - at < kSectionHeaderBytes) {
      return Refuse(EModelError::Truncated, Format("zavr\x9A" "ava prije odjeljka %d od %d",
                                                   {static_cast<int32_t>(s + 1), static_cast<int32_t>(sectionCount)}));
    }
    CByteReader sectionHeader(body.substr(at, kSectionHeaderBytes));
    const std::string_view tag = body.substr(at, 4);
    sectionHeader.Take(4);
    const uint64_t length = sectionHeader.U64();
    at += kSectionHeaderBytes;
    if (length > body.size() - at) {
      return Refuse(EModelError::Truncated, "odjeljak " + TagText(tag) + " najavljuje " + std::to_string(length) +
                                                " bajtova, a ostalo ih je " + std::to_string(body.size() - at));
    }
    sections.push_back({tag, body.substr(at, static_cast<size_t>(length))});
    at += static_cast<size_t>(length);
  }
  if (at != body.size()) return Refuse(EModelError::Damaged, "iza odjeljaka ima vi\x9A" "ka bajtova");
  const CSha256::Digest digest = CSha256::Of(body);
  if (bytes.substr(body.size()) != std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) {
    return Refuse(EModelError::Damaged, "kontrolni zbroj (SHA-256) ne odgovara sadr\x9E" "aju");
  }

  // The sections in their order; unknown ones (from a later addition to
  // this version) are skipped.
  const auto find = [&sections](std::string_view tag) -> const SSection* {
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
  model->IndexStopWords();
  const auto missing = [](std::string_view tag) {
    return Refuse(EModelError::Inconsistent, "nedostaje odjeljak " + std::string(tag));
  };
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
    if (!info.partial) FinishBayesCounts(*model->bayes, info.minOccurrences);
  } else {
    const SSection* categories = find(kCategoriesTag);
    const SSection* terms = find(kTermsTag);
    const SSection* vectors = find(kVectorsTag);
    if (categories == nullptr || terms == nullptr || vectors == nullptr) return missing("CATS/KNTI/KNVC");
    model->knn = std::make_unique<CKnnModel>();
    model->knn->m_strDataset = info.corpusName;
    model->knn->m_nK = static_cast<int16_t>(info.k);
    if (!ReadCategories(categories->payload, model->knn->m_Categories, failure) ||
        !ReadKnn(terms->payload, vectors->payload, *model->knn, failure)) {
      return Refuse(failure.error, failure.detail);
    }
    model->knn->PrepareSearch();
  }
  SModelLoad load;
  load.model = std::move(model);
  load.version = version;
  return load;
}

}  // namespace

std::string EncodeModel(const SModelInfo& info, const CBayesModel* bayes, const CKnnModel* knn,
                        const CSoundClassifier* sound) {
  CByteWriter file;
  file.Raw(kSignature);
  file.U32(kModelFormatVersion);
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
    const size_t n = sections.size();
    EncodeKnn(sections[n - 2].second, sections[n - 1].second, *knn);
  }
  file.U32(static_cast<uint32_t>(sections.size()));
  for (auto& [tag, section] : sections) AddSection(file, tag, section);
  const CSha256::Digest digest = CSha256::Of(file.Bytes());
  file.Raw(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  return std::move(file.Bytes());
}

void TakeSoundSettings(const CSoundClassifier& classifier, bool knn, int32_t faithfulK, SModelInfo& info) {
  const SSoundOptions& chosen = classifier.ChosenOptions();
  info.minOccurrences = knn ? chosen.knnMinOccurrences : chosen.bayesMinOccurrences;
  info.k = knn ? chosen.k : faithfulK;
  info.soundOptions = SerializeSoundOptions(chosen);
}

SModelLoad DecodeModel(std::string_view bytes) {
  try {
    return Decode(bytes);
  } catch (const std::bad_alloc&) {
    return Refuse(EModelError::OutOfMemory, "");
  }
}

bool AddBayesCounts(CBayesModel& sum, const CBayesModel& shard) {
  CCategoryList& categories = sum.m_Categories;
  if (static_cast<int64_t>(categories.m_nTotal) + shard.m_Categories.m_nTotal > kMaxCount) return false;
  std::vector<int32_t> position;  // the shard's categories in the sum
  for (const auto& record : shard.m_Categories.m_lstCategories) {
    int32_t at = categories.IndexOf(record.m_strName);
    if (at < 0) {
      categories.AddDocument(record.m_strName);
      --categories.m_nTotal;
      categories.m_lstCategories.back().m_nDocuments = 0;
      at = static_cast<int32_t>(categories.size()) - 1;
    }
    CCategoryRecord& target = categories.m_lstCategories[static_cast<size_t>(at)];
    if (static_cast<int64_t>(target.m_nDocuments) + record.m_nDocuments > kMaxCount) return false;
    target.m_nDocuments += record.m_nDocuments;
    categories.m_nTotal += record.m_nDocuments;
    position.push_back(at);
  }
  CWordDictionary& dictionary = sum.m_Dictionary;
  bool fits = true;
  shard.m_Dictionary.ForEachEntry([&](const CWordEntry& from) {
    if (!fits) return;
    CWordEntry* entry = dictionary.AddOccurrences(from.m_strWord, HashWord(from.m_strWord));
    if (static_cast<int64_t>(entry->TotalCount()) + from.TotalCount() > kMaxCount) {
      fits = false;
      return;
    }
    for (const auto& occurrence : from.m_lstOccurrences) {
      if (occurrence.m_nCategory < 0) continue;
      const int32_t at = position[static_cast<size_t>(occurrence.m_nCategory)];
      entry->AddCount(at, dictionary.InternCategory(categories.m_lstCategories[static_cast<size_t>(at)].m_strName),
                      occurrence.m_nCount);
    }
  });
  return fits;
}

void FinishBayesCounts(CBayesModel& model, int32_t minOccurrences) {
  model.PruneRareWords(minOccurrences);
  model.CountDistinctWords();
  model.ComputeCategoryProbabilities();
  model.ComputeWordProbabilities();
}

SModelLoad LoadModelFile(const std::string& path) {
  SInputText input = ReadInputFile(path, kMaxModelBytes);
  if (!input.Ok()) {
    SModelLoad load = Refuse(input.error == EInputError::OutOfMemory ? EModelError::OutOfMemory : EModelError::Unreadable,
                             UnreadableFileMessage(path, input));
    return load;
  }
  return DecodeModel(input.text);
}

int SaveModelFile(const std::string& path, std::string_view bytes) { return WriteFileAtomically(path, bytes); }

std::string ModelErrorMessage(const std::string& shownPath, const SModelLoad& load) {
  switch (load.error) {
    case EModelError::None:
      return {};
    case EModelError::Unreadable:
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
    if (got < 0) return false;
    if (got == 0) break;
    hash.Update(std::string_view(buffer.data(), static_cast<size_t>(got)));
    total += static_cast<uint64_t>(got);
  }
  info.trainingBytes = total;
  info.trainingSha256 = hash.Finish();
  return true;
}
