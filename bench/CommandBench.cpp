// One frame of command traffic: 10,000 commands posted over a few dozen
// mailboxes, every mailbox read once, then the end-of-frame ageing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Halvo/core/HCommandManager.h"

namespace {

constexpr int kCommands = 10000;
// 10,000 posts over 40 mailboxes put 250 commands in each mailbox per frame.
constexpr int kMailboxes = 40;

std::vector<std::string> MailboxNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kMailboxes; ++i) names.push_back("mailbox_" + std::to_string(i));
  return names;
}

void BM_CommandFrame(benchmark::State& state) {
  const std::vector<std::string> names = MailboxNames();
  CHCommandManager manager;
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i)
      manager.Post(names[i % kMailboxes], "move", "12.500000,-3.250000,7.000000", i % 3 == 0 ? 1 : 0);
    size_t seen = 0;
    for (const std::string& name : names) {
      const CHCommandList* box = manager.GetMailbox(name);
      // A name may have no mailbox; that name is skipped rather than dereferenced.
      if (!box) continue;
      for (const CHCommand& c : *box)
        if (c.command == "move") ++seen;
    }
    benchmark::DoNotOptimize(seen);
    // Update sits inside the timed loop, so the end-of-frame ageing counts toward each frame's
    // time.
    manager.Update();
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_CommandFrame);

void BM_RecordFrame(benchmark::State& state) {
  CHCommandManager manager;
  // tail equals head minus dir: one unit behind the head, along the shot's direction.
  const D3DXVECTOR3 head(1, 2, 3), dir(1, 0, 0), tail(0, 2, 3);
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i) {
      manager.AddPlayerShot(head, dir, 2.0f, 3.0f, 0, tail, "laser", "17", 0);
      // Every fourth shot also adds a sound event, which is 2,500 per frame.
      if (i % 4 == 0) manager.AddSoundEvent("laser", head, 1);
    }
    float damage = 0.0f;
    for (const CHPlayerShot& s : manager.GetPlayerShots()) damage += s.damage;
    benchmark::DoNotOptimize(damage);
    manager.Update();
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_RecordFrame);

}  // namespace
