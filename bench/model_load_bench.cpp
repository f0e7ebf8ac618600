// How long a model file takes to load: reads the file once, then decodes
// it RUNS times (default 20) and prints the median and the best in
// milliseconds, and the same for the whole LoadModelFile (read + decode).
//   sortilo-model-load MODEL [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/safe_input.h"
#include "model/model_file.h"

namespace {

template <typename Work>
std::vector<double> Time(int runs, Work&& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) std::exit(1);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("sortilo-model-load MODEL [RUNS]\n", stderr);
    return 1;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const SInputText input = ReadInputFile(path, kMaxModelBytes);
  if (!input.Ok()) return 1;
  const auto decode = Time(runs, [&] { return DecodeModel(input.text).Ok(); });
  const auto load = Time(runs, [&] { return LoadModelFile(path).Ok(); });
  std::printf("%s: %zu bytes; decode median %.2f ms (best %.2f); file load median %.2f ms (best %.2f)\n", path.c_str(),
              input.text.size(), decode[decode.size() / 2], decode.front(), load[load.size() / 2], load.front());
  return 0;
}
