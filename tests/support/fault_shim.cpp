// A test-only preload library that makes one file operation of a process
// fail or be interrupted, for the tests of interrupted and failed writes:
//   LD_PRELOAD=libsortilo_fault_shim.so SORTILO_FAULT=CALL:N:WHAT
// CALL is rename or link; N counts that call's uses from 1 (renames into a
// writer's own hidden files, such as its journal, are not counted). WHAT is
//   EIO                 the call fails with EIO and does nothing;
//   before:SIGNAL       the signal (SIGINT, SIGTERM, SIGHUP, SIGKILL) is
//                       raised just before the call, after:SIGNAL just after;
//   after:stall         the process creates the file named by
//                       SORTILO_FAULT_MARK and sleeps a second after the call.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

int g_calls[2];

int SignalNamed(const char* name) {
  if (strcmp(name, "SIGINT") == 0) return SIGINT;
  if (strcmp(name, "SIGTERM") == 0) return SIGTERM;
  if (strcmp(name, "SIGHUP") == 0) return SIGHUP;
  if (strcmp(name, "SIGKILL") == 0) return SIGKILL;
  return 0;
}

// What to do around this use of `call` (0 rename, 1 link): 'F' fail,
// 'B' signal before, 'A' signal after, 'S' stall after, 0 nothing.
char Plan(int call, const char* to, int* signal) {
  const char* fault = getenv("SORTILO_FAULT");
  if (fault == nullptr) return 0;
  const char* name = call == 0 ? "rename:" : "link:";
  if (strncmp(fault, name, strlen(name)) != 0) return 0;
  if (call == 0 && strstr(to, ".sortilo-") != nullptr) return 0;
  const int n = atoi(fault + strlen(name));
  if (++g_calls[call] != n) return 0;
  const char* what = strchr(fault + strlen(name), ':');
  if (what == nullptr) return 0;
  ++what;
  if (strcmp(what, "EIO") == 0) return 'F';
  if (strcmp(what, "after:stall") == 0) return 'S';
  if (strncmp(what, "before:", 7) == 0) {
    *signal = SignalNamed(what + 7);
    return 'B';
  }
  if (strncmp(what, "after:", 6) == 0) {
    *signal = SignalNamed(what + 6);
    return 'A';
  }
  return 0;
}

int Around(char plan, int signal, int result) {
  if (plan == 'A') raise(signal);
  if (plan == 'S') {
    const char* mark = getenv("SORTILO_FAULT_MARK");
    if (mark != nullptr) close(open(mark, O_WRONLY | O_CREAT, 0600));
    sleep(1);
  }
  return result;
}

// Calls the real `name` (rename or link) of the C library, with the fault
// planned for this use of it around the call.
int Interpose(int call, const char* name, const char* from, const char* to) {
  using Real = int (*)(const char*, const char*);
  const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, name));
  int signal = 0;
  const char plan = Plan(call, to, &signal);
  if (plan == 'F') {
    errno = EIO;
    return -1;
  }
  if (plan == 'B') raise(signal);
  const int result = real(from, to);
  const int saved = errno;
  Around(plan, signal, result);
  errno = saved;
  return result;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) { return Interpose(0, "rename", from, to); }

extern "C" int link(const char* from, const char* to) { return Interpose(1, "link", from, to); }
