// The state and result of one step search: the proposal that the Detection
// dialog shows and that the detection runs store as events.
#pragma once

#include <cstdint>

// Where a relevant segment lies in the loaded data.
struct SampleRange {
  double startTime;
  std::int32_t first;
  std::int32_t last;
};

struct StepProposal {
  double referenceTime;
  std::int32_t startEvent;  // -1 for the segment start
  double currentLevel;      // A
  double previousLevel;     // A
  std::int32_t referenceSample;
  double amplitude;
  double threshold;
  std::int32_t currentLevelNumber;
  std::int32_t previousEventKind;  // kPreviousEventUnresolved or kPreviousEventResolved
  double proposalTime;
  double proposalBefore;  // pre-amplitude, A
  double proposalAfter;   // post-amplitude, A
  std::int32_t beforeSample;
  std::int32_t afterSample;
  std::int32_t proposalLevel;
  std::uint32_t proposalFlags;
  std::uint8_t skip;
  std::uint8_t proposalShown;
  std::uint8_t onLastSweep;
};

// What the search starts from, kept in previousEventKind. After an Unresolved
// event the search starts one sample later and the pre-amplitude is that
// event's post-amplitude, not a new measurement.
inline constexpr std::int32_t kPreviousEventResolved = 20;
inline constexpr std::int32_t kPreviousEventUnresolved = 23;

inline constexpr std::uint32_t kProposalNoPostRoom = 1u << 14;
inline constexpr std::uint32_t kProposalPostNoisy = 1u << 16;
inline constexpr std::uint32_t kProposalPreNoisy = 1u << 17;
inline constexpr std::uint32_t kProposalManual = 1u << 22;
inline constexpr std::uint32_t kProposalUnresolved = 1u << 23;
