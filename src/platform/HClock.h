// The clocks the frame loop reads: a high-resolution counter and a
// millisecond clock. Injectable, so tests can stall or step time.
#pragma once
#include <cstdint>

class IClock {
 public:
  virtual ~IClock() = default;
  // Ticks per second of the counter; false when there is no counter.
  virtual bool QueryFrequency(int64_t* frequency) = 0;
  virtual int64_t QueryCounter() = 0;
  // Milliseconds since an arbitrary start, wrapping at 2^32.
  virtual uint32_t Milliseconds() = 0;
};

// The clock in use: the system clock unless a test set another.
IClock& Clock();
// Replaces the clock in use (null restores the system clock). Not owned.
void SetClock(IClock* clock);

// A clock that moves only when told to: for tests and headless runs.
class CHManualClock : public IClock {
 public:
  bool QueryFrequency(int64_t* frequency) override {
    if (!m_HasCounter) return false;
    *frequency = kFrequency;
    return true;
  }
  int64_t QueryCounter() override { return m_Ticks; }
  uint32_t Milliseconds() override { return static_cast<uint32_t>(m_Ticks / (kFrequency / 1000)); }
  void Advance(double seconds) { m_Ticks += static_cast<int64_t>(seconds * kFrequency); }
  void SetHasCounter(bool has) { m_HasCounter = has; }
  static constexpr int64_t kFrequency = 1000000;

 private:
  int64_t m_Ticks = 0;
  bool m_HasCounter = true;
};
