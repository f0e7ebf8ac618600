// Failed writes, unreadable inputs and odd settings: nothing is lost, nothing hangs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sinks.h"
#include "engine/text_output.h"
#include "fileio/atomic_output.h"
#include "settings/settings_file.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CopyDemoCorpus;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::WriteFile;

// Files in the working directory whose names say they are temporary outputs.
int TemporaryFiles() {
  // Counts hidden temporaries left beside outputs: a file counted here after a test means a write
  // left debris behind.
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::current_path())) {
    const std::string name = entry.path().filename().string();
    // Names that start with a dot and contain .txt. count as temporaries for the .txt outputs. The
    // size check skips the bare entries . and .. and other short names.
    if (name.size() > 7 && name[0] == '.' && name.find(".txt.") != std::string::npos) ++count;
    // Temporaries of the settings file are matched by their prefix instead.
    if (name.rfind(".postavke.data.", 0) == 0) ++count;
  }
  return count;
}

// A memory limit for the runner, so that an endless input would fail fast
// instead of eating the machine (the sanitizers need their own address space).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kMemoryLimit = "true";
#else
// bash takes ulimit -v in kibibytes, so this caps virtual memory at 1 GiB. The sanitizer builds
// get true, a no-op, so the command text keeps the same shape.
constexpr const char* kMemoryLimit = "ulimit -v 1048576";
#endif

