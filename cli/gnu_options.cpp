/*
 * Parses command-line arguments against a table of option specs and checks numeric option values.
 * ParseGnuOptions walks the arguments once, in order: long options are resolved by FindLong, short
 * switches by their character, and everything else becomes a positional argument. The first error
 * stops the walk and leaves its message in error. ParseIntInRange and ParseIntRange are applied to
 * values afterwards by the callers.
 */
#include "cli/gnu_options.h"

#include <charconv>

namespace {

// An exact name wins before prefixes are tried: with long names "fold" and "folds", "--fold" is
// exact and not ambiguous, while "--fol" matches both.
const SOptionSpec* FindLong(std::string_view name, std::span<const SOptionSpec> specs, std::string& error) {
  for (const auto& spec : specs) {
    if (spec.longName == name) return &spec;
  }
  // A unique prefix stands for the whole name.
  std::vector<const SOptionSpec*> matches;
  for (const auto& spec : specs) {
    // A name longer than the long name yields the whole long name from substr, which then cannot
    // be equal. "--=x" gives an empty name, and an empty name is a prefix of every long name.
    if (spec.longName.substr(0, name.size()) == name) matches.push_back(&spec);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    error = "nepoznata opcija --" + std::string(name);
    return nullptr;
  }
  std::string candidates;
  for (const auto* spec : matches) {
    if (!candidates.empty()) candidates += ", ";
    candidates += "--" + std::string(spec->longName);
  }
  // An ambiguous prefix lists every candidate in spec order, such as "--knn-vote, --knn-features".
  error = "opcija --" + std::string(name) + " nije jednozna\xC4\x8Dna (" + candidates + ")";
  return nullptr;
}

}  // namespace

std::optional<SParsedArgs> ParseGnuOptions(const std::vector<std::string>& args, std::span<const SOptionSpec> specs,
                                           std::string& error) {
  SParsedArgs parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Everything after "--" is positional, even arguments that start with "-".
    if (arg == "--") {
      parsed.positional.insert(parsed.positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                               args.end());
      break;
    }
    // The size test leaves "--" to the case above and lets "-" alone fall through to the
    // positional case.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      const size_t equals = arg.find('=');
      // The name ends at the first '=': "--report=a=b" gives the name "report" and the value
      // "a=b".
      const std::string_view name = std::string_view(arg).substr(2, equals == std::string::npos ? std::string::npos
                                                                                                 : equals - 2);
      const SOptionSpec* spec = FindLong(name, specs, error);
      if (spec == nullptr) return std::nullopt;
      // The stored name is the spec's full long name, so a prefix given by the user reaches the
      // caller as the declared name. It views the spec's storage, so the specs must outlive the
      // result.
      SParsedOption option{spec->longName, {}};
      if (spec->takesValue) {
        if (equals != std::string::npos) {
          option.value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
          // The next argument is taken as the value whatever it looks like: "--report -" gives the
          // value "-".
          option.value = args[++i];
        } else {
          error = "opcija --" + std::string(spec->longName) + " tra\xC5\xBEi vrijednost";
          return std::nullopt;
        }
      } else if (equals != std::string::npos) {
        error = "opcija --" + std::string(spec->longName) + " ne prima vrijednost";
        return std::nullopt;
      }
      parsed.options.push_back(std::move(option));
      continue;
    }
    // A cluster such as "-ab" gives -a and -b; "-Cdir" gives -C with the value "dir".
    if (arg.size() > 1 && arg[0] == '-') {
      // One or more short switches, the last of which may take a value.
      for (size_t j = 1; j < arg.size(); ++j) {
        const SOptionSpec* spec = nullptr;
        for (const auto& candidate : specs) {
          // The loop does not stop at a match, so when two specs share a short character the later
          // one is used.
          if (candidate.shortName != 0 && candidate.shortName == arg[j]) spec = &candidate;
        }
        if (spec == nullptr) {
          error = "nepoznata opcija -" + std::string(1, arg[j]);
          return std::nullopt;
        }
        SParsedOption option{spec->longName, {}};
        if (spec->takesValue) {
          if (j + 1 < arg.size()) {
            option.value = arg.substr(j + 1);
          } else if (i + 1 < args.size()) {
            option.value = args[++i];
          } else {
            error = "opcija -" + std::string(1, arg[j]) + " tra\xC5\xBEi vrijednost";
            return std::nullopt;
          }
          parsed.options.push_back(std::move(option));
          // The rest of the cluster was the value, so no more switches are read from it.
          break;
        }
        parsed.options.push_back(std::move(option));
      }
      continue;
    }
    parsed.positional.push_back(arg);
  }
  return parsed;
}

std::optional<int> ParseIntInRange(std::string_view text, int lowest, int highest) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars rejects empty text, leading whitespace and '+', and out-of-range numbers; the
  // pointer test rejects trailing text such as "12x".
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

std::optional<std::pair<int, int>> ParseIntRange(std::string_view text, int lowest, int highest) {
  // The search starts at 1 so a leading minus belongs to the first number: "-3-5" gives -3 and 5,
  // while "3--2" gives 3 and -2 and is refused because 3 > -2.
  const size_t dash = text.find('-', 1);
  if (dash == std::string_view::npos) {
    const auto single = ParseIntInRange(text, lowest, highest);
    if (!single) return std::nullopt;
    return std::make_pair(*single, *single);
  }
  const auto first = ParseIntInRange(text.substr(0, dash), lowest, highest);
  const auto last = ParseIntInRange(text.substr(dash + 1), lowest, highest);
  if (!first || !last || *first > *last) return std::nullopt;
  return std::make_pair(*first, *last);
}
