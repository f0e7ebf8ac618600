// Sources that would corrupt the written records or slip through unnoticed:
// topic names that break a category line, names code page 1250 cannot hold,
// numbers that do not fit, sources that are no source at all.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_import/corpus_import.h"
#include "engine/corpus.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using corpus_import::ImportCorpus;
using corpus_import::ImportFailure;
using corpus_import::ImportOptions;
using corpus_import::ImportResult;
using corpus_import::SkipReason;
using corpus_import::SourceFormat;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::WriteFile;

// Writes into the working directory under the name Out, so the tests read OutTraining.txt and
// OutTest.txt. The test share is zero.
ImportOptions Options(SourceFormat format, std::vector<fs::path> sources) {
  ImportOptions options;
  options.format = format;
  options.sources = std::move(sources);
  options.outputDir = ".";
  options.name = "Out";
  options.testShare = 0.0;
  return options;
}

// Turns each skip record into its message through Describe, so a test compares whole messages in
// their order.
std::vector<std::string> Skipped(const ImportResult& result) {
  std::vector<std::string> texts;
  for (const auto& skipped : result.skipped) texts.push_back(corpus_import::Describe(skipped));
  return texts;
}

// Builds one Reuters SGML record with the given split and NEWID. The topics text is pasted in
// unescaped, so a test can put a line break, a semicolon or a control byte inside a topic name.
std::string Story(int id, const char* split, const std::string& topics) {
  return std::string("<REUTERS TOPICS=\"YES\" LEWISSPLIT=\"") + split + "\" NEWID=\"" + std::to_string(id) +
         "\">\n<TOPICS>" + topics + "</TOPICS>\n<TEXT><TITLE>Story " + std::to_string(id) +
         "</TITLE><BODY>text</BODY></TEXT>\n</REUTERS>\n";
}

// Stories 1, 2 and 8 carry the topic grain; story 8 gets it after the spaces are trimmed. Stories
// 3 to 7 are skipped, each with the same message. Story 5 is skipped whole even though it also
// holds a good topic.
TEST(HostileInput, ReutersTopicNamesThatWouldBreakACategoryLineSkipTheStory) {
  CScopedWorkDir dir;
  std::string sgml;
  sgml += Story(1, "TRAIN", "<D>grain</D>");
  sgml += Story(2, "TEST", "<D>grain</D>");
  sgml += Story(3, "TRAIN", "<D>gr\nmade-up</D>");
  sgml += Story(4, "TRAIN", "<D>a;b</D>");
  sgml += Story(5, "TRAIN", "<D></D><D>grain</D>");
  sgml += Story(6, "TEST", "<D>gra\x1Ain</D>");
  sgml += Story(7, "TEST", "<D>caf\xC3\xA9</D>");
  sgml += Story(8, "TEST", "<D> grain </D>");  // spaces around a name are no part of it
  WriteFile("a.sgm", sgml);
  const ImportResult result = ImportCorpus(Options(SourceFormat::ReutersSgml, {"a.sgm"}));
  ASSERT_TRUE(result.ok) << result.error;
  const std::string bad = ": ime kategorije je prazno ili sadr\xC5\xBEi ';', kontrolni znak ili novi redak";
  EXPECT_EQ(Skipped(result), (std::vector<std::string>{"NEWID 3" + bad, "NEWID 4" + bad, "NEWID 5" + bad,
                                                       "NEWID 6" + bad, "NEWID 7" + bad}));
  // Three stories remain, and together they name only the one category grain.
  EXPECT_EQ(result.training.documents + result.test.documents, 3);
  EXPECT_EQ(result.training.categories, 1);
  const std::string written = ReadFile("OutTraining.txt") + ReadFile("OutTest.txt");
  EXPECT_EQ(written.find("made-up"), std::string::npos);
  EXPECT_EQ(written.find('\x1A'), std::string::npos);
  std::string lineFeeds = written;
  for (size_t at = 0; (at = lineFeeds.find("\r\n", at)) != std::string::npos;) lineFeeds.erase(at, 1);
  // Removing the CR from every CR LF pair must shorten the text by exactly 3 × 6 = 18 bytes. So
  // there are 18 line ends and no extra line from a broken topic name.
  EXPECT_EQ(lineFeeds.size() + 3 * 6, written.size());  // 3 records of 6 lines, all with CR LF
}

