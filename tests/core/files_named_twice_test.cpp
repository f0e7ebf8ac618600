// A command that names one file as two of its outputs, or as an output and
// an input, is refused before it writes anything: status 2, a message that
// names the file, every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::WriteFile;

// Every file of the working folder with its bytes, but the runner's own
// out.txt and err.txt.
std::map<std::string, std::string> FolderFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().lexically_normal().string();
    if (name == "out.txt" || name == "err.txt" || !entry.is_regular_file()) continue;
    files[name] = ReadFile(entry.path());
  }
  return files;
}

TEST(FilesNamedTwice, RefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* arguments;
    const char* named;  // what the message must name
  };
  const Case cases[] = {
      {"--report x.csv --predictions x.csv", "x.csv"},
      {"--report sub/../x.json --predictions ./x.json", "x.json"},
      {"--report link/r.csv --predictions r.csv", "r.csv"},           // a link to the folder
      {"--predictions hard.csv --report hard-too.csv", "hard.csv"},  // two hard links of one file
      {"--predictions MedlineTestK31.txt", "MedlineTestK31.txt"},       // the test corpus
      {"--predictions ./english.stop.txt", "english.stop.txt"},        // the stop words
      {"--predictions Rezultati.txt --write-results", "Rezultati.txt"},
      {"--algorithm knn --predictions NauceniPodaciDijagnostikaKNN.txt --write-learned",
       "NauceniPodaciDijagnostikaKNN.txt"},
      {"--predictions postavke.data --save-settings", "postavke.data"},
      {"--train own.txt --test own-test.txt --report own.csv --predictions own.txt", "own.txt"},
      {"--variant sound --predictions p.csv --report p.csv", "p.csv"},
      {"--variant sound --train own.txt --test own-test.txt --predictions own-test.txt", "own-test.txt"},
      {"import csv XTest.txt --out . --name X", "XTest.txt"},
      {"import csv x.csv --out sub --name X", "XTraining.txt"},
      {"train --train own.txt --model own.txt", "own.txt"},
      {"train --model english.stop.txt", "english.stop.txt"},
      {"merge --model hard.csv hard-too.csv", "hard.csv"},
  };
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  fs::create_directory("sub");
  fs::create_directory_symlink(".", "link");
  WriteFile("hard.csv", "old\n");
  fs::create_hard_link("hard.csv", "hard-too.csv");
  WriteFile("Rezultati.txt", "old results\n");
  WriteFile("own.txt", testing_support::kSportWeatherCorpus);
  WriteFile("own-test.txt", testing_support::kSportWeatherCorpus);
  WriteFile("XTest.txt", "text,label\nfootball match,sport\n");
  WriteFile("x.csv", "text,label\nfootball match,sport\n");
  fs::create_symlink("../x.csv", "sub/XTraining.txt");
  const auto before = FolderFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunCli(c.arguments), 2);
    const std::string err = ReadFile("err.txt");
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_NE(err.find("ni\xC5\xA1ta nije zapisano"), std::string::npos) << err;
    EXPECT_EQ(ReadFile("out.txt"), "");
    EXPECT_TRUE(FolderFiles() == before) << "a file was written or changed";
  }
}

// Standard output is no file: it may take one output beside a file. The
// same file read twice is no clash. classify writes no files and refuses
// the options that would.
TEST(FilesNamedTwice, WhatIsNoClash) {
  CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  EXPECT_EQ(RunCli("--report r.csv --predictions -"), 0) << ReadFile("err.txt");
  EXPECT_NE(ReadFile("out.txt").find("number,true,decided"), std::string::npos);
  EXPECT_TRUE(fs::exists("r.csv"));
  EXPECT_EQ(RunCli("--train MedlineTestK31.txt --test ./MedlineTestK31.txt --predictions p.csv --save-settings"), 0)
      << ReadFile("err.txt");
  EXPECT_TRUE(fs::exists("p.csv") && fs::exists("postavke.data"));
  WriteFile("d.txt", "heart valve\n");
  for (const char* option : {"--predictions q.csv", "--report q.json"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(RunCli(std::string("classify ") + option + " d.txt"), 1);
    EXPECT_NE(ReadFile("err.txt").find("ne vrijedi za classify"), std::string::npos) << ReadFile("err.txt");
  }
}

}  // namespace
