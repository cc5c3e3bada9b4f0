// What a save writing a file in place leaves when the program is killed on
// the way: the file (whole or torn, as the stage has it) and the copy of its
// old content beside it, for tests of what the programs say of such a file.
#pragma once

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/sys.h"

namespace killed_save_detail {

// The stage at which the child's save is killed (the hook takes no more
// than the stage).
inline plat::ReplacementStage gKillStage = plat::ReplacementStage::CopyNamed;

}  // namespace killed_save_detail

// Gives the file at `path` a second name (so that a save writes it in
// place), saves `text` over it in a child process killed at `stage`, and
// returns the absolute path of the copy of the old content the save left
// beside it ("" where it left none). A text of more than one block of a
// save's copying (64 KiB) that differs from the file in both its first
// block and after it leaves the file torn when killed while it is written.
inline std::string LeaveKilledSave(const std::string& path, const std::string& text, plat::ReplacementStage stage) {
  namespace fs = std::filesystem;
  fs::create_hard_link(path, path + ".second-name");
  std::fflush(stdout);
  std::fflush(stderr);
  killed_save_detail::gKillStage = stage;
  const pid_t child = ::fork();
  if (child == 0) {
    plat::SetReplacementStageHook([](plat::ReplacementStage reached) {
      if (reached == killed_save_detail::gKillStage) ::kill(::getpid(), SIGKILL);
    });
    plat::SaveWholeFile(path.c_str(), text.data(), text.size());
    ::_exit(1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return "";
  const std::string stem = fs::path(path).filename().string() + ".holmira-old-";
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
    if (entry.path().filename().string().starts_with(stem)) return fs::canonical(entry.path()).string();
  }
  return "";
}