// Two of the labels cannot be held by code page 1250 and are written as backslash-u escapes. The
// third label can be held and is written in the code page. Four rows give three categories,
// because two rows share a label.
TEST(HostileInput, CategoryNamesOutsideTheCodePageStayApart) {
  CScopedWorkDir dir;
  WriteFile("zh.csv", "text,label\none,\xE7\xB1\xBB\xE5\x88\xAB\ntwo,\xE5\x88\x86\xE7\xB1\xBB\nthree,"
                      "\xE5\x88\x86\xE7\xB1\xBB\nfour,\xC4\x8D" "lanak\n");
  const ImportResult result = ImportCorpus(Options(SourceFormat::Csv, {"zh.csv"}));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.training.categories, 3);
  // The escape count is per distinct name, not per row. No character is replaced, since escaping
  // keeps the whole name.
  EXPECT_EQ(result.escapedCategoryNames, 2);
  EXPECT_EQ(result.replacedCharacters, 0);
  const std::string written = ReadFile("OutTraining.txt");
  EXPECT_NE(written.find("\r\n\\u7C7B\\u522B\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n\\u5206\\u7C7B\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n\xE8lanak\r\n"), std::string::npos);  // held by the code page: as it is

  // A name that is literally the escape of another cannot stand beside it.
  WriteFile("clash.csv", "text,label\none,\xE7\xB1\xBB\ntwo,\\u7C7B\n");
  // The second label is literally the escaped form of the first, so both would be written as one
  // name. The import fails, and the message names both labels and the shared written form.
  const ImportResult clash = ImportCorpus(Options(SourceFormat::Csv, {"clash.csv"}));
  EXPECT_FALSE(clash.ok);
  EXPECT_EQ(clash.error, "Imena kategorija \"\xE7\xB1\xBB\" i \"\\u7C7B\" zapisala bi se istim imenom \"\\u7C7B\"; "
                         "preimenujte jedno od njih.");

  // Folder names too.
  fs::create_directories("src/\xE7\xB1\xBB\xE5\x88\xAB");
  fs::create_directories("src/\xE5\x88\x86\xE7\xB1\xBB");
  WriteFile("src/\xE7\xB1\xBB\xE5\x88\xAB/a.txt", "one");
  WriteFile("src/\xE5\x88\x86\xE7\xB1\xBB/b.txt", "two");
  // Category folder names are escaped the same way as CSV labels: two folders, two categories, two
  // escaped names.
  const ImportResult folders = ImportCorpus(Options(SourceFormat::Folders, {"src"}));
  ASSERT_TRUE(folders.ok) << folders.error;
  EXPECT_EQ(folders.training.categories, 2);
  EXPECT_EQ(folders.escapedCategoryNames, 2);

  // A folder named by a byte-order mark alone names no category: its file
  // is skipped, never written under an empty name.
  fs::create_directories("bom/\xEF\xBB\xBF");
  fs::create_directories("bom/news");
  WriteFile("bom/\xEF\xBB\xBF/a.txt", "one");
  WriteFile("bom/news/b.txt", "two");
  // The file under the byte-order-mark folder is skipped as BadCategoryName, so only the file
  // under news is imported.
  const ImportResult bom = ImportCorpus(Options(SourceFormat::Folders, {"bom"}));
  ASSERT_TRUE(bom.ok) << bom.error;
  ASSERT_EQ(bom.skipped.size(), 1u);
  EXPECT_EQ(bom.skipped[0].reason, SkipReason::BadCategoryName);
  EXPECT_EQ(bom.training.documents + bom.test.documents, 1);
}

