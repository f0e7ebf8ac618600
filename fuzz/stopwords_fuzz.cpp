// The stop-word loader on any file: no crash, every line becomes a stop word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/classifier_engine.h"
#include "fuzz/fuzz_common.h"
#include "settings/postavke.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::EnterScratchFolder();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The input bytes are the whole stop-word file, unchanged, in the scratch folder the settings
  // point to below.
  fuzzing::WriteBytes("stop.txt", bytes);
  CPostavke settings;
  settings.m_strStopWordsFile = "stop.txt";
  CNullProgressSink progress;
  CNullMessageSink messages;
  CClassifierEngine engine(progress, messages);
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();
  // Any bytes, an empty file included, must load without the engine reporting its stop words
  // missing.
  if (engine.StopWordsMissing()) std::abort();
  // Each word the loader kept must be found again by IsStopWord.
  for (const auto& word : engine.m_lstStopWords) {
    if (!engine.IsStopWord(word)) std::abort();
  }
  return 0;
}
