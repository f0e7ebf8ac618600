/*
 * Runs the command-line tool end to end in a scoped working folder, reading what it leaves in
 * out.txt and err.txt after each RunCli call. A model file must classify exactly as retraining
 * does, even away from the corpus. Damaged, cut, foreign or misused inputs must give a set exit
 * status and message. Bad JSON lines and records are reported and skipped. Partial models of
 * shards, merged, must equal training on the whole file. GNU parallel and Spark runs must match
 * one process, and each expected output comes from a plain run first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bayes/bayes_model.h"
#include "model/model_file.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::WriteFile;

// Shared inputs whose classifications serve as the reference for file, JSON-line and record input
// alike.
constexpr const char* kMatch = "A late goal won the football match; oil and wheat prices said nothing.\n";
constexpr const char* kRefinery = "Rijeka refinery pipeline oil drilling.\n";

// The four classifiers as command-line flags.
const std::vector<std::string> kClassifiers = {"--algorithm nb", "--algorithm knn", "--algorithm nb --variant sound --alpha 0.1234567",
                                               "--algorithm knn --variant sound --folds 2"};

// For each classifier, the retrained classification of a.txt and b.txt is the reference for
// classifying with a saved model.
TEST(ModelCommands, ClassifyWithAModelPrintsWhatRetrainingPrints) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  WriteFile("a.txt", kMatch);
  WriteFile("b.txt", kRefinery);
  for (const auto& flags : kClassifiers) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(RunCli("classify --dataset 0 --top 50 " + flags + " a.txt b.txt"), 0) << ReadFile("err.txt");
    const std::string retrained = ReadFile("out.txt");
    ASSERT_EQ(RunCli("train --dataset 0 " + flags + " --model m.model"), 0) << ReadFile("err.txt");
    // The train command names the model file it wrote in its output.
    EXPECT_NE(ReadFile("out.txt").find("m.model"), std::string::npos);
    // Without the corpus and the stop words: the model needs nothing else.
    std::filesystem::create_directory("elsewhere");
    // Moving the model and changing folder leaves the corpus and stop words unreachable, so only
    // the model can supply them.
    std::filesystem::rename("m.model", "elsewhere/m.model");
    std::filesystem::current_path("elsewhere");
    // The inputs stay in the parent folder, so they are written again here.
    WriteFile("a.txt", kMatch);
    WriteFile("b.txt", kRefinery);
    EXPECT_EQ(RunCli("classify --model m.model --top 50 a.txt b.txt"), 0) << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("out.txt"), retrained);
    // Going back is needed before the next classifier: its retraining run reads the demo corpus
    // from the scoped folder.
    std::filesystem::current_path("..");
    std::filesystem::remove_all("elsewhere");
  }
}

TEST(ModelCommands, RefusedAndWrongUse) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  WriteFile("a.txt", kMatch);
  ASSERT_EQ(RunCli("train --dataset 0 --model m.model"), 0) << ReadFile("err.txt");
  std::string bytes = ReadFile("m.model");
  // Flips one bit (0x20) of the middle byte; for a 1000-byte file that is byte 500, so the damage
  // lies inside the data, not in a header or tail.
  bytes[bytes.size() / 2] ^= 0x20;
  WriteFile("bad.model", bytes);
  // Keeps the first 100 bytes; a model of 100 bytes or fewer would be copied whole, and the case
  // would not be cut.
  WriteFile("cut.model", ReadFile("m.model").substr(0, 100));
  WriteFile("text.model", "not a model\n");
  // A partial model for the merge cases; the symlink lets one part be named twice under different
  // paths.
  ASSERT_EQ(RunCli("train --dataset 0 --partial --model part.model"), 0) << ReadFile("err.txt");
  std::filesystem::create_symlink("part.model", "link.model");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  // Each case gives the expected exit status and a piece of err.txt that must appear, matched as a
  // substring.
  const std::vector<Case> cases = {
      {"classify --model bad.model a.txt", 8, "o\xC5\xA1te\xC4\x87" "en"},
      {"classify --model cut.model a.txt", 8, "krnj"},
      {"classify --model text.model a.txt", 8, "nije model"},
      {"classify --model missing.model a.txt", 2, "missing.model"},
      {"classify --model m.model missing.txt", 2, "missing.txt"},
      {"classify --model m.model --input xml a.txt", 1, "--input"},
      {"classify --model m.model --dataset 0 a.txt", 1, "--dataset"},
      {"train --dataset 0", 1, "--model"},
      {"train --dataset 0 --algorithm knn --partial --model p.model", 1, "--partial"},
      {"train --dataset 0 --model nofolder/m.model", 3, "nofolder"},
      {"merge --model x.model m.model", 8, "nije djelomi"},
      {"merge --model x.model part.model ./part.model", 2, "Dio part.model naveden je dvaput (i kao ./part.model)"},
      {"merge --model x.model part.model link.model", 2, "njegovi bi se dokumenti brojali dvaput"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunCli(c.arguments), c.status);
    EXPECT_NE(ReadFile("err.txt").find(c.message), std::string::npos) << ReadFile("err.txt");
  }
  // Help is asked for after other arguments too, and must still exit with 0 and print the help
  // text.
  for (const char* command : {"train --help", "merge --help", "classify --model x --help"}) {
    EXPECT_EQ(RunCli(command), 0);
    EXPECT_NE(ReadFile("out.txt").find("Izlazni status"), std::string::npos) << command;
  }
}

// Streams JSON lines, keeping output in input order on one thread or two, and reports bad lines
// with their numbers.
TEST(ModelCommands, StreamsJsonLinesAndRecordsReportingBadLines) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  ASSERT_EQ(RunCli("train --dataset 0 --model m.model"), 0) << ReadFile("err.txt");
  WriteFile("a.txt", kMatch);
  WriteFile("b.txt", kRefinery);
  ASSERT_EQ(RunCli("classify --model m.model --output jsonl a.txt b.txt"), 0);
  const std::string whole = ReadFile("out.txt");
  // The part of the first output line from its decision field to the newline, so the output can be
  // compared whatever id it carries.
  const std::string first = whole.substr(whole.find(",\"decision\""), whole.find('\n') - whole.find(",\"decision\"") + 1);
  // The tail of the last line, from the second input's decision field to the end.
  const std::string second = whole.substr(whole.rfind(",\"decision\""));

  WriteFile("in.jsonl",
            "{\"id\": \"a\", \"text\": \"A late goal won the football match; oil and wheat prices said nothing.\\n\"}\n"
            "{\"id\": 2, \"text\": }\n"
            "\n"
            "{\"id\": 3, \"text\": \"Rijeka refinery pipeline oil drilling.\\n\", \"lang\": \"en\"}\n"
            "{\"text\": \"no id\"}\n");
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(threads);
    // Status 9 means some lines were skipped while the rest were classified.
    EXPECT_EQ(RunCli(std::string("classify --model m.model --input jsonl --on-error skip --threads ") + threads +
                     " in.jsonl"),
              9);
    EXPECT_EQ(ReadFile("out.txt"), "{\"id\":\"a\"" + first + "{\"id\":3" + second);
    const std::string err = ReadFile("err.txt");
    for (const char* line : {"redak 2:", "redak 3:", "redak 5:"}) EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("redak 4:"), std::string::npos) << err;
  }
  // Stopping at the first bad line: what came before it is out.
  EXPECT_EQ(RunCli("classify --model m.model --input jsonl < in.jsonl"), 9);
  EXPECT_EQ(ReadFile("out.txt"), "{\"id\":\"a\"" + first);
  EXPECT_NE(ReadFile("err.txt").find("redak 2:"), std::string::npos);
  EXPECT_EQ(ReadFile("err.txt").find("redak 3:"), std::string::npos);

  // Records: each as the classification of the test file decides it; a
  // record without ".W" is reported.
  WriteFile("in.txt",
            "junk before\r\n.I 7\r\n.C\r\nearn\r\n.W\r\nA late goal won the football match; oil and wheat prices said "
            "nothing.\r\n.I 8\r\n.C\r\n\r\n.I 9\r\n.C\r\ncrude\r\n.W\r\nRijeka refinery pipeline oil drilling.\r\n");
  EXPECT_EQ(RunCli("classify --model m.model --input records --output jsonl --on-error skip in.txt"), 9);
  EXPECT_EQ(ReadFile("out.txt"), "{\"id\":7" + first + "{\"id\":9" + second);
  EXPECT_NE(ReadFile("err.txt").find("in.txt, redak 7:"), std::string::npos) << ReadFile("err.txt");
}

// The learned data of a model file, as the diagnostic file writes it.
std::string LearnedText(const std::string& path) {
  // An empty string comes back when loading fails or the model has no Bayes part.
  const SModelLoad load = LoadModelFile(path);
  EXPECT_TRUE(load.Ok()) << load.detail;
  return load.Ok() && load.model->bayes ? load.model->bayes->DiagnosticsText() : std::string();
}

// Splits a record file into `parts` files at record boundaries.
std::vector<std::string> Shards(const std::string& text, int parts) {
  // Offsets of the lines that begin with ".I ".
  std::vector<size_t> starts;  // where the records begin
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 3, ".I ") == 0) starts.push_back(at);
    const size_t lf = text.find('\n', at);
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  std::vector<std::string> names;
  size_t from = 0;
  for (size_t p = 0; p < static_cast<size_t>(parts); ++p) {
    // Cuts fall at record starts spread evenly: with 10 records and 3 parts, the cuts are
    // starts[3] and starts[6], then the end, giving 3, 3 and 4 records. More than one part needs
    // at least one record.
    const size_t to = p + 1 == static_cast<size_t>(parts) ? text.size() : starts[starts.size() * (p + 1) / static_cast<size_t>(parts)];
    names.push_back("shard" + std::to_string(p) + ".txt");
    // The first shard also takes any text before the first record.
    WriteFile(names.back(), text.substr(from, to - from));
    from = to;
  }
  return names;
}

// Trains once on the whole file, then once per shard as partial models, merges them, and compares
// the learned data as text.
void ExpectMergedEqualsWhole(const std::string& training, const std::string& flags, int parts) {
  ASSERT_EQ(RunCli("train --train " + training + " --name Whole " + flags + " --model whole.model"), 0)
      << ReadFile("err.txt");
  std::string shards;
  for (const auto& shard : Shards(ReadFile(training), parts)) {
    ASSERT_EQ(RunCli("train --partial --train " + shard + " --name Whole " + flags + " --model " + shard + ".model"), 0)
        << ReadFile("err.txt");
    // A partial model cannot classify and gets the status the damaged models get.
    EXPECT_EQ(RunCli("classify --model " + shard + ".model x.txt"), 8);
    shards += " " + shard + ".model";
  }
  ASSERT_EQ(RunCli("merge --model merged.model" + shards), 0) << ReadFile("err.txt");
  const std::string whole = LearnedText("whole.model");
  // Two failed loads would both give "", so the whole model must show some learned data.
  EXPECT_FALSE(whole.empty());
  EXPECT_TRUE(whole == LearnedText("merged.model"));
}

TEST(ModelCommands, MergedShardsEqualWholeFileTraining) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  ExpectMergedEqualsWhole("ReutersTraining.txt", "", 3);
  // A second corpus with other settings, cut into two shards.
  ExpectMergedEqualsWhole("MedlineTraining.txt", "--rule length --min-occurrences 2", 2);
  // Shards of different settings do not add up.
  const auto shards = Shards(ReadFile("ReutersTraining.txt"), 2);
  ASSERT_EQ(RunCli("train --partial --train " + shards[0] + " --model s0.model"), 0);
  ASSERT_EQ(RunCli("train --partial --train " + shards[1] + " --min-occurrences 1 --model s1.model"), 0);
  // Shards trained with different minimum occurrences are refused with status 1, and no merged
  // file is written.
  EXPECT_EQ(RunCli("merge --model m.model s0.model s1.model"), 1);
  EXPECT_FALSE(std::filesystem::exists("m.model"));
}

TEST(ModelCommands, MergedReutersShardsEqualWholeFileTraining) {
  SORTILO_REQUIRE_CORPORA();
  CScopedWorkDir dir;
  // This test does not use the demo corpus, so the full Reuters file and stop words are copied in.
  std::filesystem::copy_file(testing_support::CorporaDir() / "ReutersTraining.txt", "ReutersTraining.txt");
  std::filesystem::copy_file(testing_support::CorporaDir() / "english.stop.txt", "english.stop.txt");
  ExpectMergedEqualsWhole("ReutersTraining.txt", "", 4);
}

// The GNU parallel command of docs/scale.md gives what one process gives.
TEST(ModelCommands, GnuParallelClassifiesAsOneProcess) {
  if (std::system("parallel --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  ASSERT_EQ(RunCli("train --dataset 0 --model m.model"), 0) << ReadFile("err.txt");
  std::string input;
  // 2000 lines make many 8k blocks, so several jobs share the input; the number keeps each text
  // distinct.
  for (int i = 0; i < 2000; ++i) {
    input += "{\"id\":" + std::to_string(i) + ",\"text\":\"" + (i % 3 == 0 ? "oil refinery Rijeka" : "wheat tonnes farmers") +
             " " + std::to_string(i) + "\"}\n";
  }
  WriteFile("in.jsonl", input);
  ASSERT_EQ(RunCli("classify --model m.model --input jsonl in.jsonl"), 0);
  const std::string single = ReadFile("out.txt");
  // --pipepart hands out blocks of whole lines to 2 jobs, and --keep-order joins their output in
  // input order, so it must equal the single run byte for byte.
  const std::string command = "parallel --pipepart -a in.jsonl --block 8k --keep-order -j 2 " +
                              std::string(SORTILO_CLI_PATH) +
                              " classify --model m.model --input jsonl > par.txt 2> par-err.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile("par-err.txt");
  EXPECT_EQ(ReadFile("par.txt"), single);
}

}  // namespace

namespace {

// The Spark script of docs/scale.md in Spark's local mode, when pyspark is
// installed.
TEST(ModelCommands, SparkLocalModeClassifiesAsOneProcess) {
  if (std::system("python3 -c 'import pyspark' > /dev/null 2>&1") != 0) GTEST_SKIP() << "pyspark is not installed";
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  ASSERT_EQ(RunCli("train --dataset 0 --model m.model"), 0) << ReadFile("err.txt");
  std::string input;
  for (int i = 0; i < 500; ++i) {
    input += "{\"id\":" + std::to_string(i) + ",\"text\":\"" + (i % 2 == 0 ? "oil refinery" : "wheat farmers") + "\"}\n";
  }
  WriteFile("in.jsonl", input);
  ASSERT_EQ(RunCli("classify --model m.model --input jsonl in.jsonl"), 0);
  const std::string single = ReadFile("out.txt");
  const std::filesystem::path script =
      std::filesystem::path(SORTILO_DEMO_DIR).parent_path().parent_path() / "tools/scale/spark_classify.py";
  const std::string command = "python3 " + script.string() + " --local m.model in.jsonl labels " +
                              std::string(SORTILO_CLI_PATH) + " > spark.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile("spark.txt");
  std::vector<std::filesystem::path> parts;
  // Collects the part files the script wrote to labels; after sorting by name they are joined and
  // compared with the single run.
  for (const auto& entry : std::filesystem::directory_iterator("labels")) {
    if (entry.path().filename().string().rfind("part-", 0) == 0) parts.push_back(entry.path());
  }
  std::sort(parts.begin(), parts.end());
  std::string joined;
  for (const auto& part : parts) joined += ReadFile(part);
  EXPECT_EQ(joined, single);
}

}  // namespace
