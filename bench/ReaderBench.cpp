// Readers on large hostile inputs that used to take quadratic time: an effect
// file with tens of thousands of parameters and an action map whose names all
// fall into one bucket of the action table.
#include <benchmark/benchmark.h>

#include <string>

#include "Halvo/input/HInput.h"
#include "platform/HEffectFormat.h"

namespace {

void BM_EffectWithManyParameters(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += "float p" + std::to_string(i) + " = 1\n";
  text += "technique t\n pass p\n end\nend\n";
  for (auto _ : state) {
    CHEffectSource fx;
    std::string error;
    benchmark::DoNotOptimize(HParseEffect(text.data(), text.size(), &fx, &error));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EffectWithManyParameters)->Arg(6000)->Arg(60000)->Complexity(benchmark::oN);

// Names of the blocks "Ab" and "B]" hash alike: all share one bucket.
void BM_ActionTableCollidingNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (int64_t n = 0; n < state.range(0); ++n) {
    std::string name;
    for (int b = 0; b < 16; ++b) name += (n >> b) & 1 ? "B]" : "Ab";
    names.push_back(name);
  }
  for (auto _ : state) {
    CHActionTable table;
    for (const std::string& name : names) table.Set(name, CHActionBinding{});
    benchmark::DoNotOptimize(table.Size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ActionTableCollidingNames)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN);

}  // namespace
