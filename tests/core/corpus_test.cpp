/*
 * Tests the corpus reading layer. SplitCategoryLine and ParseDocumentNumber parse header lines,
 * and CLineReader cuts text from memory or from a file read in fixed blocks, handing longer lines
 * over in pieces. RunRecordLoop walks ".I", ".C" and ".W" records and reports them to an
 * IRecordActions, recorded here by CTraceActions. CountRecords counts header lines, and
 * SplitDuration splits seconds into hours, minutes and seconds. The file-based tests check the
 * block reader against the reader on memory at many buffer sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/corpus.h"
#include "engine/timing.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CRecordingProgress;

TEST(CategoryLine, NamesByTheSeparatorRule) {
  // A line without ';' is one whole name. With ';', each name ends at a ';', an empty name such as
  // the one in ";;" ends the list, and spaces and case are kept.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"earn", {"earn"}},
      {"earn;", {"earn"}},
      {"earn;acq;", {"earn", "acq"}},
      {"earn;;acq;", {"earn"}},
      {";earn;", {}},
      {"", {""}},
      {" earn ", {" earn "}},
      {"earn;acq", {"earn"}},  // text after the last ';' is ignored
      {"Grain;grain;", {"Grain", "grain"}},
  };
  for (const auto& [line, names] : cases) {
    const auto got = SplitCategoryLine(line);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), names) << line;
  }
}

TEST(DocumentNumber, ReadsLikeTextToInteger) {
  // After ".I", spaces and tabs are skipped, then an optional sign and digits up to the first
  // non-digit are read, and the result is clamped to the int32_t range: 99999999999 gives
  // 2147483647.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {".I 42", 42},   {".I abc", 0},       {".I   -7x", -7}, {".I +15", 15},
      {".I ", 0},      {".I 12 34", 12},    {".I\t", 0},      {".I 99999999999", 2147483647},
      {".I -99999999999", -2147483647 - 1}, {".I \t 8", 8},
  };
  for (const auto& [line, number] : cases) EXPECT_EQ(ParseDocumentNumber(line), number) << line;
}

TEST(LineReader, CutsLinesAtLineFeeds) {
  // Only LF ends a line: a CR just before it is dropped, a lone CR stays, as in "c\rd", and a last
  // line without LF is still returned.
  CLineReader reader("a\r\nb\n\r\nc\rd\r\nlast");
  std::vector<std::string> lines;
  while (const auto line = reader.Next()) lines.emplace_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c\rd", "last"}));
}

TEST(LineReader, CtrlZEndsAFile) {
  testing_support::CScopedWorkDir dir;
  // The 16 bytes contain byte 0x1A after "two", so reading stops there and "three" is never seen.
  testing_support::WriteFile("f.txt", std::string("one\r\ntwo\x1Athree\r\n", 16));
  const auto text = ReadCorpusFile("f.txt");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "one\r\ntwo");
  EXPECT_FALSE(ReadCorpusFile("missing.txt").has_value());
  EXPECT_FALSE(ReadCorpusFile(dir.path().string()).has_value());  // a folder is no file
}

// Read from a file in blocks, every line comes out as from memory: whole
// when it fits the buffer, otherwise in pieces that join to it, a CR before
// an LF dropped even when a piece boundary falls between them.
TEST(LineReader, FileInBlocksGivesTheSameLinesAsMemory) {
  testing_support::CScopedWorkDir dir;
  const std::string text = std::string("a\r\nbb\n\r\nccc\rd\r\n\r\r\n") + std::string(40, 'x') + "\r\nlong line " +
                           std::string(17, 'y') + "\r\r\nlast\r";
  testing_support::WriteFile("f.txt", text);
  std::vector<std::string> expected;
  CLineReader memory(text);
  while (const auto line = memory.Next()) expected.emplace_back(*line);
  for (size_t buffer = 2; buffer <= 50; ++buffer) {
    const auto reader = CLineReader::OpenFile("f.txt", buffer);
    ASSERT_NE(reader, nullptr);
    std::vector<std::string> lines;
    while (const auto line = reader->Next()) {
      std::string whole(*line);
      // No line or piece is ever longer than the buffer; the pieces joined back must equal the
      // line read from memory.
      EXPECT_LE(line->size(), buffer);
      while (reader->Partial()) {
        const std::string_view piece = reader->NextPiece();
        EXPECT_LE(piece.size(), buffer);
        whole += piece;
      }
      lines.push_back(whole);
    }
    EXPECT_EQ(lines, expected) << "buffer " << buffer;
  }
  // A line not read to its end is skipped by the next Next().
  const auto reader = CLineReader::OpenFile("f.txt", 8);
  ASSERT_NE(reader, nullptr);
  // The five lines "a", "bb", "", "ccc\rd" and "\r" come first. The sixth is 40 x's, of which only
  // the first 8 come out.
  for (int i = 0; i < 5; ++i) reader->Next();
  EXPECT_EQ(reader->Next().value_or("?"), std::string(8, 'x'));
  EXPECT_TRUE(reader->Partial());
  // Next skips the 32 unread x's and returns the first 8 bytes of "long line ..."; the following
  // Next skips that line's rest and gives "last\r", whose CR stays because no LF follows.
  EXPECT_EQ(reader->Next().value_or("?"), "long lin");
  EXPECT_EQ(reader->Next().value_or("?"), "last\r");
  EXPECT_FALSE(reader->Next().has_value());
}

TEST(LineReader, FileEndsAtCtrlZAndAFolderIsNoFile) {
  testing_support::CScopedWorkDir dir;
  testing_support::WriteFile("f.txt", std::string("one\r\ntwo\x1Athree\r\n", 16));
  // A 4-byte buffer and a 1 MiB buffer both stop at Ctrl-Z and both return "two" as a line without
  // an LF.
  for (const size_t buffer : {size_t{4}, size_t{1} << 20}) {
    const auto reader = CLineReader::OpenFile("f.txt", buffer);
    ASSERT_NE(reader, nullptr);
    std::string all;
    while (const auto line = reader->Next()) {
      all += std::string(*line);
      while (reader->Partial()) all += reader->NextPiece();
      all += '|';
    }
    EXPECT_EQ(all, "one|two|") << buffer;
  }
  EXPECT_EQ(CLineReader::OpenFile("missing.txt"), nullptr);
  EXPECT_EQ(CLineReader::OpenFile(dir.path().string()), nullptr);
}

// Writes the loop's actions as a trace.
class CTraceActions final : public IRecordActions {
 public:
  // After the header, the first line read is the one expected to be ".C" and is dropped; the next
  // is the category line, empty at end of input.
  void OnHeader(std::string_view header, CLineReader& reader) override {
    trace.push_back("H:" + std::string(header));
    ReadLineOrEmpty(reader);
    trace.push_back("C:" + std::string(ReadLineOrEmpty(reader)));
  }
  void OnTextLine(std::string_view line) override { trace.push_back("T:" + std::string(line)); }
  void OnTextPiece(std::string_view piece, bool last) override {
    trace.push_back("P:" + std::string(piece) + (last ? "|" : ""));
  }
  void OnEndOfText() override { trace.push_back("E"); }
  std::vector<std::string> trace;
};

// Runs the record loop over in-memory text; the caller can get the progress step count through the
// optional pointer.
std::vector<std::string> Trace(std::string_view text, int* steps = nullptr) {
  CLineReader reader(text);
  CTraceActions actions;
  CRecordingProgress progress;
  RunRecordLoop(reader, actions, progress);
  if (steps != nullptr) *steps = progress.steps;
  return actions.trace;
}

TEST(RecordLoop, ReadsRecordsAndOddLines) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> trace;
  };
  // Text lines follow ".W" up to the next line starting ".I ", and "E" comes once per record that
  // has a ".W". A record without one gets neither text nor "E", and lines before the first header
  // or between the category line and ".W" are dropped.
  const std::vector<Case> cases = {
      {"two records", ".I 1\n.C\na\n.W\nx\ny\n.I 2\n.C\nb\n.W\nz\n",
       {"H:.I 1", "C:a", "T:x", "T:y", "E", "H:.I 2", "C:b", "T:z", "E"}},
      {"no text marker", ".I 1\n.C\na\n.I 2\n.C\nb\n.W\nz", {"H:.I 1", "C:a", "H:.I 2", "C:b", "T:z", "E"}},
      {"empty text", ".I 1\n.C\na\n.W\n.I 2\n.C\nb\n.W\n", {"H:.I 1", "C:a", "E", "H:.I 2", "C:b", "E"}},
      {"markers inside text are text", ".I 1\n.C\na\n.W\n.W again\n.I5 x\n.Ix\n",
       {"H:.I 1", "C:a", "T:.W again", "T:.I5 x", "T:.Ix", "E"}},
      {"text before the first header", "stray\n.W\nlost\n.I 1\n.C\na\n.W\nx\n", {"H:.I 1", "C:a", "T:x", "E"}},
      {"line outside the format is skipped", ".I 1\n.C\na\nodd\n.W\nx\n", {"H:.I 1", "C:a", "T:x", "E"}},
      {"file ends in the header", ".I 1\n.C", {"H:.I 1", "C:"}},
      {"header at the very end", ".I 1", {"H:.I 1", "C:"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Trace(c.text), c.trace);
  }
}

// A text line longer than the buffer reaches the actions in pieces; the
// markers are still told by a line's first bytes, and a header stays
// readable while its action reads on.
TEST(RecordLoop, HandsLongTextLinesInPieces) {
  testing_support::CScopedWorkDir dir;
  testing_support::WriteFile("f.txt", ".I 1\r\n.C\r\na\r\n.W\r\nshort\r\n0123456789abcdefghij\r\n.I 2 and a long header\r\n"
                                      ".C\r\nb\r\n.W\r\nxyzxyzxyz\r\n");
  const auto reader = CLineReader::OpenFile("f.txt", 8);
  ASSERT_NE(reader, nullptr);
  CTraceActions actions;
  CRecordingProgress progress;
  RunRecordLoop(*reader, actions, progress);
  // With an 8-byte buffer, the 20-character line comes as 8, 8 and 4 bytes, the last marked "|".
  // The long header is cut to its first 8 bytes and the rest of it is skipped before the action
  // reads ".C". "xyzxyzxyz" splits as 8 and 1.
  EXPECT_EQ(actions.trace, (std::vector<std::string>{"H:.I 1", "C:a", "T:short", "P:01234567", "P:89abcdef",
                                                     "P:ghij|", "E", "H:.I 2 and", "C:b", "P:xyzxyzxy", "P:z|",
                                                     "E"}));
}

TEST(RecordLoop, StepsOncePerHeader) {
  std::string text;
  // Only odd records get a ".W" part, so the count of 10 steps shows progress follows headers, not
  // text.
  for (int i = 0; i < 10; ++i) text += ".I " + std::to_string(i) + "\n.C\nc\n" + (i % 2 ? ".W\nw\n" : "");
  int steps = 0;
  Trace(text, &steps);
  EXPECT_EQ(steps, 10);
}

TEST(Timing, SplitsWholeSecondsDroppingDays) {
  // Hours are taken within a day: 90061 is 86400 plus 3661, which gives 1, 1, 1. Truncating
  // division keeps the sign, so -61 gives 0, -1, -1.
  const std::vector<std::pair<int32_t, std::array<int32_t, 3>>> cases = {
      {0, {0, 0, 0}}, {59, {0, 0, 59}}, {3725, {1, 2, 5}}, {90061, {1, 1, 1}}, {86400, {0, 0, 0}}, {-61, {0, -1, -1}}};
  for (const auto& [span, hms] : cases) {
    const Duration d = SplitDuration(span);
    EXPECT_EQ((std::array<int32_t, 3>{d.hours, d.minutes, d.seconds}), hms) << span;
  }
}

}  // namespace

namespace {

// Counting header lines by scanning the blocks gives what taking line after
// line gives, at every buffer size: a marker cut by a block boundary, a long
// line's later pieces, CR, Ctrl-Z, a last line without LF.
TEST(LineReader, CountsMarkedLinesAsLineByLine) {
  testing_support::CScopedWorkDir dir;
  uint32_t state = 11;
  // A fixed seed makes the texts the same on every run; shifting by 8 drops the generator's
  // weakest low bits.
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  const std::vector<std::string> parts = {".I ", ".I", "\n", "\r\n", "x", " .I ", "\x1A", "yyyyyyyyyyyyyyyy", ".", "I "};
  for (int n = 0; n < 60; ++n) {
    std::string text;
    const size_t count = next() % 40;
    // Up to 39 random parts, which cut ".I " markers, CR LF pairs and Ctrl-Z in many ways.
    for (size_t i = 0; i < count; ++i) text += parts[next() % parts.size()];
    // Every seventh text loses its Ctrl-Z bytes, so some files are read to their true end.
    if (n % 7 == 0) text.erase(std::remove(text.begin(), text.end(), '\x1A'), text.end());
    testing_support::WriteFile("f.txt", text);
    for (size_t buffer = 2; buffer <= 24; ++buffer) {
      // Starting after two lines checks that counting works from the middle of a file.
      for (const int skipped : {0, 2}) {
        const auto plain = CLineReader::OpenFile("f.txt", buffer);
        const auto scan = CLineReader::OpenFile("f.txt", buffer);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(scan, nullptr);
        for (int i = 0; i < skipped; ++i) {
          plain->Next();
          scan->Next();
        }
        int32_t expected = 0;
        while (const auto line = plain->Next()) {
          // A line's first piece is at most the buffer size, so with a 2-byte buffer no line can
          // show ".I " and both counts must be 0.
          if (StartsWith(*line, ".I ")) ++expected;
        }
        EXPECT_EQ(CountRecords(*scan), expected) << text << " buffer " << buffer << " skipped " << skipped;
        // Counting reads the file to its end, so no line is left for Next.
        EXPECT_FALSE(scan->Next().has_value());
      }
    }
  }
}

}  // namespace
