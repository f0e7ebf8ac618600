// The files an import writes: both new or both old whatever fails and
// whenever a signal comes, one commit at a time per folder, and what a
// killed writer left behind finished or removed by the next one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fileio/atomic_output.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Starts the runner with `arguments` (split at spaces) and SORTILO_FAULT
// set for the preload library; output to out.txt and err.txt.
pid_t StartRunner(const std::string& arguments, const std::string& fault, const std::string& out = "out.txt") {
  std::vector<std::string> words = {SORTILO_CLI_PATH};
  for (size_t from = 0; from < arguments.size();) {
    const size_t space = arguments.find(' ', from);
    words.push_back(arguments.substr(from, space - from));
    from = space == std::string::npos ? arguments.size() : space + 1;
  }
  const pid_t child = fork();
  if (child != 0) return child;
  if (!fault.empty()) {
    setenv("SORTILO_FAULT", fault.c_str(), 1);
    setenv("SORTILO_FAULT_MARK", "stalled", 1);
    setenv("LD_PRELOAD", SORTILO_FAULT_SHIM, 1);
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
  }
  const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errFd = open(("err-" + out).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(outFd, 1);
  dup2(errFd, 2);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

int WaitStatusExit(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Every name in `folder`, hidden ones too, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kPair = {"OutTest.txt", "OutTraining.txt"};

struct SPair {
  std::string training;
  std::string test;
  bool operator==(const SPair&) const = default;
};

SPair PairIn(const fs::path& folder) { return {ReadFile(folder / "OutTraining.txt"), ReadFile(folder / "OutTest.txt")}; }

// A folder "out" holding an old pair, a source, and the pair an import of it gives.
SPair Prepare() {
  WriteFile("in.csv", "text,label\nfirst text,a\nsecond text,a\nthird text,b\nfourth text,b\n");
  WriteFile("other.csv", "text,label\nsomething else,c\n");
  EXPECT_EQ(WaitStatusExit(Wait(StartRunner("import csv in.csv --out fresh --name Out", ""))), 0);
  fs::create_directories("out");
  WriteFile("out/OutTraining.txt", "old training");
  WriteFile("out/OutTest.txt", "old test");
  return PairIn("fresh");
}

const SPair kOld = {"old training", "old test"};

TEST(ImportPair, AFailedRenameOrBackupLeavesTheOldPair) {
  struct Case {
    const char* fault;
    int status;
    bool replaced;
    const char* inMessage;
  };
  const Case cases[] = {
      {"rename:2:EIO", 3, false, "out/OutTest.txt ne mo\xC5\xBE" "e se zapisati (pogre\xC5\xA1ka ulaza ili izlaza)"},
      {"rename:1:EIO", 3, false, "out/OutTraining.txt ne mo\xC5\xBE" "e se zapisati"},
      // Without a second link the old file is copied aside instead.
      {"link:2:EIO", 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    CScopedWorkDir dir;
    const SPair fresh = Prepare();
    EXPECT_EQ(WaitStatusExit(Wait(StartRunner("import csv in.csv --out out --name Out", c.fault))), c.status);
    EXPECT_EQ(PairIn("out"), c.replaced ? fresh : kOld);
    EXPECT_EQ(Names("out"), kPair);
    EXPECT_NE(ReadFile("err-out.txt").find(c.inMessage), std::string::npos) << ReadFile("err-out.txt");
  }
}

TEST(ImportPair, ACatchableSignalAtAnyStepOfTheCommitLeavesTheNewPair) {
  for (const char* signal : {"SIGINT", "SIGTERM", "SIGHUP"}) {
    for (const char* step : {"link:1:before:", "link:2:after:", "rename:1:before:", "rename:1:after:",
                             "rename:2:after:"}) {
      const std::string fault = std::string(step) + signal;
      SCOPED_TRACE(fault);
      CScopedWorkDir dir;
      const SPair fresh = Prepare();
      const int status = Wait(StartRunner("import csv in.csv --out out --name Out", fault));
      EXPECT_TRUE(WIFSIGNALED(status));
      // The commit ends before the signal takes the process.
      EXPECT_EQ(PairIn("out"), fresh);
      EXPECT_EQ(Names("out"), kPair);
    }
  }
}

TEST(ImportPair, AfterSigkillTheNextWriterFinishesOrUndoesTheCommit) {
  struct Case {
    const char* fault;
    bool replaced;  // the pair after the next writer's clean-up
  };
  const Case cases[] = {
      {"link:1:before:SIGKILL", false}, {"link:2:after:SIGKILL", false},  {"rename:1:before:SIGKILL", true},
      {"rename:1:after:SIGKILL", true}, {"rename:2:before:SIGKILL", true}, {"rename:2:after:SIGKILL", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    CScopedWorkDir dir;
    const SPair fresh = Prepare();
    const int status = Wait(StartRunner("import csv in.csv --out out --name Out", c.fault));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_GT(Names("out").size(), kPair.size());  // its hidden files are left
    // Another import into the folder.
    EXPECT_EQ(WaitStatusExit(Wait(StartRunner("import csv other.csv --out out --name Other", ""))), 0)
        << ReadFile("err-out.txt");
    EXPECT_EQ(PairIn("out"), c.replaced ? fresh : kOld);
    EXPECT_EQ(Names("out"), (std::vector<std::string>{"OtherTest.txt", "OtherTraining.txt", "OutTest.txt",
                                                      "OutTraining.txt"}));
  }
}

TEST(ImportPair, TwoImportsIntoOneFolderCommitOneAfterTheOther) {
  CScopedWorkDir dir;
  Prepare();
  WriteFile("second.csv", "text,label\nnew one,x\nnew two,y\n");
  ASSERT_EQ(WaitStatusExit(Wait(StartRunner("import csv second.csv --out second --name Out", ""))), 0);
  const SPair second = PairIn("second");
  // The first stops for a second after renaming its training file; the
  // second import starts then.
  const pid_t first = StartRunner("import csv in.csv --out out --name Out", "rename:1:after:stall");
  for (int i = 0; i < 1000 && !fs::exists("stalled"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists("stalled"));
  const pid_t other = StartRunner("import csv second.csv --out out --name Out", "", "out2.txt");
  EXPECT_EQ(WaitStatusExit(Wait(first)), 0);
  EXPECT_EQ(WaitStatusExit(Wait(other)), 0) << ReadFile("err-out2.txt");
  EXPECT_EQ(PairIn("out"), second);  // the later commit, whole
  EXPECT_EQ(Names("out"), kPair);
}

TEST(OutputFiles, LeftoversOfDeadWritersGoAndOnlyThose) {
  CScopedWorkDir dir;
  Prepare();
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  Wait(dead);
  const std::string deadPid = std::to_string(dead);
  const std::string livePid = std::to_string(getpid());
  const std::vector<std::string> kept = {
      ".OutTraining.txt.sortilo-" + livePid + ".Ab12Cd",  // a writer still at work
      ".notes.sortilo-12x.Ab12Cd",                         // not a writer's name
      ".OutTest.txt.sortilo-" + deadPid + ".Ab12C",        // nor this
      ".hidden",
  };
  for (const auto& name : kept) WriteFile("out/" + name, "keep");
  for (const char* tag : {"Ab12Cd", "zzzzzz", "commit"}) {
    WriteFile("out/.OutTraining.txt.sortilo-" + deadPid + "." + tag, "left behind");
  }
  ASSERT_EQ(WaitStatusExit(Wait(StartRunner("import csv other.csv --out out --name Other", ""))), 0);
  std::vector<std::string> expected = kept;
  for (const char* name : {"OtherTest.txt", "OtherTraining.txt", "OutTest.txt", "OutTraining.txt"}) {
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names("out"), expected);
  EXPECT_EQ(PairIn("out"), kOld);  // a journal that cannot be read renames nothing
}

TEST(OutputFiles, NamesUpToTheFileSystemLimitCanBeWritten) {
  CScopedWorkDir dir;
  for (size_t length = 240; length <= 255; ++length) {
    SCOPED_TRACE(length);
    std::string name(length - 4, 'a');
    // A multi-byte letter where a shortened temporary name may cut.
    name.replace(200, 2, "\xC5\xA1");
    name += ".txt";
    WriteFile(name, "old");
    EXPECT_EQ(WriteFileAtomically(name, "new"), 0);
    EXPECT_EQ(ReadFile(name), "new");
    fs::remove(name);
    EXPECT_TRUE(fs::is_empty("."));
  }
}

}  // namespace
