// A test's probe run in a child process, for what must not touch the test
// process itself (a limit on its address space, memory filled on purpose):
// the child's result comes back through a pipe.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

// Runs `probe` in a child process and returns what it returned; a Result{}
// where the child gave none whole (it could not be started, or died).
template <class Result, class Probe>
Result ResultOfChild(Probe&& probe) {
  static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe byte for byte");
  Result out{};
  int fds[2];
  if (::pipe(fds) != 0) return out;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const Result r = probe();
    const ssize_t written = ::write(fds[1], &r, sizeof r);
    ::_exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  ::close(fds[1]);
  if (pid > 0) {
    if (::read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = Result{};
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(fds[0]);
  return out;
}
