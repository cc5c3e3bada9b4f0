// A scratch folder for the output tests and a file opened for writing the
// way the exporters open theirs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/base/files.h"

class OutputFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("output_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Creates the file empty and opens it for writing.
  FileHandle Open(const std::string& name) {
    std::string path = Path(name);
    EXPECT_EQ(CreateEmptyFile(path.c_str(), "", ""), 0);
    FileHandle file = kNoFileHandle;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 0), 0);
    return file;
  }

  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path dir_;
};

// Lines joined with CR LF, each ended by one.
inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}
