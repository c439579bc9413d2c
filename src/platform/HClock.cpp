/*
 * Supplies the default clock from std::chrono's steady clock, with a counter in nanoseconds, and
 * lets SetClock install another clock that Clock() returns until SetClock(nullptr) brings the
 * system one back.
 */
#include "platform/HClock.h"

#include <chrono>

namespace {
class CHSystemClock : public IClock {
 public:
  bool QueryFrequency(int64_t* frequency) override {
    *frequency = 1000000000;
    return true;
  }
  int64_t QueryCounter() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  uint32_t Milliseconds() override {
    // Cutting the count to 32 bits makes it wrap about every 49.7 days (2^32 milliseconds).
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
};

CHSystemClock g_SystemClock;
IClock* g_Clock = nullptr;
}  // namespace

IClock& Clock() { return g_Clock ? *g_Clock : g_SystemClock; }
void SetClock(IClock* clock) { g_Clock = clock; }
