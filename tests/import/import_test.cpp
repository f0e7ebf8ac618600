/*
 * Drives ImportCorpus over each source format (Reuters SGML, SMART collections, CSV and category
 * folders). It checks results by reading the written training and test files back through the
 * engine's own record loop into maps keyed by document number. ReadBack and ReadBoth merge both
 * files into one map, so record checks see every imported document whichever side it landed on.
 * Other checks pin the split, the skip reasons with their sources and offsets, the error messages
 * and the progress reports. They also check that a failed or cancelled import leaves the output
 * folder as it was. Each test runs in its own scoped working directory, and Options writes there
 * under the name Out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus_import/corpus_import.h"
#include "engine/corpus.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using corpus_import::ImportCorpus;
using corpus_import::ImportOptions;
using corpus_import::ImportResult;
using corpus_import::SkipReason;
using corpus_import::SourceFormat;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// One document as read back: the category line after its header and its text lines in order;
// defaulted equality and PrintTo let gtest compare and print whole maps of them.
struct Record {
  std::string categoryLine;
  std::vector<std::string> lines;
  bool operator==(const Record&) const = default;
  friend void PrintTo(const Record& record, std::ostream* out) {
    *out << record.categoryLine << " |";
    for (const auto& line : record.lines) *out << " [" << line << "]";
  }
};
using Records = std::map<int32_t, Record>;

// Reads a written file back through the engine's own record loop.
class CCollect final : public IRecordActions {
 public:
  explicit CCollect(Records& records) : m_records(records) {}
  // The header line gives the document number, the next line is skipped and the one after it
  // becomes the category line, so ".I 3", ".C", "grain" gives record 3 the category "grain".
  // Indexing the map creates the record or reuses one with the same number, and m_current stays
  // valid because std::map never moves its elements.
  void OnHeader(std::string_view header, CLineReader& reader) override {
    ReadLineOrEmpty(reader);
    m_current = &m_records[ParseDocumentNumber(header)];
    m_current->categoryLine = std::string(ReadLineOrEmpty(reader));
  }
  void OnTextLine(std::string_view line) override { m_current->lines.emplace_back(line); }
  // A long line can arrive in several pieces; they are joined in m_piece until the last one,
  // stored as one line, and clear() leaves the moved-from buffer empty for the next line.
  void OnTextPiece(std::string_view piece, bool last) override {
    m_piece.append(piece);
    if (!last) return;
    m_current->lines.push_back(std::move(m_piece));
    m_piece.clear();
  }
  void OnEndOfText() override {}

 private:
  Records& m_records;
  Record* m_current = nullptr;
  std::string m_piece;
};

// Takes the map by value and returns it so reads can be chained; this file's records are added to
// any already present.
Records ReadBack(const fs::path& path, Records records = {}) {
  const auto text = ReadCorpusFile(path.string());
  EXPECT_TRUE(text) << path;
  if (!text) return records;
  // Every line of a written file ends in CR LF.
  EXPECT_TRUE(text->empty() || text->ends_with("\r\n")) << path;
  // The first LF must sit right after the first CR LF; for an empty file both sides are npos.
  EXPECT_EQ(text->find("\n"), text->empty() ? std::string::npos : text->find("\r\n") + 1) << path;
  CCollect collect(records);
  CLineReader reader(*text);
  CNullProgressSink progress;
  RunRecordLoop(reader, collect, progress);
  return records;
}

// The training file is read first and the test file into the same map, so both sides appear as one
// set of records.
Records ReadBoth(const std::string& name) {
  return ReadBack(name + "Test.txt", ReadBack(name + "Training.txt"));
}

// Output goes to the scoped working directory under the name Out, giving OutTraining.txt and
// OutTest.txt.
ImportOptions Options(SourceFormat format, std::vector<fs::path> sources) {
  ImportOptions options;
  options.format = format;
  options.sources = std::move(sources);
  options.outputDir = ".";
  options.name = "Out";
  return options;
}

// Keeps only the reasons, in the order the import reported them, so tests compare the whole
// sequence.
std::vector<SkipReason> Reasons(const ImportResult& result) {
  std::vector<SkipReason> reasons;
  for (const auto& skipped : result.skipped) reasons.push_back(skipped.reason);
  return reasons;
}

TEST(ImportReuters, ReproducesTheSharedCorpusByteForByte) {
  SORTILO_REQUIRE_CORPORA();
  CScopedWorkDir dir;
  const fs::path raw = testing_support::CorporaDir() / "raw" / "reuters21578";
  std::vector<fs::path> sources;
  // Names reut2-000.sgm through reut2-021.sgm, twenty-two files; %03d pads the index to three
  // digits.
  for (int i = 0; i <= 21; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "reut2-%03d.sgm", i);
    sources.push_back(raw / name);
  }
  ImportOptions options = Options(SourceFormat::ReutersSgml, sources);
  options.name = "Reuters";
  options.leaveOut = {1199};
  const ImportResult result = ImportCorpus(options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.training.documents, 7769);
  EXPECT_EQ(result.test.documents, 3019);
  EXPECT_EQ(result.training.categories, 90);
  EXPECT_EQ(result.droppedCharacters, 1);  // the one byte outside ASCII
  const fs::path shared = testing_support::CorporaDir();
  // Whole files are compared, so any differing byte, line endings included, fails the test.
  EXPECT_TRUE(ReadFile("ReutersTraining.txt") == ReadFile(shared / "ReutersTraining.txt"));
  EXPECT_TRUE(ReadFile("ReutersTest.txt") == ReadFile(shared / "ReutersTest.txt"));
}

TEST(ImportSmart, MedGivesTheSharedDocumentsRecordForRecord) {
  SORTILO_REQUIRE_CORPORA();
  CScopedWorkDir dir;
  const fs::path shared = testing_support::CorporaDir();
  ImportOptions options =
      Options(SourceFormat::Smart, {shared / "raw" / "med" / "MED.ALL", shared / "raw" / "med" / "MED.REL"});
  options.name = "Medline";
  options.testShare = 0.3;
  options.seed = 1;
  const ImportResult result = ImportCorpus(options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.training.documents + result.test.documents, 1033);
  EXPECT_EQ(result.test.categories, 31);
  // Compared as records rather than bytes, so only document numbers, category lines and text lines
  // have to agree.
  const Records expected = ReadBack(shared / "MedlineTest.txt", ReadBack(shared / "MedlineTraining.txt"));
  const Records got = ReadBoth("Medline");
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// Builds one SGML story with the given NEWID, LEWISSPLIT side and TOPICS content; the other
// attributes and the date are fixed.
std::string Story(int id, const char* split, const std::string& topics, const std::string& text) {
  return std::string("<REUTERS TOPICS=\"YES\" LEWISSPLIT=\"") + split + "\" CGISPLIT=\"X\" OLDID=\"1\" NEWID=\"" +
         std::to_string(id) + "\">\n<DATE>1-MAR-1987</DATE>\n<TOPICS>" + topics + "</TOPICS>\n" + text +
         "\n</REUTERS>\n";
}

TEST(ImportReuters, EntitiesSignOffsTypesAndKeptCategories) {
  CScopedWorkDir dir;
  const auto story = Story;
  std::string sgml = "<!DOCTYPE lewis SYSTEM \"lewis.dtd\">\n";
  // Story 1 checks several rules at once. A repeated topic is kept once, and several categories
  // are each followed by a semicolon while a single one has none. Entities are decoded and the
  // dateline is dropped. The sign-off after the last sentence goes, while leading spaces and the
  // blank line stay.
  sgml += story(1, "TRAIN", "<D>grain</D><D>corn</D><D>grain</D>",
                "<TEXT>&#2;\n<TITLE>A &lt;B&gt; &amp; C</TITLE>\n<DATELINE>X, Mar 1 - </DATELINE><BODY>First\n"
                "  second\xFC line&#127;\n\n   Said today. Reuter\n&#3;</BODY></TEXT>");
  // A BRIEF story keeps only its title; the asterisks and the text after the title never reach the
  // record.
  sgml += story(2, "TRAIN", "<D>grain</D>",
                "<TEXT TYPE=\"BRIEF\">&#2;\n******<TITLE>ONLY A TITLE\n</TITLE>Blah blah blah.\n&#3;\n\n</TEXT>");
  // An UNPROC story keeps its raw lines, a leading-space .I line included. onlytest occurs only in
  // test stories, so it is not kept as a category and story 3 is left with grain.
  sgml += story(3, "TEST", "<D>grain</D><D>onlytest</D>",
                "<TEXT TYPE=\"UNPROC\">&#2;\nRAW TABLE\n .I not a header\n\n REUTER...^M\n&#3;\n</TEXT>");
  // Reuters inside ordinary lines survives here, and CR LF in a body splits lines just as LF does.
  sgml += story(4, "TEST", "<D>corn</D>", "<TEXT><TITLE>T</TITLE><BODY>Reuters said\r\n REUTERS\r\n</BODY></TEXT>");
  // Story 5's only topic is onlytest, so it has no kept category and is the one skip; story 6,
  // with TOPICS=NO, is not reported at all.
  sgml += story(5, "TEST", "<D>onlytest</D>", "<TEXT><TITLE>Dropped</TITLE></TEXT>");
  sgml += "<REUTERS TOPICS=\"NO\" LEWISSPLIT=\"TRAIN\" NEWID=\"6\"><TOPICS><D>grain</D></TOPICS></REUTERS>\n";
  WriteFile("a.sgm", sgml);
  const ImportResult result = ImportCorpus(Options(SourceFormat::ReutersSgml, {"a.sgm"}));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.droppedCharacters, 1);
  ASSERT_EQ(Reasons(result), std::vector<SkipReason>{SkipReason::NoCategory});  // NEWID 5: no kept category
  EXPECT_EQ(result.skipped[0].source, "NEWID 5");
  const Records expected = {
      {1, {"grain;corn;", {"A <B> & C", "First", "  second line", "", "   Said today."}}},
      {2, {"grain", {"ONLY A TITLE"}}},
      {3, {"grain", {"RAW TABLE", " .I not a header"}}},
      {4, {"corn", {"T", "Reuters said", " REUTERS"}}},
  };
  EXPECT_EQ(ReadBoth("Out"), expected);
  // The test file holds exactly stories 3 and 4, each as a .I header, .C, the category, .W, then
  // its text lines, every line ending in CR LF.
  EXPECT_EQ(ReadFile("OutTest.txt"), ".I 3\r\n.C\r\ngrain\r\n.W\r\nRAW TABLE\r\n .I not a header\r\n"
                                     ".I 4\r\n.C\r\ncorn\r\n.W\r\nT\r\nReuters said\r\n REUTERS\r\n");
}

TEST(ImportReuters, TheTitleOrTheBodyAlone) {
  CScopedWorkDir dir;
  // Story 1 has a title and a body, story 2 only a title, story 3 an UNPROC text with no title.
  WriteFile("a.sgm", Story(1, "TRAIN", "<D>grain</D>", "<TEXT><TITLE>Wheat up</TITLE><BODY>Prices rose.\n Reuter\n</BODY></TEXT>") +
                         Story(2, "TEST", "<D>grain</D>", "<TEXT><TITLE>Only a title</TITLE></TEXT>") +
                         Story(3, "TEST", "<D>grain</D>", "<TEXT TYPE=\"UNPROC\">RAW TABLE\n</TEXT>"));
  struct Case {
    corpus_import::StoryPart part;
    Records expected;
    std::vector<SkipReason> skipped;
  };
  // With Title only, story 3 has no text and is skipped; with Body only, story 2 is; All puts the
  // title line before the body lines and skips nothing.
  const std::vector<Case> cases = {
      {corpus_import::StoryPart::Title, {{1, {"grain", {"Wheat up"}}}, {2, {"grain", {"Only a title"}}}},
       {SkipReason::EmptyText}},
      {corpus_import::StoryPart::Body, {{1, {"grain", {"Prices rose."}}}, {3, {"grain", {"RAW TABLE"}}}},
       {SkipReason::EmptyText}},
      {corpus_import::StoryPart::All,
       {{1, {"grain", {"Wheat up", "Prices rose."}}}, {2, {"grain", {"Only a title"}}}, {3, {"grain", {"RAW TABLE"}}}},
       {}},
  };
  for (const auto& c : cases) {
    // The enum is cast so the trace prints a number.
    SCOPED_TRACE(static_cast<int>(c.part));
    ImportOptions options = Options(SourceFormat::ReutersSgml, {"a.sgm"});
    options.part = c.part;
    const ImportResult result = ImportCorpus(options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Reasons(result), c.skipped);
    EXPECT_EQ(ReadBoth("Out"), c.expected);
  }
}

TEST(ImportCsv, QuotedFieldsLabelsAndTheSplitColumn) {
  CScopedWorkDir dir;
  // The file opens with a byte order mark and mixes CR LF and LF ends. Row 1's quoted field holds
  // a line break and doubled quotes, which become two text lines with each doubled quote read as
  // one.
  WriteFile("data.csv",
            "\xEF\xBB\xBFid,text,labels,side\r\n"
            "1,\"Line one, with a comma\r\nand \"\"quotes\"\" on line two\",sport|news,train\r\n"
            "2,plain text,sport,test\n"
            "3,\".I 7 looks like a header\",news | sport |,TRAIN\n"
            "4,too,few\n"
            "5,text,,train\n"
            "6,   ,sport,train\n"
            "7,text,sport,later\n"
            "8,\"Caf\xC3\xA9 \xE2\x86\x92 \xC4\x8D\",a;b,test\n"
            "\n"
            "9,\"last\",news,test");
  ImportOptions options = Options(SourceFormat::Csv, {"data.csv"});
  options.labelColumn = "labels";
  options.labelSeparator = "|";
  options.splitColumn = "side";
  const ImportResult result = ImportCorpus(options);
  ASSERT_TRUE(result.ok) << result.error;
  // Rows 4 to 8 are skipped in order: too few fields, an empty label, blank text, an unknown split
  // value, and the label a;b, which holds the semicolon the written category line uses as
  // separator. The empty line is passed over without a skip.
  EXPECT_EQ(Reasons(result), (std::vector<SkipReason>{SkipReason::BadRow, SkipReason::NoCategory,
                                                      SkipReason::EmptyText, SkipReason::BadSplitValue,
                                                      SkipReason::BadCategoryName}));
  // The row with the line break inside its first record starts on line 2;
  // the short row sits on line 6.
  EXPECT_EQ(result.skipped[0].source, "data.csv, redak 6");
  // Labels are trimmed and the empty piece after a trailing separator is dropped. TRAIN matches
  // train despite its case, and row 9 counts though it has no final line end.
  const Records expected = {
      {1, {"sport;news;", {"Line one, with a comma", "and \"quotes\" on line two"}}},
      {2, {"sport", {"plain text"}}},
      {3, {"news;sport;", {" .I 7 looks like a header"}}},  // the space keeps it text
      {9, {"news", {"last"}}},
  };
  EXPECT_EQ(ReadBoth("Out"), expected);
  // Checks the raw bytes: the text line beginning with .I is written after a space.
  EXPECT_NE(ReadFile("OutTraining.txt").find("\r\n .I 7 looks"), std::string::npos);
  // Rows 1 and 3 go to training, rows 2 and 9 to test.
  EXPECT_EQ(result.training.documents, 2);
  EXPECT_EQ(result.test.documents, 2);
}

TEST(ImportCsv, AFileWithAnOpenQuoteOrBadBytesIsSkippedWhole) {
  CScopedWorkDir dir;
  WriteFile("good.csv", "text,label\nhello there,a\n");
  WriteFile("open.csv", "text,label\nfine,a\n\"never closed,b\n");
  WriteFile("latin.csv", "text,label\nna\xEFve,a\n");
  const ImportResult result = ImportCorpus(Options(SourceFormat::Csv, {"good.csv", "open.csv", "latin.csv"}));
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(Reasons(result), (std::vector<SkipReason>{SkipReason::UnterminatedQuote, SkipReason::InvalidEncoding}));
  // In open.csv, "text,label\n" is 11 bytes and "fine,a\n" 7, so the unclosed quote starts at
  // offset 18. In latin.csv, 11 plus "na" gives 13, the byte the decoder rejects.
  EXPECT_EQ(result.skipped[0].byteOffset, 18u);
  EXPECT_EQ(result.skipped[1].byteOffset, 13u);
  EXPECT_EQ(corpus_import::Describe(result.skipped[1]),
            "latin.csv: neispravan bajt za zadano kodiranje na poziciji 13");
  // A bad file is dropped whole, valid rows before the problem included, so only good.csv's one
  // document remains.
  EXPECT_EQ(ReadBoth("Out").size(), 1u);

  ImportOptions options = Options(SourceFormat::Csv, {"good.csv"});
  options.textColumn = "body";
  const ImportResult missing = ImportCorpus(options);
  // A missing column is not a skip: the whole import fails with an error naming the file and the
  // column.
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Datoteka good.csv nema stupac \"body\".");
}

TEST(ImportFolders, EncodingsEmptyFilesAndReplacedCharacters) {
  CScopedWorkDir dir;
  fs::create_directories("src/sport");
  fs::create_directories("src/politika");
  WriteFile("src/sport/a.txt", "Utakmica je zavr\xC5\xA1" "ena \xE2\x82\xAC 5 \xE2\x86\x92 6\x1A.\n\n");
  WriteFile("src/sport/b.txt", "Gol u \xE8" "etvrtoj minuti\n");  // code page 1250, not UTF-8
  WriteFile("src/sport/empty.txt", "");
  WriteFile("src/sport/blank.txt", " \r\n\t\n");
  WriteFile("src/politika/a.txt", "Utakmica je zavr\xC5\xA1" "ena \xE2\x82\xAC 5 \xE2\x86\x92 6\x1A.\n\n");
  WriteFile("src/politika/c.txt", "\r\nIzbori su\r\nsutra\r\n");
  // A file directly in the source folder sits in no category folder and is skipped as
  // NotInCategory.
  WriteFile("src/stray.txt", "outside any category");
  ImportOptions options = Options(SourceFormat::Folders, {"src"});
  options.testShare = 0.0;
  const ImportResult result = ImportCorpus(options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Reasons(result), (std::vector<SkipReason>{SkipReason::NotInCategory, SkipReason::InvalidEncoding,
                                                      SkipReason::EmptyText, SkipReason::EmptyText}));
  EXPECT_EQ(result.skipped[1].source, "src/sport/b.txt");
  // "Gol u " is 6 bytes, so the offset points at the first byte the default decoding rejects.
  EXPECT_EQ(result.skipped[1].byteOffset, 6u);
  EXPECT_EQ(result.replacedCharacters, 2);  // the arrow and the Ctrl-Z; the euro sign has its byte
  // The same file in two category folders is one document of both.
  const Records expected = {
      {1, {"politika;sport;", {"Utakmica je zavr\x9A" "ena \x80 5 ? 6?."}}},
      {2, {"politika", {"Izbori su", "sutra"}}},
  };
  // The text is written in a single-byte encoding, with '?' for characters it lacks. Trailing
  // blank lines and c.txt's leading one are cut, and categories are listed in name order.
  EXPECT_EQ(ReadBoth("Out"), expected);

  // Read as code page 1250, b.txt now decodes. With both copies of a.txt gone, c.txt is document 1
  // and b.txt document 2, its bytes written back unchanged.
  options.encoding = corpus_import::TextEncoding::Cp1250;
  fs::remove("src/sport/a.txt");
  fs::remove("src/politika/a.txt");
  const ImportResult asCp1250 = ImportCorpus(options);
  ASSERT_TRUE(asCp1250.ok) << asCp1250.error;
  EXPECT_EQ(ReadBoth("Out").at(2).lines, std::vector<std::string>{"Gol u \xE8" "etvrtoj minuti"});
}

TEST(ImportFolders, TheSourcesOwnSplitAndTheStratifiedSplit) {
  CScopedWorkDir dir;
  for (const char* side : {"train", "test"}) {
    fs::create_directories(fs::path("own") / side / "a");
    WriteFile(fs::path("own") / side / "a" / "x.txt", std::string("text of ") + side);
  }
  // With train and test subfolders the source's own split is used: the train file becomes document
  // 1 in training and the test file document 2 in the test file.
  ImportResult result = ImportCorpus(Options(SourceFormat::Folders, {"own"}));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(ReadBack("OutTest.txt").at(2).lines, std::vector<std::string>{"text of test"});

  for (const char* category : {"big", "small", "single"}) fs::create_directories(fs::path("mixed") / category);
  for (int i = 0; i < 20; ++i) WriteFile("mixed/big/" + std::to_string(100 + i), "big " + std::to_string(i));
  for (int i = 0; i < 4; ++i) WriteFile("mixed/small/" + std::to_string(i), "small " + std::to_string(i));
  WriteFile("mixed/single/only", "alone");
  ImportOptions options = Options(SourceFormat::Folders, {"mixed"});
  // The 0.25 share is taken per category: 5 of big's 20 files, 1 of small's 4, and none of
  // single's one.
  options.testShare = 0.25;
  options.seed = 7;
  result = ImportCorpus(options);
  ASSERT_TRUE(result.ok) << result.error;
  std::map<std::string, int> tests;
  for (const auto& [number, record] : ReadBack("OutTest.txt")) ++tests[record.categoryLine];
  EXPECT_EQ(tests, (std::map<std::string, int>{{"big", 5}, {"small", 1}}));  // "single" stays for training
  const std::string first = ReadFile("OutTest.txt");
  ASSERT_TRUE(ImportCorpus(options).ok);
  EXPECT_EQ(ReadFile("OutTest.txt"), first);  // the same seed, the same split
  // A different seed gives a different test file.
  options.seed = 8;
  ASSERT_TRUE(ImportCorpus(options).ok);
  EXPECT_NE(ReadFile("OutTest.txt"), first);
}

TEST(ImportSmart, RelevanceGivesTheCategories) {
  CScopedWorkDir dir;
  WriteFile("C.ALL", ".I 1\r\n.T\r\nA title\r\n.A\r\nAn Author\r\n.W\r\nabstract one\r\n"
                     ".I 2\r\n.W\r\nabstract two  \r\n.I 3\r\n.W\r\nthree\r\n.I 4\r\n.W\r\n\r\n");
  WriteFile("C.REL", "1 0 1 1\n2 0 1 1\n3 2 1\n3 0 3 0\n");
  ImportOptions options = Options(SourceFormat::Smart, {"C.ALL", "C.REL"});
  options.testShare = 0.0;
  const ImportResult result = ImportCorpus(options);
  ASSERT_TRUE(result.ok) << result.error;
  // Document 4's empty abstract is the only skip; the title reaches the text, the .A author line
  // does not, and trailing spaces are kept.
  EXPECT_EQ(Reasons(result), std::vector<SkipReason>{SkipReason::EmptyText});
  const Records expected = {
      {1, {"K1;K2;", {"A title", "abstract one"}}},
      {2, {"K3", {"abstract two  "}}},
      {3, {"K4", {"three"}}},
  };
  EXPECT_EQ(ReadBoth("Out"), expected);
}

TEST(ImportFailures, NothingIsLeftBehind) {
  CScopedWorkDir dir;
  fs::create_directories("out");
  WriteFile("out/OutTraining.txt", "old");
  WriteFile("good.csv", "text,label\nhello,a\n");
  WriteFile("empty.csv", "");
  // A folder named like a CSV file gives its own error.
  fs::create_directories("folder.csv");
  struct Case {
    std::vector<fs::path> sources;
    std::string error;
  };
  // A run fails on any bad source, so good.csv listed before missing.csv does not save it.
  const std::vector<Case> cases = {
      {{"good.csv", "missing.csv"}, "Datoteka missing.csv: ne postoji."},
      {{"empty.csv"}, "Datoteka empty.csv je prazna."},
      {{"folder.csv"}, "Datoteka folder.csv: mapa je, a ne datoteka."},
  };
  for (const auto& c : cases) {
    ImportOptions options = Options(SourceFormat::Csv, c.sources);
    options.outputDir = "out";
    const ImportResult result = ImportCorpus(options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
  }
  // Cancelled while writing.
  ImportOptions options = Options(SourceFormat::Csv, {"good.csv"});
  options.outputDir = "out";
  // The callback returns false as soon as the Writing stage is reported, which cancels the import.
  const ImportResult cancelled = ImportCorpus(options, [](const corpus_import::ImportProgress& progress) {
    return progress.stage != corpus_import::ImportProgress::Stage::Writing;
  });
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(cancelled.ok);
  // The output folder still holds only what it held.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("out")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"OutTraining.txt"});
  EXPECT_EQ(ReadFile("out/OutTraining.txt"), "old");

  // A folder that cannot be written to.
  fs::create_directories("locked");
  // Read and execute only, so nothing can be created inside; permissions are restored right after
  // the import so the folder can be removed whatever the checks below find.
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  options.outputDir = "locked";
  const ImportResult locked = ImportCorpus(options);
  fs::permissions("locked", fs::perms::owner_all);
  if (!locked.ok) {  // root may write anywhere
    // The error names the target file, and nothing is left in the folder.
    EXPECT_NE(locked.error.find("locked/OutTraining.txt"), std::string::npos) << locked.error;
    EXPECT_TRUE(fs::is_empty("locked"));
  }
}

}  // namespace

// Progress moves within one large source file, stage by stage, naming the
// file it is on: a CSV file of 5,000 rows is read in steps strictly between
// its start and its end, then the documents are divided, then written into
// both files, each named.
TEST(ImportProgress, MovesWithinAFileStageByStageNamingTheFile) {
  using Stage = corpus_import::ImportProgress::Stage;
  CScopedWorkDir dir;
  std::string csv = "text,label\n";
  // Odd and even rows get two different labels, so the corpus has two categories.
  for (int i = 0; i < 5000; ++i) csv += "words of document " + std::to_string(i) + (i % 2 != 0 ? ",odd\n" : ",even\n");
  WriteFile("big.csv", csv);
  ImportOptions options = Options(SourceFormat::Csv, {"big.csv"});
  options.outputDir = "out";
  struct Step {
    Stage stage;
    int64_t done;
    int64_t total;
    std::string file;
  };
  std::vector<Step> steps;
  // Records every report; returning true lets the import go on.
  const ImportResult result = ImportCorpus(options, [&](const corpus_import::ImportProgress& step) {
    steps.push_back({step.stage, step.done, step.total, std::string(step.file)});
    return true;
  });
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_FALSE(steps.empty());
  // Stages never go back, and within a stage `done` never falls.
  for (size_t i = 1; i < steps.size(); ++i) {
    // Relies on the Stage values being declared in the order the import runs them.
    ASSERT_GE(steps[i].stage, steps[i - 1].stage);
    if (steps[i].stage == steps[i - 1].stage) EXPECT_GE(steps[i].done, steps[i - 1].done);
  }
  int readingInside = 0;
  std::vector<std::string> written;
  for (const Step& step : steps) {
    EXPECT_LE(step.done, step.total);
    // Counts reports strictly between the file's start and end, which only reading inside the file
    // produces.
    if (step.stage == Stage::Reading && step.done > 0 && step.done < step.total) {
      ++readingInside;
      EXPECT_EQ(step.file, "big.csv");
    }
    // Adds a file name each time the written file changes, giving the order the files were written
    // in.
    if (step.stage == Stage::Writing && (written.empty() || written.back() != step.file)) written.push_back(step.file);
  }
  // 5,000 rows at one report per 512 would give nine inner reports, so at least five must appear.
  EXPECT_GE(readingInside, 5);  // every 512 rows
  EXPECT_EQ(steps.back().stage, Stage::Writing);
  EXPECT_EQ(steps.back().done, steps.back().total);
  EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.stage == Stage::Splitting; }));
  EXPECT_EQ(written, (std::vector<std::string>{"out/OutTraining.txt", "out/OutTest.txt"}));
}
