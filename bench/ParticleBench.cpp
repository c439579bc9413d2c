// One frame of particle work: 10,000 live particles moved, aged and turned
// into camera-facing quads (normal mode and spark mode), and a system that
// emits and retires particles at a steady 10,000 live.
#include <benchmark/benchmark.h>

#include <memory>

#include "Halvo/scene/HParticleSystem.h"
#include "platform/HRandom.h"

namespace {

constexpr int kParticles = 10000;
constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<CHParticleSystem> MakeSystem(bool sparks, int rate, float lifetime) {
  const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 direction(0.0f, 0.0f, 5.0f);
  const D3DXVECTOR3 gravity(0.0f, 0.0f, -2.0f);
  return std::make_unique<CHParticleSystem>("bench", &zero, &zero, &direction, &zero, &gravity, 0.5f, rate, lifetime,
                                            60, 4, 4, -1, -1, 50, 0, 0.1f, sparks, 1.0f);
}

// A system holding 10,000 particles that live far longer than the run.
std::unique_ptr<CHParticleSystem> Filled(bool sparks) {
  HSrand(1);
  auto system = MakeSystem(sparks, 0, 1.0e6f);
  for (int i = 0; i < kParticles; ++i) {
    const float x = static_cast<float>(HRand() % 200 - 100) * 0.05f;
    const float y = static_cast<float>(HRand() % 200 - 100) * 0.05f;
    const D3DXVECTOR3 velocity(x, y, static_cast<float>(HRand() % 100) * 0.1f);
    const D3DXVECTOR3 start(0.0f, 0.0f, 0.0f);
    system->AddParticle(&velocity, &start);
  }
  system->Update(kFrame);  // grows the arrays once
  return system;
}

void BM_ParticleFrame(benchmark::State& state) {
  auto system = Filled(state.range(0) != 0);
  for (auto _ : state) {
    system->Update(kFrame);
    benchmark::DoNotOptimize(system->GetVertices());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleFrame)->Arg(0)->Arg(1)->ArgName("sparks");

// Emission at 10,000 per second with a 1 s lifetime: about 167 particles are
// born and 167 die in every frame once the system is full.
void BM_ParticleSteadyEmission(benchmark::State& state) {
  HSrand(1);
  auto system = MakeSystem(false, kParticles, 1.0f);
  for (int i = 0; i < 70; ++i) system->Update(kFrame);
  for (auto _ : state) {
    system->Update(kFrame);
    benchmark::DoNotOptimize(system->GetVertices());
  }
  state.counters["live"] = static_cast<double>(system->m_LiveCount);
  state.SetItemsProcessed(state.iterations() * system->m_LiveCount);
}
BENCHMARK(BM_ParticleSteadyEmission);

}  // namespace
