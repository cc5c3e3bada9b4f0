// What a save writing a file in place leaves when the program is killed once
// the copy of the file's old content has its name: the file as it was and
// the copy beside it, for tests of what the programs say about that copy.
#pragma once

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/sys.h"

// Gives the file at `path` a second name (so that a save writes it in
// place), saves it in a child process killed once the copy has its name,
// and returns the copy's path ("" where no copy was left).
inline std::string LeaveCopyOfKilledSave(const std::string& path) {
  namespace fs = std::filesystem;
  fs::create_hard_link(path, path + ".second-name");
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    plat::SetReplacementStageHook([](plat::ReplacementStage stage) {
      if (stage == plat::ReplacementStage::CopyNamed) ::kill(::getpid(), SIGKILL);
    });
    const std::string text = "the content the killed save was writing";
    plat::SaveWholeFile(path.c_str(), text.data(), text.size());
    ::_exit(1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return "";
  const std::string stem = fs::path(path).filename().string() + ".holmira-old-";
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
    if (entry.path().filename().string().starts_with(stem)) return entry.path().string();
  }
  return "";
}
