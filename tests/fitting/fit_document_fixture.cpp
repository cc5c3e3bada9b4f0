/*
 * Gives the fitting tests CR LF text, a scratch folder per test and a document with allocated
 * tables. The document fixture installs its message catcher before allocating, so messages from
 * that step are recorded, and restores the former presenter when destroyed. The static catcher
 * finds its fixture through one shared pointer, so fixtures must not overlap in time.
 */
#include "tests/fitting/fit_document_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fitting/event_table_reader.h"
#include "fitting/selection.h"

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void FitScratchFolderTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = std::filesystem::temp_directory_path() /
         (std::string("fitting_") + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid()));
  // Removes whatever an earlier run that ended without TearDown left under the same name.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

void FitScratchFolderTest::TearDown() { std::filesystem::remove_all(dir_); }

FitDocumentFixture* FitDocumentFixture::current_ = nullptr;

FitDocumentFixture::FitDocumentFixture(Capacities capacities) : document_(new FitDocumentState{}) {
  previous_ = SetMessageBoxPresenter(Catch);
  current_ = this;
  ResetFitDocumentState(document_);
  frame_.ownerData = document_;
  document_->frameWindow = &frame_;
  // Capacities are set after the reset and before the allocation that uses them.
  document_->events.capacity = capacities.events;
  document_->levels.capacity = capacities.events;
  document_->sweeps.capacity = capacities.sweeps;
  EXPECT_EQ(AllocateFitDocumentTables(&frame_), 0);
}

FitDocumentFixture::~FitDocumentFixture() {
  FreeFitDocumentTables(document_);
  delete document_;
  SetMessageBoxPresenter(previous_);
  current_ = nullptr;
}

int FitDocumentFixture::Catch(const MessageBoxRequest& request) {
  if (current_ == nullptr) return MessageBoxAnswerOk;
  current_->messages_.push_back({request.stringId, request.text, request.buttons, request.defaultButton});
  // Two buttons make a question, answered No unless the test chose otherwise.
  return request.buttons == 2 ? current_->answer_ : MessageBoxAnswerOk;
}

bool FitDocumentFixture::Read(const std::string& text, const char* name) {
  if (!ParseFitEventTableText(&frame_, text.data(), static_cast<std::int64_t>(text.size()), name)) return false;
  RebuildFitLevelsAfterRead(&frame_);
  return true;
}
