/*
 * Checks two command-line layers. ParseGnuOptions splits arguments into named options and
 * positionals against a spec table. ParseCliOptions checks option values and their combinations.
 * Both report a problem only through the error string and return an empty optional.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/gnu_options.h"

namespace {

// Each command line parses to the options shown ("name=value" in order,
// then "| positional"), or to the error given.
TEST(GnuOptions, LongShortAbbreviatedAndPositional) {
  // Each spec gives the long name, the short letter (0 for none) and whether the option takes a
  // value.
  const SOptionSpec specs[] = {{"directory", 'C', true}, {"k", 0, true}, {"min-word-length", 0, true},
                               {"min-occurrences", 0, true}, {"time", 0, false}, {"help", 'h', false}};
  struct Case {
    std::vector<std::string> args;
    std::string parsed;
    std::string error;
  };
  // An empty value after '=' is allowed. In "-hC dir" the flag h is followed by C taking the next
  // argument. A unique prefix such as --min-w or --ti selects its option. After "--" every
  // argument, even "--k", is positional, and a lone "-" is positional too.
  const Case cases[] = {
      {{"--k", "3"}, "k=3", ""},
      {{"--k=3"}, "k=3", ""},
      {{"--k="}, "k=", ""},
      {{"-C", "dir", "-Cother"}, "directory=dir directory=other", ""},
      {{"-hC", "dir"}, "help= directory=dir", ""},
      {{"--min-w", "5", "--ti"}, "min-word-length=5 time=", ""},
      {{"a", "-", "--time", "--", "--k"}, "time= | a - --k", ""},
      {{"--min", "5"}, "", "opcija --min nije jednozna\xC4\x8Dna (--min-word-length, --min-occurrences)"},
      {{"--k"}, "", "opcija --k tra\xC5\xBEi vrijednost"},
      {{"--time=yes"}, "", "opcija --time ne prima vrijednost"},
      {{"--frobnicate"}, "", "nepoznata opcija --frobnicate"},
      {{"-x"}, "", "nepoznata opcija -x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::string error;
    const auto parsed = ParseGnuOptions(c.args, specs, error);
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) {
      EXPECT_FALSE(parsed.has_value());
      continue;
    }
    ASSERT_TRUE(parsed.has_value());
    std::string text;
    // Rebuilds the "name=value ... | positional" form used in the cases above.
    for (const auto& option : parsed->options) text += (text.empty() ? "" : " ") + std::string(option.name) + "=" + option.value;
    if (!parsed->positional.empty()) text += " |";
    for (const auto& positional : parsed->positional) text += " " + positional;
    EXPECT_EQ(text, c.parsed);
  }
}

TEST(RunOptions, ValuesAndCombinationsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  // k 15 passes and 16 fails. --train needs --test, --name needs both, --dataset cannot join them,
  // and a stray positional is refused.
  const Case cases[] = {
      {{"--k=15", "--min-occurrences=7", "--min-word-length=2", "--dataset=0"}, true},
      {{"--k=16"}, false},
      {{"--dataset", "3"}, false},
      {{"--rule", "words"}, false},
      {{"--train", "a.txt", "--test", "b.txt", "--name", "Mine"}, true},
      {{"--train", "a.txt"}, false},
      {{"--name", "Mine"}, false},
      {{"--train", "a.txt", "--test", "b.txt", "--dataset", "1"}, false},
      {{"stray"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::string error;
    EXPECT_EQ(ParseCliOptions(c.args, error).has_value(), c.ok) << error;
    // The error text is empty exactly when parsing succeeds.
    EXPECT_EQ(error.empty(), c.ok);
  }
}

}  // namespace
