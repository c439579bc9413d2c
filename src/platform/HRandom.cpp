#include "platform/HRandom.h"

namespace {
// The classic C runtime's linear congruential generator, so sequences are the
// same on every platform and compiler.
uint32_t g_State = 1;
std::function<int()> g_Source;
}  // namespace

void HSrand(uint32_t seed) { g_State = seed; }

int HRand() {
  if (g_Source) return g_Source() & HRAND_MAX;
  g_State = g_State * 214013u + 2531011u;
  return static_cast<int>((g_State >> 16) & 0x7FFF);
}

void HSetRandomSource(std::function<int()> source) { g_Source = std::move(source); }
