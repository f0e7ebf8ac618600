#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/tokenizer.h"
#include "settings/codepage.h"

namespace {

struct TokenCase {
  const char* name;
  std::string line;
  tokenizer::LineRule rule;
  bool useStopWords;
  int32_t minWordLength;
  std::vector<std::string> stopWords;
  std::vector<std::string> expected;
};

std::vector<std::string> Tokens(const TokenCase& c) {
  CWordMap<bool> stops;
  for (const auto& word : c.stopWords) stops.Insert(word, true);
  CWordFilter filter(c.useStopWords, c.minWordLength, stops);
  std::string scratch;
  std::vector<std::string> words;
  ForEachAcceptedWord(c.line, c.rule, filter, scratch, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

using tokenizer::LineRule;

TEST(Tokenizer, SplitsNormalisesAndFilters) {
  const std::vector<TokenCase> cases = {
      // Two spaces give an empty word, which no rule accepts.
      {"double space", "Hello,  World!", LineRule::Training, true, 0, {}, {"hello", "world"}},
      {"inner stops kept", "U.S.A. don't $5.00 (-)", LineRule::Training, true, 0, {}, {"u.s.a", "don't", "5.00"}},
      {"tab does not split", "alpha\tbeta gamma", LineRule::Training, false, 3, {}, {"alpha\tbeta", "gamma"}},
      {"length is strict", "an and", LineRule::Training, false, 2, {}, {"and"}},
      {"exactly minimum dropped", "cat cats", LineRule::Training, false, 3, {}, {"cats"}},
      {"empty stop list keeps one letter", "x y", LineRule::Test, true, 0, {}, {"x", "y"}},
      {"stop words are case-sensitive", "The the cat", LineRule::Training, true, 0, {"The"}, {"the", "the", "cat"}},
      {"stop word removed", "the cat sat", LineRule::Training, true, 0, {"the", "sat"}, {"cat"}},
      {"training skips one-byte line", "  x  ", LineRule::Training, true, 0, {}, {}},
      {"test splits one-byte line", "  x  ", LineRule::Test, true, 0, {}, {"x"}},
      {"spaces only", "     ", LineRule::Test, true, 0, {}, {}},
      {"white space trimmed", "\t\x0B word\r\x0C", LineRule::Training, true, 0, {}, {"word"}},
      // Č 0xC8 at the start is not a word byte; inside a word Ć 0xC6 is kept, lower-cased to 0xE6.
      {"code page letters", "\xC8" "evapi KU\xC6" "A \x8A" "ibenik\x9A", LineRule::Training, true, 0, {},
       {"evapi", "ku\xE6" "a", "ibenik"}},
      {"capitals fold", "WHEAT Wheat", LineRule::Training, false, 2, {}, {"wheat", "wheat"}},
      {"digits are word bytes", "1987 7-up", LineRule::Training, false, 2, {}, {"1987", "7-up"}},
      // A negative minimum from a damaged settings file lets even the empty word through.
      {"negative minimum", "a  b", LineRule::Training, false, -1, {}, {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokens(c), c.expected);
  }
}

// The same lines read by the three rules: the faithful one keeps only a-z
// and 0-9 at a word's ends and splits at spaces alone; the spaced one splits
// the same way but keeps every letter of the code page at the ends; the
// letter one keeps every letter and splits at everything else.
TEST(Tokenizer, LetterRuleKeepsCodePageLettersAndSplitsAtEverythingElse) {
  struct LetterCase {
    const char* name;
    std::string line;
    std::vector<std::string> faithful;
    std::vector<std::string> letters;
    std::optional<std::vector<std::string>> spaced = std::nullopt;  // when not the faithful words
  };
  const std::vector<LetterCase> cases = {
      {"\u0161\u010Dit", "\x9A\xE8it", {"it"}, {"\x9A\xE8it"}, {{"\x9A\xE8it"}}},
      {"\u0111ak", "\xF0" "ak", {"ak"}, {"\xF0" "ak"}, {{"\xF0" "ak"}}},
      // "noć," collides with "no" under the faithful rule.
      {"no\u0107, no", "no\xE6, no", {"no", "no"}, {"no\xE6", "no"}, {{"no\xE6", "no"}}},
      {"\u010Covjek lower-cased", "\xC8ovjek \x8A" "ANSA \xA3\xF3" "d\xBC", {"ovjek", "ansa", "d"},
       {"\xE8ovjek", "\x9A" "ansa", "\xB3\xF3" "d\xBE"}, {{"\xE8ovjek", "\x9A" "ansa", "\xB3\xF3" "d\xBE"}}},
      {"punctuation inside", "word,word end.Next", {"word,word", "end.next"}, {"word", "word", "end", "next"}},
      {"digits", "1987 7-up 10,000 2a", {"1987", "7-up", "10,000", "2a"}, {"1987", "7", "up", "10", "000", "2a"}},
      // One apostrophe between two word bytes joins them; a hyphen separates.
      {"apostrophes", "don't E-mail rock'n'roll a''b x' 'y o\x92k '-'",
       {"don't", "e-mail", "rock'n'roll", "a''b", "x", "y", "o\x92k"},
       {"don't", "e", "mail", "rock'n'roll", "a", "b", "x", "y", "o\x92k"}},
      // × 0xD7 and ÷ 0xF7 sit among the letters of the high half but are none.
      {"multiply and divide", "a\xD7" "b c\xF7" "d \xDF\xFE \xD7" "e\xF7", {"a\xD7" "b", "c\xF7" "d", "e"},
       {"a", "b", "c", "d", "\xDF\xFE", "e"}, {{"a\xD7" "b", "c\xF7" "d", "\xDF\xFE", "e"}}},
      // €, „, –, no-break space, µ, ¤, ˙ and the undefined bytes are no letters.
      {"high bytes that are no letters", "x\x80y\x84z\x96w\xA0v\xB5u\xA4t\xFFs\x81r\x98q",
       {"x\x80y\x84z\x96w\xA0v\xB5u\xA4t\xFFs\x81r\x98q"},
       {"x", "y", "z", "w", "v", "u", "t", "s", "r", "q"}},
      {"tabs and other white space split", "\t\x0B" "alpha\tbeta\r", {"alpha\tbeta"}, {"alpha", "beta"}},
      {"nothing but separators", " -- , . ", {}, {}},
  };
  CWordMap<bool> stops;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const EWordRule rule : {EWordRule::Faithful, EWordRule::Letters, EWordRule::Spaced}) {
      const CWordFilter filter(false, 0, stops, rule);
      std::string scratch;
      std::vector<std::string> words;
      ForEachAcceptedWord(c.line, LineRule::Test, filter, scratch, [&](std::string_view w) { words.emplace_back(w); });
      const auto& expected = rule == EWordRule::Letters  ? c.letters
                             : rule == EWordRule::Spaced ? c.spaced.value_or(c.faithful)
                                                         : c.faithful;
      EXPECT_EQ(words, expected) << static_cast<int>(rule);
    }
  }
}

// Every byte: a letter lower-cases to a letter, and a byte the case table
// changes is a letter.
TEST(Tokenizer, LetterTableAgreesWithTheCaseTable) {
  int letters = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    SCOPED_TRACE(b);
    EXPECT_EQ(cp1250::IsLetter(byte), cp1250::IsLetter(cp1250::ToLower(byte)));
    if (cp1250::ToLower(byte) != byte) EXPECT_TRUE(cp1250::IsLetter(byte));
    letters += cp1250::IsLetter(byte) ? 1 : 0;
  }
  // 52 ASCII letters, 20 from 0x8A to 0xBF and 61 from 0xC0 to 0xFE.
  EXPECT_EQ(letters, 52 + 20 + 61);
}

TEST(Tokenizer, NormalizeWordTrimsOnlyTheEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"-", ""}, {"...a...", "a"}, {"a.b", "a.b"}, {"'quoted'", "quoted"}, {"\xE8" "a\xE8" "b\xE8", "a\xE8" "b"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(tokenizer::NormalizeWord(in), out) << in;
}

}  // namespace