// Runs the runner through the shell, so that a limit can be set first.
int RunShell(const std::string& prefix, const std::string& arguments) {
  // The whole command is wrapped in single quotes, so neither prefix nor arguments may contain
  // one. Using exec makes the exit status the runner's own and not the shell's.
  const std::string command =
      "bash -c '" + prefix + "; exec " + SORTILO_CLI_PATH + " " + arguments + "' > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  // The result is -1 when the runner ended by a signal or the shell could not be started, so it
  // never matches an expected status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AtomicOutput, AFailedOrInterruptedWriteKeepsTheOldFile) {
  enum class How { FileSizeLimit, Abandoned, Signal };
  for (const How how : {How::FileSizeLimit, How::Abandoned, How::Signal}) {
    SCOPED_TRACE(static_cast<int>(how));
    CScopedWorkDir dir;
    WriteFile("Rezultati.txt", "old results");
    // A 1 MiB body is far past the 16 KiB limit in the first case.
    const std::string big(1 << 20, 'x');
    if (how == How::FileSizeLimit) {
      // A child with a 16 KiB file-size limit writes a 1 MiB report.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // With SIGXFSZ ignored, writing past the limit makes the write call fail with an error
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both 16 KiB, so the child cannot raise them again.
        const rlimit limit{16 << 10, 16 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        CNullMessageSink messages;
        // _exit skips the test framework's exit handlers in the forked copy, and the exit code
        // carries the single fact checked here: whether WriteFailed was returned.
        _exit(WriteReportFile("Rezultati.txt", big, messages) == WriteStatus::WriteFailed ? 0 : 1);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else if (how == How::Abandoned) {
      CReportWriter writer("Rezultati.txt");
      writer.Text() = big;
      writer.Drain();
      // After Drain exactly one temporary file exists, which proves that Abandon below has
      // something to remove.
      EXPECT_EQ(TemporaryFiles(), 1);
      writer.Abandon();
    } else {
      CAtomicFile file("Rezultati.txt");
      file.Write(big);
      // The call is made directly because raising a real signal would end the test process.
      RemovePendingOutputs();  // what the runner's signal handler does
      EXPECT_EQ(TemporaryFiles(), 0);
    }
    // In all three cases the old contents stay and no temporary file is left.
    EXPECT_EQ(ReadFile("Rezultati.txt"), "old results");
    EXPECT_EQ(TemporaryFiles(), 0);
  }
}

TEST(AtomicOutput, ACompleteWriteReplacesTheFileAndKeepsItsMode) {
  CScopedWorkDir dir;
  WriteFile("Rezultati.txt", "old");
  // A mode other than the usual default is set, so the check below proves the mode is copied and
  // not recreated.
  ASSERT_EQ(chmod("Rezultati.txt", 0640), 0);
  CNullMessageSink messages;
  EXPECT_EQ(WriteReportFile("Rezultati.txt", "a\nb\n", messages), WriteStatus::Written);
  // Line ends are written as CRLF, so the two LFs grow into four bytes.
  EXPECT_EQ(ReadFile("Rezultati.txt"), "a\r\nb\r\n");
  struct stat info {};
  ASSERT_EQ(stat("Rezultati.txt", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(TemporaryFiles(), 0);
}

// A write that fails midway in the runner: the old files stay, no
// temporary file is left, the message names the file.
TEST(CliRobustness, AWriteThatFailsMidwayKeepsTheOldFiles) {
  // Both algorithms are run because the message check below names a different file for each.
  for (const bool knn : {false, true}) {
    SCOPED_TRACE(knn);
    CScopedWorkDir dir;
    CopyDemoCorpus(dir.path());
    const std::string learned = knn ? "NauceniPodaciDijagnostikaKNN.txt" : "NauceniPodaciDijagnostikaNB.txt";
    WriteFile("Rezultati.txt", "old results");
    WriteFile(learned, "old learned data");
    const std::string arguments = std::string("--dataset 0 --write-learned --write-results --algorithm ") +
                                  (knn ? "knn" : "nb");
    // ulimit -f sets a tiny file-size limit, so the first large output fails partway, and the run
    // must end with status 3.
    EXPECT_EQ(RunShell("ulimit -f 1", arguments), 3) << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("Rezultati.txt"), "old results");
    EXPECT_EQ(ReadFile(learned), "old learned data");
    EXPECT_EQ(TemporaryFiles(), 0);
    // For knn the message must name the learned-data file, for nb the results file.
    EXPECT_NE(ReadFile("err.txt").find(knn ? learned : "Rezultati.txt"), std::string::npos) << ReadFile("err.txt");
  }
}

// Inputs that cannot be read: each is named with the reason, the run writes
// nothing and ends with its own status; none hangs or eats memory.
TEST(CliRobustness, UnreadableInputsAreNamedAndWriteNothing) {
  struct Case {
    const char* name;
    void (*setup)();
    const char* arguments;
    int status;
    const char* message;  // UTF-8, part of standard error
  };
  // Captureless lambdas convert to the plain function pointer in Case. Each setup runs inside a
  // fresh copy of the demo corpus.
  const Case cases[] = {
      {"missing training file", [] { fs::remove("MedlineTrainingK31.txt"); }, "", 2, "nije na\xC4\x91" "ena!"},
      {"missing test file", [] { fs::remove("MedlineTestK31.txt"); }, "", 2, "MedlineTestK31.txt nije na\xC4\x91" "ena!"},
      {"corpus is a FIFO",
       [] {
         fs::remove("MedlineTrainingK31.txt");
         // Opening a FIFO with no writer would block, so it must be refused as not a regular file
         // rather than read.
         mkfifo("MedlineTrainingK31.txt", 0600);
       },
       "", 2, "nije obi\xC4\x8Dna datoteka"},
      {"corpus is a folder",
       [] {
         fs::remove("MedlineTestK31.txt");
         fs::create_directory("MedlineTestK31.txt");
       },
       "", 2, "je mapa, a ne datoteka"},
      {"corpus over the size limit", [] { fs::resize_file("MedlineTrainingK31.txt", uint64_t{3} << 30); }, "", 2,
       "je ve\xC4\x87" "a od 2147483648 bajtova"},
      {"endless stop-word file",
       [] {
         CPostavke settings;
         // /dev/zero never ends, so it is refused as not a regular file, and the memory limit
         // keeps a failure here from exhausting the machine.
         settings.m_strStopWordsFile = "/dev/zero";
         SaveSettingsFile(kSettingsFileName, settings);
       },
       "", 4, "/dev/zero nije obi\xC4\x8Dna datoteka"},
      {"stop-word file is a FIFO",
       [] {
         fs::remove("english.stop.txt");
         mkfifo("english.stop.txt", 0600);
       },
       "", 4, "english.stop.txt nije obi\xC4\x8Dna datoteka"},
      {"corpus without records", [] { WriteFile("MedlineTrainingK31.txt", "no records here\r\n"); }, "", 4,
       "nema nijednog zapisa"},
      {"own test file missing", [] {}, "--train MedlineTraining.txt --test gone.txt", 2, "gone.txt nije na\xC4\x91" "ena!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScopedWorkDir dir;
    CopyDemoCorpus(dir.path());
    c.setup();
    // The old results are written after setup, so a setup that removes files cannot touch them.
    WriteFile("Rezultati.txt", "old results");
    EXPECT_EQ(RunShell(kMemoryLimit, std::string("--write-results --write-learned ") + c.arguments),
              c.status);
    EXPECT_NE(ReadFile("err.txt").find(c.message), std::string::npos) << ReadFile("err.txt");
    // Nothing reaches standard output, so the refusal comes before any summary is printed.
    EXPECT_EQ(ReadFile("out.txt"), "");
    EXPECT_EQ(ReadFile("Rezultati.txt"), "old results");
    EXPECT_FALSE(fs::exists("NauceniPodaciDijagnostikaNB.txt"));
    EXPECT_EQ(TemporaryFiles(), 0);
  }
}

// An output that could never be written stops the command before its work:
// no summary, and none of its other outputs is written.
TEST(CliRobustness, UnwritableOutputsAreNamedBeforeTheWork) {
  struct Case {
    const char* arguments;
    int status;
    const char* message;  // UTF-8, part of standard error
  };
  // The folder created below makes folder a directory. missing/ does not exist, and
  // Rezultati.txt/r.json runs through a regular file. Model output to - is refused with status 1
  // for both train and merge.
  const Case cases[] = {
      {"--write-results --write-learned --predictions folder --dataset 0", 3,
       "Nije mogu\xC4\x87" "e zapisati datoteku folder!\n(to je mapa, a ne datoteka)"},
      {"--write-results --write-learned --report missing/r.csv --dataset 0", 3,
       "Nije mogu\xC4\x87" "e zapisati datoteku missing/r.csv!\n(ne postoji)"},
      {"--write-results --report Rezultati.txt/r.json --dataset 0", 3, "(dio putanje nije mapa)"},
      {"--variant sound --report r.csv --predictions folder --dataset 0", 3, "datoteku folder!\n(to je mapa"},
      {"train --model folder --dataset 0", 3, "folder!\n(to je mapa"},
      {"train --model - --dataset 0", 1, "model se ne pi\xC5\xA1" "e na standardni izlaz"},
      {"merge --model - part.model", 1, "model se ne pi\xC5\xA1" "e na standardni izlaz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    CScopedWorkDir dir;
    CopyDemoCorpus(dir.path());
    // The directory is made before each run so that every case can point at it.
    fs::create_directory("folder");
    WriteFile("Rezultati.txt", "old results");
    EXPECT_EQ(RunCli(c.arguments), c.status);
    EXPECT_NE(ReadFile("err.txt").find(c.message), std::string::npos) << ReadFile("err.txt");
    EXPECT_EQ(ReadFile("out.txt"), "");
    EXPECT_EQ(ReadFile("Rezultati.txt"), "old results");
    EXPECT_FALSE(fs::exists("NauceniPodaciDijagnostikaNB.txt"));
    // r.csv is valid in the fourth case, yet it must not appear: the bad predictions path stops
    // everything before any output is written.
    EXPECT_FALSE(fs::exists("r.csv"));
    // A model output named - must never create a file by that name.
    EXPECT_FALSE(fs::exists("-"));
    EXPECT_EQ(TemporaryFiles(), 0);
  }
}

// Settings out of the main window's ranges become the nearest value it can
// show, with one warning line naming the setting.
TEST(CliRobustness, OutOfRangeSettingsAreBroughtIntoRange) {
  struct Case {
    const char* name;
    void (*change)(CPostavke&);
    const char* arguments;
    const char* warning;  // UTF-8
    const char* summary;  // part of standard output
  };
  // Values below the range go to its lower end and values above it to its upper end, so k 0 and -5
  // become 1 and 32767 becomes 15. The summary shows the value actually used.
  const Case cases[] = {
      {"k 0", [](CPostavke& s) { s.m_nK = 0; }, "--algorithm knn", "k iz postavke.data (0) je izvan raspona 1 do 15; koristi se 1.",
       "Algoritam: 1 - "},
      {"k -5", [](CPostavke& s) { s.m_nK = -5; }, "--algorithm knn", "k iz postavke.data (-5) je izvan raspona 1 do 15; koristi se 1.",
       "Algoritam: 1 - "},
      {"k 32767", [](CPostavke& s) { s.m_nK = 32767; }, "--algorithm knn", "k iz postavke.data (32767) je izvan raspona 1 do 15; koristi se 15.",
       "Algoritam: 15 - "},
      {"dataset 7", [](CPostavke& s) { s.m_nDataset = 7; }, "", "korpus 7 iz postavke.data nije poznat; koristi se Medline bez K31.",
       "Set: Medline bez K31"},
      {"word length -100",
       [](CPostavke& s) {
         s.m_nMinWordLength = -100;
         // Stop words are also switched off in this case, and the run is still expected to process
         // ten documents.
         s.m_bUseStopWords = 0;
       },
       "", "najmanja duljina rije\xC4\x8Di iz postavke.data (-100) je izvan raspona 2 do 10; koristi se 2.", "Dokumenata: 10"},
      {"occurrences 0", [](CPostavke& s) { s.m_nMinOccurrences = 0; }, "",
       "najmanji broj pojavljivanja iz postavke.data (0) je izvan raspona 1 do 7; koristi se 1.", "Dokumenata: 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScopedWorkDir dir;
    CopyDemoCorpus(dir.path());
    CPostavke settings;
    c.change(settings);
    // The runner reads the changed settings from this file, so it must have been created.
    ASSERT_TRUE(SaveSettingsFile(kSettingsFileName, settings).created);
    EXPECT_EQ(RunCli(c.arguments), 0) << ReadFile("err.txt");
    // Standard error must hold that single warning line and nothing else.
    EXPECT_EQ(ReadFile("err.txt"), std::string("Upozorenje: ") + c.warning + "\n");
    EXPECT_NE(ReadFile("out.txt").find(c.summary), std::string::npos) << ReadFile("out.txt");
  }
}

TEST(CliRobustness, ARefusedSaveIsReported) {
  CScopedWorkDir dir;
  CopyDemoCorpus(dir.path());
  // A directory in place of the settings file cannot be written, so the save must fail with status
  // 3.
  fs::create_directory(kSettingsFileName);
  EXPECT_EQ(RunCli("--save-settings"), 3);
  EXPECT_NE(ReadFile("err.txt").find("Nije mogu\xC4\x87" "e zapisati datoteku postavke.data!\n(to je mapa"),
            std::string::npos)
      << ReadFile("err.txt");
}

// The loader reads what the parser accepts: a stop-word name in the wide
// form with its 32-bit length.
TEST(SettingsFile, WideNameWithLongLengthIsRead) {
  CScopedWorkDir dir;
  auto bytes = SerializeSettings(CPostavke());
  // The first 66 bytes are the fixed fields, and the default stop-word string after them is
  // dropped.
  bytes.resize(66);
  // Next come the wide-string marker, a 32-bit character count of 5 and then five two-byte
  // characters.
  for (const int byte : {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}) bytes.push_back(static_cast<unsigned char>(byte));
  for (const char c : std::string("x.txt")) {
    bytes.push_back(static_cast<unsigned char>(c));
    // Each ASCII character is written as its byte followed by a zero byte.
    bytes.push_back(0);
  }
  WriteFile(kSettingsFileName, std::string(bytes.begin(), bytes.end()));
  CPostavke record;
  const SettingsLoadResult load = LoadSettingsFile(kSettingsFileName, record);
  EXPECT_TRUE(load.opened);
  EXPECT_FALSE(load.truncated);
  EXPECT_EQ(record.m_strStopWordsFile, "x.txt");
}

}  // namespace
