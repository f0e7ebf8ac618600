#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "engine/classifier_engine.h"
#include "engine/sinks.h"
#include "fuzz/fuzz_common.h"
#include "settings/postavke.h"

// What the whole-pass targets share: one input made into a corpus, and an
// engine that runs a pass on the calling thread and shows nothing.
namespace fuzzing {

// An input of the whole-pass targets is held to this many bytes, so that an
// execution stays short.
inline constexpr size_t kPassBudget = 2048;

struct SPassInput {
  std::string_view training;
  std::string_view test;
  CPostavke settings;  // "Medline bez K31", the length rule with words of 2 bytes and more
};

// Cuts the input at its first 0x00 byte into the training and test files of
// "Medline bez K31", written to the scratch folder.
inline SPassInput WritePassCorpus(const uint8_t* data, size_t size) {
  EnterScratchFolder();
  SPassInput input;
  std::tie(input.training, input.test) = SplitAtZero(std::string_view(reinterpret_cast<const char*>(data), size));
  WriteBytes("MedlineTrainingK31.txt", input.training);
  WriteBytes("MedlineTestK31.txt", input.test);
  input.settings.m_bUseStopWords = 0;
  input.settings.m_nMinWordLength = 2;
  return input;
}

// An engine over `settings` with sinks that show nothing, single-threaded.
struct SQuietEngine {
  explicit SQuietEngine(const CPostavke& settings) : engine(progress, messages) {
    engine.SetThreaded(false);
    engine.m_pPostavke = &settings;
  }
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine;
};

}  // namespace fuzzing
