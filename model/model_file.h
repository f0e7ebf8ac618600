#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/trained_model.h"

class CBayesModel;
class CKnnModel;
class CSoundClassifier;

// The model file: a signature, the format version, sections with declared
// lengths (information, settings, learned data) and a SHA-256 of all that
// at the end. docs/model-format.md describes every field.
inline constexpr uint32_t kModelFormatVersion = 1;
// The largest model file that is read.
inline constexpr uint64_t kMaxModelBytes = uint64_t{1} << 31;

// Why a model file was refused.
enum class EModelError {
  None,
  Unreadable,    // missing, not a regular file, too large, a read error
  NotAModel,     // the signature is wrong
  NewerVersion,  // written by a newer format version
  Truncated,     // ends before what it declares
  Damaged,       // the checksum does not match
  Inconsistent,  // well formed and checksummed, but what it says does not add up
  OutOfMemory,
};

struct SModelLoad {
  std::unique_ptr<CTrainedModel> model;
  EModelError error = EModelError::None;
  std::string detail;  // code page 1250: what exactly was wrong
  uint32_t version = 0;  // the file's format version (NewerVersion)
  bool Ok() const { return model != nullptr; }
};

// The bytes of a model file for a trained classifier: exactly one of the
// three models (bayes and knn faithful, sound either sound variant), as
// `info` says. A partial naive Bayes model holds the counts before pruning.
std::string EncodeModel(const SModelInfo& info, const CBayesModel* bayes, const CKnnModel* knn,
                        const CSoundClassifier* sound);

// Fills the settings fields of `info` from a trained sound classifier:
// every setting as cross-validation chose it (`faithfulK` stands for k in
// a naive Bayes model, which has none).
void TakeSoundSettings(const CSoundClassifier& classifier, bool knn, int32_t faithfulK, SModelInfo& info);

// Reads a model from bytes in memory. Every declared size is checked
// against the bytes that remain before anything is allocated for it. A
// partial naive Bayes model comes with its counts only (for merge); a
// complete one ready to classify.
SModelLoad DecodeModel(std::string_view bytes);

// Adds the counts of a partial naive Bayes model to `sum` (categories and
// words new to it join at the end, in the shard's order); false when a
// count would pass 32 bits.
bool AddBayesCounts(CBayesModel& sum, const CBayesModel& shard);
// Runs the training stages after counting on a naive Bayes model of
// counts: pruning below `minOccurrences`, distinct words, probabilities.
void FinishBayesCounts(CBayesModel& model, int32_t minOccurrences);

// Reads a model file: a regular file of at most kMaxModelBytes.
SModelLoad LoadModelFile(const std::string& path);

// Writes the bytes through the atomic writer; 0 or the errno of the failure.
int SaveModelFile(const std::string& path, std::string_view bytes);

// The user's message (code page 1250) for a refused model file.
std::string ModelErrorMessage(const std::string& shownPath, const SModelLoad& load);

// Fills the provenance fields of `info` from a training file (size and
// SHA-256, read in blocks); false when it cannot be read.
bool DescribeTrainingFile(const std::string& path, SModelInfo& info);
