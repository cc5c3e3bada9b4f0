// The millisecond clock of the platform layer, which tests may drive.
#include "platform/sys/sys.h"

#include <chrono>
#include <cstdint>

namespace plat {

namespace {
bool g_clockDriven = false;
std::uint32_t g_drivenTicks = 0;
}  // namespace

std::uint32_t TickCount() {
  if (g_clockDriven) return g_drivenTicks;
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void DriveClock(bool driven, std::uint32_t start) {
  g_clockDriven = driven;
  g_drivenTicks = start;
}

void AdvanceClock(std::uint32_t ms) { g_drivenTicks += ms; }

}  // namespace plat
