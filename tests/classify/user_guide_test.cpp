#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

// The user guide's figures, read from the guide itself, against what the
// batch runner gives for the guide's steps on the real Reuters corpus and
// stop list: the guide cannot drift from the program.
namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;

// The text of the guide's section that begins with `heading`, up to the next.
std::string Section(const std::string& guide, const std::string& heading) {
  const size_t begin = guide.find("\n" + heading);
  if (begin == std::string::npos) return {};
  const size_t end = guide.find("\n## ", begin + 1);
  return guide.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The value cell of the table row `| label | value | ... |`; empty when the
// section has no such row.
std::string Cell(const std::string& section, const std::string& label) {
  const std::string row = "\n| " + label + " | ";
  const size_t at = section.find(row);
  if (at == std::string::npos) return {};
  const size_t begin = at + row.size();
  const size_t end = section.find(" |", begin);
  return section.substr(begin, end - begin);
}

// The number after "label: " on a line of the runner's summary.
int Count(const std::string& summary, const std::string& label) {
  const size_t at = summary.find("\n" + label + ": ");
  return at == std::string::npos ? -1 : std::stoi(summary.substr(at + label.size() + 3));
}

std::string Line(const std::string& summary, const std::string& label) {
  const size_t at = summary.find("\n" + label + ": ");
  if (at == std::string::npos) return {};
  const size_t begin = at + label.size() + 3;
  return summary.substr(begin, summary.find('\n', begin) - begin);
}

// "n (p %)" with the percentage as the results window computes it.
std::string Share(int count, int of) {
  const auto percent = static_cast<float>(static_cast<double>(count) / static_cast<double>(of) * 100.0);
  char text[64];
  std::snprintf(text, sizeof text, "%d (%.2f %%)", count, static_cast<double>(percent));
  return text;
}

TEST(UserGuide, FiguresMatchTheBatchRunner) {
  SORTILO_REQUIRE_CORPORA();
  const std::string guide = ReadFile(std::string(SORTILO_SOURCE_DIR) + "/docs/user-guide.md");
  ASSERT_FALSE(guide.empty());
  // Section 1: Reuters, the stop-word rule with english.stop.txt, words seen
  // at least 3 times; section 4 naive Bayes, section 5 k-NN with k 3.
  struct SStep {
    const char* heading;
    const char* flags;
  };
  for (const SStep& step : {SStep{"## 4.", "--algorithm nb"}, SStep{"## 5.", "--algorithm knn --k 3"}}) {
    SCOPED_TRACE(step.heading);
    const std::string section = Section(guide, step.heading);
    ASSERT_FALSE(section.empty());
    CScopedWorkDir dir;
    testing_support::LinkFiles(testing_support::CorporaDir(), dir.path());
    ASSERT_EQ(RunCli(std::string("--dataset 0 --rule stopwords --min-occurrences 3 ") + step.flags), 0)
        << ReadFile("err.txt");
    const std::string summary = "\n" + ReadFile("out.txt");
    const int documents = Count(summary, "Dokumenata");
    const int decided = Count(summary, "Odlu\xC4\x8D" "enih");
    const int correct = Count(summary, "To\xC4\x8Dnih");
    const int incorrect = Count(summary, "Neto\xC4\x8Dnih");
    ASSERT_GT(documents, 0) << summary;
    ASSERT_GT(decided, 0) << summary;
    EXPECT_EQ(Cell(section, "Broj dokumenata"), std::to_string(documents));
    EXPECT_EQ(Cell(section, "Broj odlu\xC4\x8D" "enih"), Share(decided, documents));
    EXPECT_EQ(Cell(section, "Broj neodlu\xC4\x8D" "enih"), Share(Count(summary, "Neodlu\xC4\x8D" "enih"), documents));
    EXPECT_EQ(Cell(section, "Broj to\xC4\x8Dnih"), Share(correct, decided));
    EXPECT_EQ(Cell(section, "Broj neto\xC4\x8Dnih"), Share(incorrect, decided));
    EXPECT_EQ(Cell(section, "Preciznost / Odaziv"), Line(summary, "Preciznost") + " / " + Line(summary, "Odaziv"));
  }
}

}  // namespace
