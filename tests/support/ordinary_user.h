// Checks that need a user who may not write every file. The superuser may
// write any file, and CI runs as the superuser: such a check runs in a
// forked child that has given up the superuser's rights for those of an
// unprivileged user ("nobody"), so that it means the same in CI as on a
// developer's machine. The child's GoogleTest failures are printed as
// usual; its exit code tells the parent whether there were any.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

// The user and group ("nobody", "nogroup") the child takes when the tests
// run as the superuser.
inline constexpr uid_t kOrdinaryUser = 65534;
inline constexpr gid_t kOrdinaryGroup = 65534;

// Whether files of another user can be made here (only the superuser may
// give a file away).
inline bool CanMakeFilesOfAnotherUser() { return ::geteuid() == 0; }

// Hands a file, a link or a folder with everything in it to the user the
// child runs as, so that it is the child's own. Under an ordinary user
// everything the test made is that user's already.
inline void GiveToOrdinaryUser(const std::string& path) {
  if (::geteuid() != 0) return;
  namespace fs = std::filesystem;
  ::lchown(path.c_str(), kOrdinaryUser, kOrdinaryGroup);
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    ::lchown(entry.path().c_str(), kOrdinaryUser, kOrdinaryGroup);
  }
}

namespace ordinary_user_detail {

// Exit codes of the child beside 0 (every check held) and 1 (one failed).
inline constexpr int kCouldNotGiveUpRights = 90;

// Whether a test part recorded after the first `from` failed.
inline bool FailedSince(int from) {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = from; i < result->total_part_count(); ++i) {
    if (result->GetTestPartResult(i).failed()) return true;
  }
  return false;
}

}  // namespace ordinary_user_detail

// Runs `body` in a forked child as an ordinary user and waits for it; a
// failure when the child could not give up the superuser's rights, died or
// failed one of its checks.
inline ::testing::AssertionResult RunAsOrdinaryUser(const std::function<void()>& body) {
  using namespace ordinary_user_detail;
  std::fflush(stdout);
  std::fflush(stderr);
  const int partsBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
  if (child == 0) {
    if (::geteuid() == 0) {
      // Groups first: once the user is changed, the groups can no longer be.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryGroup) != 0 || ::setuid(kOrdinaryUser) != 0 ||
          ::geteuid() == 0) {
        ::_exit(kCouldNotGiveUpRights);
      }
      // A change of user makes the process undumpable, which hides parts of
      // /proc/self from it; a save reaches its unnamed new file through them.
      ::prctl(PR_SET_DUMPABLE, 1);
    }
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(FailedSince(partsBefore) ? 1 : 0);
  }
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) return ::testing::AssertionFailure() << "waitpid: " << std::strerror(errno);
  if (WIFSIGNALED(status)) return ::testing::AssertionFailure() << "the child died of signal " << WTERMSIG(status);
  if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "the child did not end";
  switch (WEXITSTATUS(status)) {
    case 0: return ::testing::AssertionSuccess();
    case kCouldNotGiveUpRights: return ::testing::AssertionFailure() << "the child could not give up the superuser's rights";
    default: return ::testing::AssertionFailure() << "the child's checks failed (exit code " << WEXITSTATUS(status) << ", see above)";
  }
}
