/*
 * Runs the built command-line program in scratch folders and checks what its classify command
 * writes and returns. Each input gets one tab-separated line: its name, or "-" for standard input,
 * the decision, and then the ranked categories with their scores. The tests check exit status 0 on
 * success, 1 for bad flags or an out-of-range k, and 2 for input that cannot be read, with nothing
 * written to standard output in that case. Most tests repeat every check for the four classifiers
 * listed in kClassifiers: the original naive Bayes, the original k-NN, and both sound variants.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::RunCliRedirected;
using testing_support::RunShell;
using testing_support::WriteFile;

constexpr const char* kTraining = testing_support::kSportWeatherCorpus;

TEST(ClassifyCommand, AnObviousDocumentGetsItsCategory) {
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  WriteFile("match.txt", "A late goal won the football match.\n");
  WriteFile("weather.txt", "Storm clouds and rain in the forecast.\n");
  // The length rule with two-letter words and single occurrences lets the small corpus's words
  // survive training.
  const std::string flags = "classify --train own.txt --rule length --min-word-length 2 --min-occurrences 1 ";
  ASSERT_EQ(RunCli(flags + "match.txt weather.txt"), 0) << ReadFile("err.txt");
  const std::string out = ReadFile("out.txt");
  // This cuts the first line to its first 22 characters: "match.txt" (9), a tab, "sport" (5), a
  // tab and "sport " (6). The score after them is left unchecked.
  EXPECT_EQ(out.substr(0, out.find('\n')).substr(0, 22), "match.txt\tsport\tsport ");
  // The leading LF proves the weather line is not the first one.
  EXPECT_NE(out.find("\nweather.txt\tvrijeme\tvrijeme "), std::string::npos) << out;

  ASSERT_EQ(RunCli(flags + "--algorithm knn --k 3 --top 1 < match.txt"), 0) << ReadFile("err.txt");
  // Standard input is named "-". With --top 1 only one category is listed, and the whole line is
  // fixed, including its score of 2.
  EXPECT_EQ(ReadFile("out.txt"), "-\tsport\tsport 2\n");

  // The sound variants too, with their own scores.
  for (const char* algorithm : {"nb", "knn"}) {
    SCOPED_TRACE(algorithm);
    // The sound variants run with a single decision and k 3. Their scores differ, so only the
    // name, decision and first category are compared.
    ASSERT_EQ(RunCli(flags + "--variant sound --decision single --k 3 --algorithm " + algorithm +
                     " match.txt weather.txt"),
              0)
        << ReadFile("err.txt");
    const std::string sound = ReadFile("out.txt");
    EXPECT_EQ(sound.substr(0, 22), "match.txt\tsport\tsport ") << sound;
    EXPECT_NE(sound.find("\nweather.txt\tvrijeme\tvrijeme "), std::string::npos) << sound;
  }
}

TEST(ClassifyCommand, UnreadableInputOrBadFlags) {
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  // A missing input gives status 2, an error naming the file, and no output line at all.
  EXPECT_EQ(RunCli("classify --train own.txt missing.txt"), 2);
  EXPECT_NE(ReadFile("err.txt").find("missing.txt"), std::string::npos);
  EXPECT_EQ(ReadFile("out.txt"), "");
  // --write-results does not apply to classify, and --top 0 is out of range; both are refused with
  // status 1.
  EXPECT_EQ(RunCli("classify --train own.txt --write-results x"), 1);
  EXPECT_EQ(RunCli("classify --top 0"), 1);
  // Help exits 0 and prints to standard output, which must mention the main options and the exit
  // status heading.
  ASSERT_EQ(RunCli("classify --help"), 0);
  for (const char* option : {"--top", "--train", "--algorithm", "Izlazni status"}) {
    EXPECT_NE(ReadFile("out.txt").find(option), std::string::npos) << option;
  }
}

// The four classifiers, with the flags that make them run on kTraining.
constexpr const char* kClassifiers[] = {
    "",
    "--algorithm knn --k 3",
    "--variant sound --decision single",
    "--variant sound --decision single --algorithm knn --k 3",
};
// These are the same flags as the first test's, so every classifier trains on kTraining with its
// short words kept.
constexpr const char* kFlags = "classify --train own.txt --rule length --min-word-length 2 --min-occurrences 1 ";

// The lines of `out` with their first field (the name) cut off.
std::string WithoutNames(const std::string& out) {
  // Expects every line to contain a tab and end in LF. Each line is kept from its first tab
  // through its LF, so "z.txt\tsport\tsport 3\n" becomes "\tsport\tsport 3\n".
  std::string rest;
  size_t from = 0;
  while (from < out.size()) {
    const size_t end = out.find('\n', from);
    // The copy starts at the tab, not after it, so the field separator stays part of the compared
    // text.
    rest += out.substr(out.find('\t', from), end + 1 - out.find('\t', from));
    from = end + 1;
  }
  return rest;
}

TEST(ClassifyCommand, EveryByteBelongsToItsInputAndEveryInputGetsItsLine) {
  // A Ctrl-Z (0x1A) ends a corpus file, but not a document to classify:
  // the text after it counts, and so do the inputs after it.
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  // "storm" comes before the Ctrl-Z, and the sport words come after it. Only counting the text
  // after the byte makes z.txt come out as sport.
  WriteFile("z.txt", "storm\x1A\nfootball match goal striker football goal\n");
  WriteFile("same.txt", "storm\x1A\nfootball match goal striker football goal\n");
  WriteFile("a.txt", "rain cloud storm forecast\n");
  WriteFile("c.txt", "goal keeper football league\n");
  for (const char* classifier : kClassifiers) {
    SCOPED_TRACE(classifier);
    ASSERT_EQ(RunCli(std::string(kFlags) + classifier + " z.txt a.txt c.txt"), 0) << ReadFile("err.txt");
    const std::string out = ReadFile("out.txt");
    // Three inputs must give exactly three lines; none may be dropped after the Ctrl-Z.
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    // rfind with a start of 0 tests whether the output begins with z.txt's line.
    EXPECT_EQ(out.rfind("z.txt\tsport\t", 0), 0u) << out;
    EXPECT_NE(out.find("\na.txt\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\nc.txt\t"), std::string::npos) << out;
    // The same bytes on standard input give the same line.
    ASSERT_EQ(RunCli(std::string(kFlags) + classifier + " < same.txt"), 0) << ReadFile("err.txt");
    // The name differs ("-" against "z.txt"), so only the fields after the name are compared with
    // z.txt's line.
    EXPECT_EQ(WithoutNames(ReadFile("out.txt")), WithoutNames(out.substr(0, out.find('\n') + 1)));
  }
}

TEST(ClassifyCommand, AnInputThatCannotBeReadIsRefused) {
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  // Five cases: standard input is a directory, standard input is closed, "-" names standard input
  // redirected from a directory, the argument is a directory, and the argument is not a regular
  // file. Each has its expected fragment of the error message.
  const struct {
    const char* input;
    const char* message;
  } kCases[] = {
      {"< /", "Standardni ulaz je mapa, a ne datoteka!"},
      {"<&-", "Standardni ulaz je zatvoren i ne \xC4\x8Dita se!"},
      {"- < /", "Standardni ulaz je mapa, a ne datoteka!"},
      {"/", "je mapa, a ne datoteka!"},
      {"/dev/null", "nije obi\xC4\x8Dna datoteka"},
  };
  for (const char* classifier : kClassifiers) {
    for (const auto& input : kCases) {
      SCOPED_TRACE(std::string(classifier) + " " + input.input);
      // The case's own redirection is part of the command; output and errors go to files so both
      // can be read afterwards. Every case must give status 2.
      EXPECT_EQ(RunCliRedirected(std::string(kFlags) + classifier + " " + input.input, "> out.txt 2> err.txt"), 2);
      EXPECT_NE(ReadFile("err.txt").find(input.message), std::string::npos) << ReadFile("err.txt");
      EXPECT_EQ(ReadFile("out.txt"), "");
    }
  }
}

// AddressSanitizer and ThreadSanitizer reserve their shadow memory up front,
// beyond any such limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kStreamLimit = "";
#else
// ulimit -v counts in kilobytes, so 60000 caps the address space near 60 MB.
constexpr const char* kStreamLimit = "ulimit -v 60000; ";
#endif

TEST(ClassifyCommand, StandardInputIsReadInBlocksNotHeld) {
  // 80 MB on standard input under a 60 MB address-space limit: a document
  // held whole (or twice, converted) would not fit.
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  for (const char* classifier : kClassifiers) {
    SCOPED_TRACE(classifier);
    // yes repeats the line endlessly and head stops it at 80,000,000 bytes. The limit is set
    // inside the subshell, which exec then replaces with the program, so only the program runs
    // under it.
    EXPECT_EQ(RunShell("yes 'football storm goal rain' | head -c 80000000 | (" + std::string(kStreamLimit) + "exec " +
                       testing_support::CliPath() + " " + kFlags + classifier + " --top 1) > out.txt 2> err.txt"),
              0)
        << ReadFile("err.txt");
    // One document on standard input must give one line starting with "-" and a tab.
    EXPECT_EQ(ReadFile("out.txt").substr(0, 2), "-\t") << ReadFile("out.txt");
  }
}

TEST(ClassifyCommand, ALongDocumentsProductIsPrintedBeyondTheFloatsRange) {
  // Thousands of factors of 1000 times a probability overflow the float the
  // classification multiplies (its decision stays that of the float); the
  // printed product is computed from its logarithm.
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  std::string text;
  // 5000 repetitions of three words make a 15000-word document.
  for (int i = 0; i < 5000; ++i) text += "football goal match ";
  WriteFile("long.txt", text + "\n");
  WriteFile("short.txt", "football goal\n");
  ASSERT_EQ(RunCli(std::string(kFlags) + "--top 2 long.txt short.txt"), 0) << ReadFile("err.txt");
  const std::string out = ReadFile("out.txt");
  // No score may be printed as infinity.
  EXPECT_EQ(out.find("inf"), std::string::npos) << out;
  // With --top 2, both of long.txt's scores must be printed with an exponent of at least four
  // digits, while its decision field may be anything. short.txt must decide sport and list both
  // categories with ordinary numbers, separated by "; ".
  const std::regex line("long\\.txt\t[^\t]*\tsport [1-9](\\.[0-9]+)?e\\+[0-9]{4,}; vrijeme [1-9](\\.[0-9]+)?e\\+[0-9]{4,}\n"
                        "short\\.txt\tsport\tsport [0-9.e+-]+; vrijeme [0-9.e+-]+\n");
  EXPECT_TRUE(std::regex_match(out, line)) << out;
}

// The original k-NN accepts k from 1 to 15 and the sound variant from 1 to 1000. This is checked
// for classify, for a run without a command word, and for sweep ranges where either end is out of
// range. Each case expects status 1 and its range in the error message.
TEST(ClassifyCommand, KIsCheckedAgainstTheChosenVariantsRange) {
  CScopedWorkDir dir;
  WriteFile("own.txt", kTraining);
  const struct {
    const char* arguments;
    const char* range;
  } kCases[] = {
      {"classify --train own.txt --algorithm knn --k 0", "od 1 do 15 (izvorna"},
      {"classify --train own.txt --algorithm knn --k 16", "od 1 do 15 (izvorna"},
      {"classify --train own.txt --algorithm knn --k 1001", "od 1 do 15 (izvorna"},
      {"classify --train own.txt --algorithm knn --k 1001 --variant sound", "od 1 do 1000 (pobolj"},
      {"--algorithm knn --k 0", "od 1 do 15 (izvorna"},
      {"--algorithm knn --k 1001", "od 1 do 15 (izvorna"},
      {"--algorithm knn --variant sound --k 0", "od 1 do 1000 (pobolj"},
      {"sweep --algorithm knn --k 0-3", "od 1 do 15 (izvorna"},
      {"sweep --algorithm knn --k 3-1001", "od 1 do 15 (izvorna"},
      {"sweep --algorithm knn --k 3-1001 --variant sound", "od 1 do 1000 (pobolj"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunCli(c.arguments), 1);
    EXPECT_NE(ReadFile("err.txt").find(c.range), std::string::npos) << ReadFile("err.txt");
  }
}

}  // namespace
