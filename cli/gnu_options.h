#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Command lines in the GNU style: long options as "--name VALUE" or
// "--name=VALUE", a unique prefix of a long name for the name, short options
// as "-C DIR" or "-CDIR", "--" ending the options; everything else is a
// positional argument, in order ("-" alone too: standard input).

struct SOptionSpec {
  std::string_view longName;  // without the leading "--"
  char shortName = 0;         // 0 when there is none
  bool takesValue = false;
};

struct SParsedOption {
  std::string_view name;  // the option's long name, as declared
  std::string value;      // empty for a switch
};

struct SParsedArgs {
  std::vector<SParsedOption> options;  // in command-line order
  std::vector<std::string> positional;
};

// Parses `args` (without the program name). Returns nothing and sets
// `error` (UTF-8, Croatian) when an option is unknown, ambiguous, lacks its
// value or has one it does not take.
std::optional<SParsedArgs> ParseGnuOptions(const std::vector<std::string>& args, std::span<const SOptionSpec> specs,
                                           std::string& error);

// A whole decimal number in [lowest, highest], or nothing.
std::optional<int> ParseIntInRange(std::string_view text, int lowest, int highest);
// A range "A-B" (or a single number "A") within [lowest, highest], A <= B.
std::optional<std::pair<int, int>> ParseIntRange(std::string_view text, int lowest, int highest);
