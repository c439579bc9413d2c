// The runtime's random generator: values 0..32767, seedable, replaceable in tests.
#pragma once
#include <cstdint>
#include <functional>

constexpr int HRAND_MAX = 32767;

void HSrand(uint32_t seed);
int HRand();
// Tests may replace the generator (an empty function restores the default).
void HSetRandomSource(std::function<int()> source);
