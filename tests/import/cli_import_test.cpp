/*
 * Runs the command-line import through RunCli inside a scoped working directory, then reads what
 * it printed from out.txt and err.txt and checks the files it created. One test imports a small
 * CSV and checks the exact report. One checks that each bad argument or bad source gives its own
 * exit status and leaves no output. One checks that the help text names each option and format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::WriteFile;

TEST(ImportCommand, WritesBothFilesAndSaysWhatItDid) {
  CScopedWorkDir dir;
  WriteFile("in.csv", "text,label\n\"Prvi, dugi\ndokument\",sport\ndrugi dokument,sport\ntre\xC4\x87i \xE2\x86\x92,kultura\n"
                      ",kultura\n");
  // Three documents are kept. A test share of 0.5 with seed 3 gives two to training and one to
  // test, as the report expects. On failure the assertion prints err.txt.
  ASSERT_EQ(RunCli("import csv in.csv --out=out --name Moj --test-share 0.5 --seed 3"), 0) << ReadFile("err.txt");
  EXPECT_EQ(ReadFile("out.txt"),
            "out/MojTraining.txt: 2 dokumenata, 2 kategorija\n"
            "out/MojTest.txt: 1 dokumenata, 1 kategorija\n"
            "Presko\xC4\x8D" "eno: 1\n"
            "  prazan tekst: 1\n"
            "Zamijenjenih znakova (\"?\"): 1\n"
            "Izostavljenih znakova: 0\n");
  EXPECT_EQ(ReadFile("err.txt"), "Presko\xC4\x8D" "eno: in.csv, redak 6: prazan tekst\n");
  // The third record must appear in the training file with one character written as '?', matching
  // the report's count of one replaced character. The line must end in CR LF.
  EXPECT_NE(ReadFile("out/MojTraining.txt").find("tre\xE6i ?\r\n"), std::string::npos);
}

TEST(ImportCommand, ArgumentAndSourceErrorsWriteNothing) {
  CScopedWorkDir dir;
  WriteFile("in.csv", "text,label\nhello,a\n");
  struct Case {
    std::string arguments;
    int status;
    std::string inMessage;
  };
  // Status 1 marks an argument error, 2 a missing or unreadable source, and 4 an import left with
  // no document.
  const std::vector<Case> cases = {
      {"import", 1, "nedostaje format"},
      {"import xml in.csv --out out", 1, "nepoznat format xml"},
      {"import csv in.csv", 1, "--out"},
      {"import csv in.csv --out out --test-share 1.5", 1, "--test-share"},
      {"import csv in.csv --out out --leave-out 3,,4", 1, "--leave-out"},
      {"import csv in.csv --out out --encoding ebcdic", 1, "--encoding"},
      {"import smart in.csv --out out", 1, "smart"},
      {"import csv in.csv --out out --part title", 1, "--part"},
      {"import reuters-sgml in.csv --out out --part head", 1, "--part"},
      {"import csv in.csv --out out --name ''", 1, "--name tra\xC5\xBEi neprazno ime"},
      {"import csv in.csv missing.csv --out out", 2, "missing.csv: ne postoji"},
      {"import folders in.csv --out out", 2, "Izvor in.csv nije mapa."},
      {"import csv in.csv --out out --text-column body", 2, "nema stupac \"body\""},
      {"import csv in.csv --out out --leave-out 1", 4, "Nijedan dokument"},
  };
  // Only part of the message is matched, so the text around it may change. Each case must also
  // leave out.txt empty and create no out folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunCli(c.arguments), c.status);
    EXPECT_NE(ReadFile("err.txt").find(c.inMessage), std::string::npos) << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("out.txt"), "");
    EXPECT_FALSE(fs::exists("out"));
  }
}

TEST(ImportCommand, HelpExplainsEveryOption) {
  CScopedWorkDir dir;
  ASSERT_EQ(RunCli("import --help"), 0);
  const std::string help = ReadFile("out.txt");
  // Besides every option, the help text must name the four source formats and the section on exit
  // status.
  for (const char* option : {"--out", "--name", "--encoding", "--test-share", "--seed", "--text-column",
                             "--label-column", "--label-separator", "--split-column", "--leave-out",
                             "--list-skipped", "--part", "--help", "folders", "csv", "reuters-sgml", "smart",
                             "Izlazni status"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