namespace {

// The line preparation lower-cases eight ASCII bytes at a time; every byte
// at every position must come out as the code page's case table says.
TEST(Tokenizer, PrepareLineLowerCasesEveryByte) {
  std::string line = "x";
  for (int round = 0; round < 3; ++round) {
    for (int b = 1; b < 256; ++b) line.push_back(static_cast<char>(b));
    line += "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{";
  }
  line += "x";
  std::string prepared;
  tokenizer::PrepareLine(line, prepared);
  ASSERT_EQ(prepared.size(), line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(prepared[i]), cp1250::ToLower(static_cast<unsigned char>(line[i]))) << i;
  }
}

}  // namespace

namespace {

using Words = std::vector<std::pair<std::string, uint64_t>>;

Words WholeLine(std::string_view line, LineRule rule, const CWordFilter& filter) {
  std::string scratch;
  Words words;
  ForEachAcceptedHashedWord(line, rule, filter, scratch,
                            [&](std::string_view w, uint64_t h) { words.emplace_back(std::string(w), h); });
  return words;
}

Words InPieces(const std::vector<std::string_view>& pieces, LineRule rule, const CWordFilter& filter,
               CLinePieceSplitter& splitter) {
  Words words;
  const auto use = [&](std::string_view w, uint64_t h) { words.emplace_back(std::string(w), h); };
  for (const auto piece : pieces) splitter.Feed(piece, filter, use);
  splitter.Finish(filter, use);
  return words;
}

// The piecewise splitter must give exactly the whole line's words wherever
// the line is cut: trimming, the single-space split, normalisation, the
// filters (an empty word passes a negative minimum length) and the rule that
// skips training lines of one byte.
TEST(LinePieceSplitter, GivesTheWholeLinesWordsWhereverItIsCut) {
  CWordMap<bool> stops;
  stops.Insert("the", true);
  std::vector<CWordFilter> filters = {CWordFilter(true, 0, stops), CWordFilter(false, -1, stops),
                                      CWordFilter(false, 2, stops), CWordFilter(true, 0, stops, EWordRule::Letters),
                                      CWordFilter(false, 1, stops, EWordRule::Letters),
                                      CWordFilter(false, -1, stops, EWordRule::Spaced)};
  std::vector<std::string> lines = {"", " ", "x", " x ", "\tx\t", "xy", " x y ", "x  y", "a \t b", "  The  cat ",
                                    "a\tb\tc", "(hello), world!!", "U.S.A.  \r\n", "\xC8" "A\xA9 \x8A" "E",
                                    "  ,  ", "end   ", "x,", ",x", "a\xD7" "b\xF7", "\xC8\t", "a'b", "a''b", "x'",
                                    "'a'", "a'\xC8", "o'-k", "x'", "x' y", "a-b"};
  // And random lines over the bytes that matter.
  const std::string alphabet = std::string(" \t\r\x0B,.aBz09\xC8\xE8", 14) + "the";
  uint32_t state = 12345;
  for (int n = 0; n < 300; ++n) {
    std::string line;
    state = state * 1103515245u + 12345u;
    const size_t length = (state >> 16) % 14;
    for (size_t i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      line += alphabet[(state >> 16) % alphabet.size()];
    }
    lines.push_back(line);
  }
  for (const auto rule : {LineRule::Training, LineRule::Test}) {
    for (const auto& filter : filters) {
      CLinePieceSplitter splitter(rule);  // reused: Finish readies it for the next line
      for (const auto& line : lines) {
        const Words expected = WholeLine(line, rule, filter);
        const std::string_view view(line);
        ASSERT_EQ(InPieces({view}, rule, filter, splitter), expected) << line;
        for (size_t a = 0; a <= line.size(); ++a) {
          for (size_t b = a; b <= line.size(); ++b) {
            const std::vector<std::string_view> pieces = {view.substr(0, a), view.substr(a, b - a), view.substr(b)};
            ASSERT_EQ(InPieces(pieces, rule, filter, splitter), expected) << line << " cut at " << a << ", " << b;
          }
        }
      }
    }
  }
}

// A word longer than the splitter keeps is cut to its first bytes (after
// its leading non-word bytes); the words around it stay exact.
TEST(LinePieceSplitter, CutsAnOverlongWordAndKeepsTheRest) {
  CWordMap<bool> stops;
  const CWordFilter filter(false, 0, stops);
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"ab ((abcdefgh)) cd", {"ab", "abcde", "cd"}},
      {"((abcde)) x", {"abcde", "x"}},       // exactly the limit: trimmed as usual
      {"abcde,,,,,, x", {"abcde", "x"}},     // only non-word bytes beyond the limit
      {"abcde,f x", {"abcde", "x"}},         // a word byte beyond it: the kept bytes stay as they are
      {"abcd,,f x", {"abcd,", "x"}},
  };
  for (const auto& [line, expected] : cases) {
    CLinePieceSplitter splitter(LineRule::Training, 5);
    std::vector<std::string> words;
    const auto use = [&](std::string_view w, uint64_t) { words.emplace_back(w); };
    for (const char c : line) splitter.Feed(std::string_view(&c, 1), filter, use);
    splitter.Finish(filter, use);
    EXPECT_EQ(words, expected) << line;
  }
  // The letter rule keeps the first bytes of a long run of letters.
  const CWordFilter letters(false, 0, stops, EWordRule::Letters);
  CLinePieceSplitter splitter(LineRule::Training, 5);
  std::vector<std::string> words;
  const auto use = [&](std::string_view w, uint64_t) { words.emplace_back(w); };
  for (const char c : std::string("ab ((abcdefgh)),\xC8\xC8 x")) splitter.Feed(std::string_view(&c, 1), letters, use);
  splitter.Finish(letters, use);
  EXPECT_EQ(words, (std::vector<std::string>{"ab", "abcde", "\xE8\xE8", "x"}));
}

}  // namespace

