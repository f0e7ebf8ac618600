#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// The figures of the analysis dialogs, as code page 1250 text. No Qt here:
// the dialogs copy these strings into their labels.

class CBayesModel;
class CKnnModel;
class CClassificationResults;

// The maximum search of the analysis dialogs. The best value starts at 0 and
// the text empty; a value below the best is skipped, an equal one appends
// "," and its name, a greater one replaces the text and the best. So zeros
// met before any positive value leave the text beginning with ",".
class CMaxPick {
 public:
  // Returns true when this element raised the best.
  bool Add(int64_t value, std::string_view name);
  const std::string& Names() const { return m_names; }
  int64_t Best() const { return m_best; }
  // The names followed by the best value in `format` (" (%d)", " (%ld)").
  std::string Text(std::string_view format) const;

 private:
  std::string m_names;
  int64_t m_best = 0;
};

// "%d h, %d m, %d s" when any of the three is above 0, else empty.
std::string DurationText(int32_t hours, int32_t minutes, int32_t seconds);

// Statics of the naive Bayes learned-data dialog.
struct BayesLearnedFigures {
  std::string algorithm;      // 1022
  std::string dataset;        // 1023
  std::string documents;      // 1024
  std::string categories;     // 1025
  std::string words;          // 1026
  std::string mostDocuments;  // 1027
  std::string mostProbable;   // 1028
  std::string mostWords;      // 1029
  std::string durationLabel;  // 1080
  std::string duration;       // 1081
};
BayesLearnedFigures ComputeBayesLearnedFigures(const CBayesModel& model);

// Statics of the k-NN learned-data dialog.
struct KnnLearnedFigures {
  std::string algorithm;      // 1022
  std::string dataset;        // 1023
  std::string words;          // 1032
  std::string vectors;        // 1033
  std::string commonestWord;  // 1034: the word with the most occurrences
  std::string longestVector;  // 1035
  std::string durationLabel;  // 1080
  std::string duration;       // 1081
};
KnnLearnedFigures ComputeKnnLearnedFigures(const CKnnModel& model);

// Statics of the results dialog.
struct ResultsFigures {
  std::string algorithm;           // 1022
  std::string dataset;             // 1023
  std::string documents;           // 1024
  std::string undecided;           // 1040
  std::string decided;             // 1041
  std::string decidedPercent;      // 1042
  std::string undecidedPercent;    // 1043
  std::string correct;             // 1044
  std::string incorrect;           // 1045
  std::string correctPercent;      // 1046
  std::string incorrectPercent;    // 1047
  std::string mostIncorrect;       // 1048
  std::string mostCorrect;         // 1049
  std::string durationLabel;       // 1080
  std::string duration;            // 1081
  std::string precision;           // 1087
  std::string recall;              // 1088
};
ResultsFigures ComputeResultsFigures(const CClassificationResults& results);

// The element a list entry refers to, whether the list holds objects or
// owning pointers.
template <typename T>
const auto& Element(const T& entry) {
  if constexpr (std::is_pointer_v<T> || requires { entry.get(); })
    return *entry;
  else
    return entry;
}