TEST(HostileInput, SmartNumbersThatDoNotFitAreRefusedWithTheirLine) {
  CScopedWorkDir dir;
  WriteFile("C.ALL", ".I 1\n.W\none\n.I abc\n.W\nlost\n.I 99999999999\n.W\nlost too\n.I 2\n.W\ntwo\n");
  struct Case {
    std::string relevance;
    std::string error;  // empty: imported
  };
  const std::string format = ": o\xC4\x8D" "ekuje se \"upit 0 dokument relevantnost\" ili \"upit dokument relevantnost\""
                             " (cijeli brojevi).";
  const std::string range = ": broj upita ili dokumenta izvan raspona od 0 do 2147483646.";
  // Each case rewrites C.REL. 9223372036854775807 is the largest 64-bit signed value and is
  // reported as out of range. The twenty-digit number does not fit at all and is reported as a
  // format error. Three-number lines are read too. The query and document bound here is
  // 2147483646, while the C.ALL skip message allows up to 2147483647.
  const std::vector<Case> cases = {
      {"1 0 1 1\n9223372036854775807 0 2 1\n", "Datoteka C.REL, redak 2" + range},
      {"1 0 1 1\n99999999999999999999 0 2 1\n", "Datoteka C.REL, redak 2" + format},
      {"1 99999999999 1\n", "Datoteka C.REL, redak 1" + range},
      {"-1 0 1 1\n", "Datoteka C.REL, redak 1" + range},
      {"2147483647 0 1 1\n", "Datoteka C.REL, redak 1" + range},
      {"1 0 1 1\n2 0 2 1\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relevance);
    WriteFile("C.REL", c.relevance);
    const ImportResult result = ImportCorpus(Options(SourceFormat::Smart, {"C.ALL", "C.REL"}));
    EXPECT_EQ(result.error, c.error);
    // A case that expects an error stops here. Only the last, well-formed C.REL is imported and
    // checked for the two skips.
    if (!c.error.empty()) continue;
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(Skipped(result),
              (std::vector<std::string>{"C.ALL, redak 4: broj dokumenta nije cijeli broj od 0 do 2147483647",
                                        "C.ALL, redak 7: broj dokumenta nije cijeli broj od 0 do 2147483647"}));
    EXPECT_EQ(result.training.documents, 2);
    EXPECT_EQ(ReadFile("OutTraining.txt").find("lost"), std::string::npos);
  }
}

TEST(HostileInput, SourcesThatHoldNoDocumentsAreNamed) {
  CScopedWorkDir dir;
  fs::create_directories("empty");
  WriteFile("plain.sgm", "just some text, no stories\n");
  WriteFile("C.ALL", "no records here\n");
  WriteFile("C.REL", "1 0 1 1\n");
  struct Case {
    std::string arguments;
    std::string message;
  };
  // Each source is readable but holds no documents. The command exits with 2, names the source in
  // its message and creates no out folder.
  const std::vector<Case> cases = {
      {"import folders empty --out out",
       "Mapa empty ne sadr\xC5\xBEi nijedan dokument (nijednu datoteku u podmapi kategorije)."},
      {"import reuters-sgml plain.sgm --out out",
       "Datoteka plain.sgm nije datoteka zbirke Reuters-21578 (nema nijednog elementa <REUTERS>)."},
      {"import smart C.ALL C.REL --out out", "Datoteka C.ALL nije zbirka SMART (nema nijednog retka \".I broj\")."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunCli(c.arguments), 2);
    EXPECT_NE(ReadFile("err.txt").find(c.message), std::string::npos) << ReadFile("err.txt");
    EXPECT_FALSE(fs::exists("out"));
  }

  // Beside train/ and test/, a stray file (hidden or not) is named.
  for (const char* side : {"train", "test"}) {
    fs::create_directories(fs::path("own") / side / "a");
    WriteFile(fs::path("own") / side / "a" / "x.txt", "text");
  }
  WriteFile("own/.DS_Store", "\x00\x01");
  WriteFile("own/notes.txt", "stray");
  // The folder own has train and test subfolders, each with category a. Its two loose files,
  // hidden or not, are each reported as a file outside a category folder.
  const ImportResult result = ImportCorpus(Options(SourceFormat::Folders, {"own"}));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Skipped(result), (std::vector<std::string>{"own/.DS_Store: datoteka nije u mapi kategorije",
                                                       "own/notes.txt: datoteka nije u mapi kategorije"}));
}

TEST(HostileInput, AFailedImportRemovesTheFoldersItCreated) {
  CScopedWorkDir dir;
  WriteFile("in.csv", "text,label\nhello,a\n");
  fs::create_directories("kept");
  // The CLI runs with the fault shim preloaded, with SORTILO_FAULT set to make rename fail with
  // EIO. The ASan link-order check is turned off because the shim is loaded ahead of the sanitizer
  // runtime.
  const std::string command = std::string("SORTILO_FAULT=rename:1:EIO LD_PRELOAD=") + SORTILO_FAULT_SHIM +
                              " ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 " + SORTILO_CLI_PATH +
                              " import csv in.csv --out kept/a/b/c > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, so the exit code is read with WEXITSTATUS only after a
  // normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << ReadFile("err.txt");
  // Exit status 3 is expected. The import created kept/a/b/c and must remove all of it, leaving
  // kept, which existed before, empty.
  EXPECT_TRUE(fs::is_empty("kept"));
}

}  // namespace