#include <filesystem>

#include "engine/corpus.h"
#include "tests/support/test_support.h"

namespace {

// The splitter as it was before the padded line, the chunked space search,
// the table of word bytes and the chunked hash: byte by byte, the reference
// for the fast one; under the letter rule, its runs of letters byte by byte.
Words PlainWords(std::string_view line, LineRule rule, const CWordFilter& filter) {
  std::string scratch;
  tokenizer::PrepareLine(line, scratch);
  Words words;
  const size_t minimum = rule == LineRule::Training ? 2 : 1;
  if (scratch.size() < minimum) return words;
  if (filter.Words() == EWordRule::Letters) {
    const auto wordByte = [&scratch](size_t i) {
      const auto byte = static_cast<unsigned char>(scratch[i]);
      return cp1250::IsLetter(byte) || (byte >= '0' && byte <= '9');
    };
    const auto joiner = [&scratch](size_t i) { return scratch[i] == '\'' || scratch[i] == '\x92'; };
    for (size_t i = 0; i < scratch.size();) {
      if (!wordByte(i)) {
        ++i;
        continue;
      }
      std::string word;
      while (i < scratch.size() && (wordByte(i) || (joiner(i) && i + 1 < scratch.size() && wordByte(i + 1)))) {
        word.push_back(scratch[i++]);
      }
      if (filter.Accept(word)) words.emplace_back(word, HashWord(word));
    }
    return words;
  }
  const char* p = scratch.data();
  const char* const end = p + scratch.size();
  for (;;) {
    const char* stop = p;
    while (stop != end && *stop != ' ') ++stop;
    // A piece loses its non-word bytes at both ends: a-z and 0-9, or under
    // the spaced rule every letter and digit.
    const auto edge = [&filter](char c) {
      const auto byte = static_cast<unsigned char>(c);
      if (filter.Words() == EWordRule::Spaced) return cp1250::IsLetter(byte) || (byte >= '0' && byte <= '9');
      return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
    };
    std::string_view word(p, static_cast<size_t>(stop - p));
    while (!word.empty() && !edge(word.front())) word.remove_prefix(1);
    while (!word.empty() && !edge(word.back())) word.remove_suffix(1);
    const uint64_t hash = HashWord(word);
    if (filter.Accept(word, hash)) words.emplace_back(std::string(word), hash);
    if (stop == end) break;
    p = stop + 1;
    if (p == end) break;
  }
  return words;
}

std::vector<CWordFilter> ComparedFilters(const CWordMap<bool>& stops) {
  return {CWordFilter(true, 0, stops), CWordFilter(false, -1, stops), CWordFilter(false, 3, stops),
          CWordFilter(true, 0, stops, EWordRule::Letters), CWordFilter(false, 3, stops, EWordRule::Letters),
          CWordFilter(true, 0, stops, EWordRule::Spaced), CWordFilter(false, -1, stops, EWordRule::Spaced)};
}

void ExpectSameWords(std::string_view line, const std::vector<CWordFilter>& filters) {
  for (const auto rule : {LineRule::Training, LineRule::Test}) {
    for (const auto& filter : filters) {
      const Words fast = WholeLine(line, rule, filter);
      const Words plain = PlainWords(line, rule, filter);
      if (fast != plain) {
        ADD_FAILURE() << "line of " << line.size() << " bytes: " << fast.size() << " words against " << plain.size();
        return;
      }
    }
  }
}

// Hostile bytes: every byte value, runs of spaces, CR, Ctrl-Z, other white
// space, words far longer than a chunk or the index's inline prefix, at
// every length and alignment.
TEST(Tokenizer, FastSplitterMatchesThePlainOneOnHostileBytes) {
  CWordMap<bool> stops;
  for (const char* word : {"the", "a", "\xE8" "e", "0123456789abcdefgh"}) stops.Insert(word, true);
  const auto filters = ComparedFilters(stops);
  std::vector<std::string> lines;
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  lines.push_back(every);
  lines.push_back(std::string(every.rbegin(), every.rend()));
  lines.push_back(std::string(40, 'A') + " " + std::string(17, 'z') + "  x\r\x1A " + "0123456789ABCDEFGH");
  uint32_t state = 2026;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int n = 0; n < 4000; ++n) {
    std::string line;
    const size_t length = next() % 300;
    for (size_t i = 0; i < length; ++i) {
      const uint32_t pick = next() % 10;
      if (pick < 2) line += ' ';
      else if (pick < 6) line += static_cast<char>("theABCxyz019"[next() % 12]);
      else line += static_cast<char>(next() % 256);
    }
    lines.push_back(line);
  }
  for (const auto& line : lines) {
    // At every offset of the scratch buffer and of the line's own bytes.
    for (size_t cut = 0; cut < 9 && cut <= line.size(); ++cut) ExpectSameWords(std::string_view(line).substr(cut), filters);
  }
}

