// Both programs started on a real X server under ever larger limits of
// their address space, from one too small to load them to the first where
// a window shows: every start in between whose own code ran ends with
// status 1 and its last line on standard error the program's own, saying
// why; never with status 0, a signal or nothing said.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/x11_session/x11_session.h"

namespace {

using namespace x11test;

struct ProgramUnderLimit {
  const char* name;   // the name its lines start with and its windows' class
  const char* path;
};

// How one start under a limit ended.
struct Start {
  bool showedWindow = false;
  bool exited = false;
  bool codeRan = false;  // the loader handed over to the program's own code
  int status = -1;    // exit status when it exited
  int signal = 0;     // the signal that ended it, if one did
  std::string said;   // its standard error
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the loader's log of a start says that it went on to the program's
// own code: it logs each library's initialiser as it calls it, then the
// program's. Whatever ended a start before that line, a library's
// initialiser dying for want of memory included, ended it before any code
// of the program ran. A start without a log is taken as one whose code ran, so
// that a signal in it still counts.
bool ProgramCodeRan(const std::string& loaderLog, pid_t pid) {
  const std::string path = loaderLog + "." + std::to_string(pid);
  std::ifstream in(path);
  if (!in) return true;
  bool ran = false;
  for (std::string line; std::getline(in, line);) ran |= line.find("initialize program:") != std::string::npos;
  in.close();
  std::remove(path.c_str());
  return ran;
}

// Starts the program with its address space limited to `bytes` and waits
// until it ends or shows a window (then it is ended). The loader writes
// the initialisers it calls to a log in the folder, which changes nothing
// it maps. Unused where the address sanitizer leaves no limit worth trying.
[[maybe_unused]] Start StartUnderLimit(const ProgramUnderLimit& program, rlim_t bytes, Display* d, const std::string& display,
                      const std::string& folder) {
  const std::string errors = folder + "/stderr";
  const std::string loaderLog = folder + "/loader";
  Start start;
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{bytes, bytes};
    FILE* out = std::freopen(errors.c_str(), "w", stderr);
    if (out == nullptr || setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", loaderLog.c_str(), 1);
    execl(program.path, program.path, static_cast<char*>(nullptr));
    _exit(126);
  }
  if (pid < 0) return start;
  // The windows' class: the name in lower case, then as written ("vyr Vyr").
  std::string cls = program.name;
  for (char& ch : cls) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  cls += std::string(" ") + program.name;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int wstatus = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      start.exited = true;
      break;
    }
    for (const Shown& s : Viewable(d)) start.showedWindow |= ProgramClass(d, s.win) == cls;
    if (start.showedWindow) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!start.exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  } else if (WIFEXITED(wstatus)) {
    start.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    start.signal = WTERMSIG(wstatus);
  }
  start.said = ReadAll(errors);
  start.codeRan = ProgramCodeRan(loaderLog, pid);
  return start;
}

class MemoryLimitTest : public ::testing::TestWithParam<ProgramUnderLimit> {};

TEST_P(MemoryLimitTest, EveryStartWithoutMemoryForAWindowEndsWithStatusOneAndOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit that tells anything";
#else
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXvfbOnly), "");
  ScratchFolder folder("memory_limit");
  // A preferences file of another version: the analysis program starts
  // without greeting, as it does on every later start.
  ASSERT_EQ(std::system(("mkdir -p '" + folder.path + "/Holmira' && printf '9\\r\\n' > '" + folder.path +
                         "/Holmira/Vyr.set'").c_str()),
            0);
  const std::string prefix = std::string(GetParam().name) + ": ";
  constexpr rlim_t kStep = 256 << 10;
  int told = 0;
  bool shown = false;
  for (rlim_t limit = rlim_t{8} << 20; limit <= rlim_t{256} << 20 && !shown; limit += kStep) {
    const Start s = StartUnderLimit(GetParam(), limit, x11.d, x11.display, folder.path);
    const std::string at = std::to_string(limit >> 10) + " KiB: " + s.said;
    if (s.showedWindow) {
      shown = true;
      break;
    }
    ASSERT_TRUE(s.exited) << at << " neither ended nor showed a window";
    // Too little to load the program and its libraries: the system's
    // loader says so, or a library's initialiser dies, before any of the
    // program's code runs.
    if (!s.codeRan) continue;
    EXPECT_EQ(s.signal, 0) << at;
    if (s.status == 127 && s.said.find("error while loading shared libraries") != std::string::npos) continue;
    // A library may say something of its own as it is loaded, before any
    // code of the program runs; the program's word is one line, the last.
    std::vector<std::string> lines;
    std::istringstream text(s.said);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    int own = 0;
    for (const std::string& line : lines) own += line.rfind(prefix, 0) == 0;
    EXPECT_EQ(s.status, 1) << at;
    EXPECT_EQ(own, 1) << at;
    EXPECT_TRUE(!lines.empty() && lines.back().rfind(prefix, 0) == 0) << at;
    ++told;
  }
  EXPECT_TRUE(shown) << "no limit up to 256 MiB let the program show a window";
  EXPECT_GT(told, 0) << "no limit fell between loading the program and showing its window";
#endif
}

INSTANTIATE_TEST_SUITE_P(Programs, MemoryLimitTest,
                         ::testing::Values(ProgramUnderLimit{"Vyr", VYR_PROGRAM},
                                           ProgramUnderLimit{"Pirnel", PIRNEL_PROGRAM}),
                         [](const ::testing::TestParamInfo<ProgramUnderLimit>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
