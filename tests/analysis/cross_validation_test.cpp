/*
 * Tests cross-validation: stratified fold assignment, splitting a corpus file into records and
 * writing a fold's records or the rest, full runs through the engine for both algorithms and
 * variants, and the evaluate command's output and refusals. The last test forks and execs the CLI
 * binary and sends it signals, so it needs POSIX process calls; it checks that the command cleans
 * up its temporary fold files.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "analysis/cross_validation.h"
#include "engine/classifier_engine.h"
#include "engine/corpus.h"
#include "settings/postavke.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CRecordingMessages;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;

TEST(StratifiedFolds, EveryStratumAndFoldIsBalancedAndTheSeedDecides) {
  struct SCase {
    std::map<std::string, int> strata;
    int32_t folds;
  };
  // A stratum is a document's category string, and the empty one stands for no categories. The
  // third case spreads 9 documents over 10 folds, so one fold stays empty and the sizes still
  // differ by at most one.
  const SCase cases[] = {
      {{{"earn", 37}, {"acq", 20}, {"grain;wheat;", 7}, {"rare", 1}}, 5},
      {{{"a", 10}, {"b", 10}}, 2},
      {{{"a", 3}, {"b", 2}, {"", 4}}, 10},  // more folds than a stratum has documents
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folds);
    std::vector<std::string> strata;
    // Each stratum adds `count` copies of its name, grouped, in the map's name order.
    for (const auto& [name, count] : c.strata) strata.insert(strata.end(), static_cast<size_t>(count), name);
    // Interleave, so that file order is not stratum order.
    std::vector<std::string> mixed;
    // Stepping by 7 modulo the size visits every position exactly once when the size is not a
    // multiple of 7 (here 65, 20 and 9), so `mixed` is a reordering of `strata`.
    for (size_t i = 0; i < strata.size(); ++i) mixed.push_back(strata[(i * 7) % strata.size()]);
    // For a size divisible by 7 the stepping would repeat positions, so the grouped order is kept
    // instead.
    if (strata.size() % 7 == 0) mixed = strata;
    const auto folds = StratifiedFolds(mixed, c.folds, 42);
    ASSERT_EQ(folds.size(), mixed.size());
    std::vector<int> sizes(static_cast<size_t>(c.folds), 0);
    std::map<std::string, std::vector<int>> perStratum;
    for (size_t d = 0; d < mixed.size(); ++d) {
      ASSERT_GE(folds[d], 0);
      ASSERT_LT(folds[d], c.folds);
      ++sizes[static_cast<size_t>(folds[d])];
      auto& counts = perStratum[mixed[d]];
      // resize keeps the counts already there, so it only sizes a stratum's vector the first time
      // that stratum is seen.
      counts.resize(static_cast<size_t>(c.folds), 0);
      ++counts[static_cast<size_t>(folds[d])];
    }
    // Fold sizes differ by at most one overall, and each stratum's counts across the folds must do
    // the same.
    EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()) - *std::min_element(sizes.begin(), sizes.end()), 1);
    for (const auto& [name, counts] : perStratum) {
      EXPECT_LE(*std::max_element(counts.begin(), counts.end()) - *std::min_element(counts.begin(), counts.end()), 1)
          << name;
    }
    // The same seed must give the same assignment again.
    EXPECT_EQ(StratifiedFolds(mixed, c.folds, 42), folds);
  }
  // With 200 documents, two different seeds must give different assignments.
  std::vector<std::string> many(200, "x");
  EXPECT_NE(StratifiedFolds(many, 5, 1), StratifiedFolds(many, 5, 2));
}

TEST(FoldFiles, TheHeldOutAndTheRestPartitionTheRecords) {
  const std::string text =
      "preamble\r\n.I 1\r\n.C\r\na\r\n.W\r\none\r\n.I 2\r\n.C\r\nb;c;\r\n.W\r\ntwo\r\n.I 3\r\n.C\r\na\r\n.W\r\nthree";
  // A record keeps its category line as written, trailing semicolon included, and the preamble
  // before the first .I belongs to no record.
  const auto records = SplitRecords(text);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].categories, "a");
  EXPECT_EQ(records[1].categories, "b;c;");
  // Records 1 and 3 are in fold 0 and record 2 is in fold 1.
  const std::vector<int32_t> foldOf{0, 1, 0};
  // With true the result is fold 0's own records (1 and 3), with false every other record. Lines
  // keep their CR LF ends, and the last record, which had none, gains one.
  EXPECT_EQ(FoldFile(text, records, foldOf, 0, true), ".I 1\r\n.C\r\na\r\n.W\r\none\r\n.I 3\r\n.C\r\na\r\n.W\r\nthree\r\n");
  EXPECT_EQ(FoldFile(text, records, foldOf, 0, false), ".I 2\r\n.C\r\nb;c;\r\n.W\r\ntwo\r\n");
}

TEST(CrossValidation, RunsEveryFoldOfEveryAlgorithmAndVariant) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  CPostavke settings;
  settings.m_nDataset = 0;
  CNullProgressSink progress;
  CRecordingMessages messages;
  CClassifierEngine engine(progress, messages);
  // `settings` is declared before the engine, so it outlives the pointer the engine holds.
  engine.m_pPostavke = &settings;
  engine.LoadStopWords();
  for (const bool sound : {false, true}) {
    for (const bool knn : {false, true}) {
      SCOPED_TRACE(std::to_string(sound) + std::to_string(knn));
      SCrossValidationSetup setup;
      // Three folds repeated twice give six fold figures per run. In each fold, the training and
      // test counts must add up to the 48 documents of the demo file.
      setup.folds = 3;
      setup.repeats = 2;
      setup.knn = knn;
      setup.sound = sound;
      setup.soundOptions.k = 5;
      std::vector<SFoldFigures> folds;
      const auto end = RunCrossValidation(engine, engine.CorpusPath(true), "Reuters", setup, messages,
                                          [&](const SFoldFigures& f) { folds.push_back(f); });
      EXPECT_EQ(end, ECrossValidationEnd::Done);
      ASSERT_EQ(folds.size(), 6u);
      for (const auto& f : folds) {
        EXPECT_EQ(f.trainingDocuments + f.testDocuments, 48);
        EXPECT_GT(f.microF1, 0.0);
        EXPECT_LE(f.microF1, 1.0);
      }
      // A run must leave the engine it was given with no own corpus.
      EXPECT_FALSE(engine.OwnCorpus().has_value());
    }
  }
  // The four runs must add no message at all. The missing file then adds exactly one, and that run
  // ends as Failed.
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(RunCrossValidation(engine, "missing.txt", "x", SCrossValidationSetup{}, messages, [](const SFoldFigures&) {}),
            ECrossValidationEnd::Failed);
  ASSERT_EQ(messages.messages.size(), 1u);
}

TEST(CrossValidation, TheCommandPrintsFoldsAndTheSameSeedRepeatsThem) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  // Drops each line's last comma-separated field, the seconds, since timings differ between two
  // runs with the same seed.
  const auto withoutSeconds = [](std::string csv) {
    std::string out;
    size_t from = 0;
    while (from < csv.size()) {
      const size_t end = csv.find('\n', from);
      const std::string line = csv.substr(from, end - from);
      out += line.substr(0, line.rfind(',')) + '\n';
      from = end + 1;
    }
    return out;
  };
  ASSERT_EQ(RunCli("evaluate --dataset 0 --folds 4 --seed 7 --format csv"), 0) << ReadFile("err.txt");
  const std::string first = ReadFile("out.txt");
  EXPECT_EQ(first.find("repeat,fold,training,test,micro_p,micro_r,micro_f1,macro_f1,seconds\n1,1,"), 0u) << first;
  // The output holds the header, the four fold rows of the single repeat and two summary lines,
  // the mean among them.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1 + 4 + 2);
  EXPECT_NE(first.find("\nmean,,,,,,0."), std::string::npos) << first;
  ASSERT_EQ(RunCli("evaluate --dataset 0 --folds 4 --seed 7 --format csv"), 0);
  EXPECT_EQ(withoutSeconds(ReadFile("out.txt")), withoutSeconds(first));
  ASSERT_EQ(RunCli("evaluate --dataset 0 --folds 3 --variant sound --algorithm knn --k 5 --format json"), 0)
      << ReadFile("err.txt");
  EXPECT_NE(ReadFile("out.txt").find("\"variant\": \"sound\", \"folds\": 3"), std::string::npos) << ReadFile("out.txt");
  // Without --format the result is printed as text.
  ASSERT_EQ(RunCli("evaluate --dataset 0 --folds 2"), 0);
  EXPECT_NE(ReadFile("out.txt").find("Mikro F1: 0."), std::string::npos);
  // Each of these is refused with status 1: too few folds, no repeats, a negative seed, an unknown
  // format, a separate test file and a file argument.
  for (const char* bad : {"--folds 1", "--repeat 0", "--seed -1", "--format xml", "--test x.txt", "file.txt"}) {
    EXPECT_EQ(RunCli(std::string("evaluate --dataset 0 ") + bad), 1) << bad;
  }
  ASSERT_EQ(RunCli("evaluate --help"), 0);
  EXPECT_NE(ReadFile("out.txt").find("--folds N"), std::string::npos);
}

// A file that would give folds without test documents is refused before any
// fold runs, instead of averaging in their scores of 0.
TEST(CrossValidation, TheCommandRefusesFilesThatGiveFoldsOfNothing) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  testing_support::WriteFile("empty.txt", "");
  testing_support::WriteFile("four.txt", testing_support::kSportWeatherCorpus);
  struct SCase {
    const char* arguments;
    int status;
    const char* message;
  };
  // An empty file gives status 4, and with --allow-empty it gives 0. Five folds for four documents
  // gives 1, while four folds for four documents runs.
  const SCase cases[] = {
      {"--train empty.txt", 4, "Datoteka empty.txt nema nijednog zapisa; provjera nije zapo\xC4\x8D" "eta."},
      {"--train empty.txt --allow-empty", 0, ""},
      {"--train four.txt --folds 5",
       1, "Preklopa (5) je vi\xC5\xA1" "e nego dokumenata u datoteci four.txt (4); provjera nije zapo\xC4\x8D" "eta."},
      {"--train four.txt --folds 4 --rule length --min-occurrences 1", 0, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunCli(std::string("evaluate ") + c.arguments), c.status) << ReadFile("err.txt");
    EXPECT_NE(ReadFile("err.txt").find(c.message), std::string::npos) << ReadFile("err.txt");
    // A refused command must write nothing to out.txt.
    if (c.status != 0) EXPECT_EQ(ReadFile("out.txt"), "");
  }
}

// Ctrl-C or SIGTERM in the middle of the folds leaves no fold file behind.
TEST(CrossValidation, AnInterruptedCommandLeavesNoFoldFiles) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  // TMPDIR points the child's temporary files here, so the test can watch for fold directories and
  // then check that none remain.
  const std::filesystem::path scratch = dir.path() / "tmp";
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::filesystem::create_directory(scratch);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child runs 20 folds 100 times over, so it is still working when the signal arrives;
    // _exit(127) runs only if execl fails.
    if (child == 0) {
      ::setenv("TMPDIR", scratch.c_str(), 1);
      const std::string cli = testing_support::CliPath();
      execl(cli.c_str(), cli.c_str(), "evaluate", "--dataset", "0", "--folds", "20", "--repeat", "100", "--format",
            "csv", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Waits for the fold files, then interrupts.
    bool started = false;
    // Polls at most 3000 times at 10 ms, about 30 seconds, for a subdirectory that holds test.txt.
    for (int i = 0; i < 3000 && !started; ++i) {
      std::error_code error;
      // The error_code form of the iterator reports a failure to open the directory without
      // throwing.
      for (const auto& entry : std::filesystem::directory_iterator(scratch, error)) {
        if (std::filesystem::exists(entry.path() / "test.txt")) started = true;
      }
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must end by the same signal it was sent, and by then the scratch directory must be
    // empty.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
    // Removed so that the next signal's run starts from a newly created directory.
    std::filesystem::remove_all(scratch);
  }
}

}  // namespace