// Every line of the real corpora, with their stop-word list.
TEST(Tokenizer, FastSplitterMatchesThePlainOneOnTheRealCorpora) {
  SORTILO_REQUIRE_CORPORA();
  const std::filesystem::path dir = testing_support::CorporaDir();
  std::deque<std::string> stopList;
  CWordMap<bool> stops;
  if (const auto reader = CLineReader::OpenFile((dir / "english.stop.txt").string())) {
    while (const auto line = reader->Next()) {
      if (stops.Find(*line) == nullptr) stops.Insert(stopList.emplace_back(*line), true);
    }
  }
  ASSERT_GT(stops.size(), 100u);
  const auto filters = ComparedFilters(stops);
  size_t lines = 0;
  for (const char* name : {"ReutersTraining.txt", "ReutersTest.txt", "MedlineTraining.txt", "MedlineTest.txt"}) {
    const auto reader = CLineReader::OpenFile((dir / name).string());
    ASSERT_NE(reader, nullptr) << name;
    while (const auto line = reader->Next()) {
      ExpectSameWords(*line, filters);
      ++lines;
    }
  }
  EXPECT_GT(lines, 100000u);
}

}  // namespace

namespace {

// Lines mostly of ASCII letters (the chunked paths) with a high byte now
// and then, at every length: each byte as the case table says, the white
// space at both ends trimmed.
TEST(Tokenizer, PrepareLineMatchesTheCaseTableInEveryChunk) {
  uint32_t state = 77;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (size_t length = 0; length < 200; ++length) {
    std::string line;
    for (size_t i = 0; i < length; ++i) {
      const uint32_t pick = next() % 40;
      line += pick == 0 ? static_cast<char>(0x80 + next() % 128) : static_cast<char>("@AZ[`az{ Mm09\t"[next() % 14]);
    }
    std::string expected;
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && tokenizer::IsSpace(static_cast<unsigned char>(line[begin]))) ++begin;
    while (end > begin && tokenizer::IsSpace(static_cast<unsigned char>(line[end - 1]))) --end;
    for (size_t i = begin; i < end; ++i) expected += static_cast<char>(cp1250::ToLower(static_cast<unsigned char>(line[i])));
    std::string prepared = "old text";
    tokenizer::PrepareLine(line, prepared);
    EXPECT_EQ(prepared, expected) << line;
  }
}

}  // namespace
