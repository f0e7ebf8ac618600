#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

// The fixed parts of the model file's layout, shared by its writer and its
// reader (docs/model-format.md).
namespace model_layout {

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

// The largest count a model holds: counts are 32-bit.
constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

}  // namespace model_layout
