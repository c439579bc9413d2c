// One frame of the scene on the null device: 2,000 game objects of one shared
// mesh, each updated and registered (frustum test included), then sorted into
// the queues and drawn by Render. Reported as time per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/core/HSettings.h"
#include "platform/null/HNullDevice.h"
#include "support/NullGraphicsSession.h"

namespace {

constexpr int kObjects = 2000;

void BM_SceneFrame2000(benchmark::State& state) {
  testsupport::NullGraphicsSession session({"simple.fx"});
  if (!session.Ready()) {
    state.SkipWithError("no null device");
    return;
  }
  CHGraphics& graphics = session.Graphics();

  std::vector<Vertex48> vertices(8);
  for (int k = 0; k < 8; ++k)
    vertices[k] = Vertex48{(k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f, 0, 0, 1,
                           0xFFFFFFFFu, 0, 0, 0, 0, 0};
  const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                         2, 3, 6, 6, 3, 7, 0, 2, 4, 4, 2, 6, 1, 5, 3, 3, 5, 7};
  const HMeshHandle mesh = graphics.AddMesh("cube", vertices.data(), indices.data(), 8, 36);

  std::vector<std::unique_ptr<CHGameObject>> objects;
  for (int i = 0; i < kObjects; ++i) {
    auto object = std::make_unique<CHGameObject>("cube.a3d");
    CHSceneObject* part = object->AddPart("body", nullptr, vertices, indices, nullptr);
    part->m_MeshKey = "cube";
    part->m_MeshHandle = mesh;
    // A grid ahead of the camera, with every tenth object behind it (culled).
    const float x = (i % 10 == 9) ? -20.0f : 10.0f + static_cast<float>(i / 100);
    object->SetPositionXYZ(x, static_cast<float>(i % 20) - 10.0f, static_cast<float>((i / 20) % 5) - 2.0f);
    objects.push_back(std::move(object));
  }
  CHCamera camera("camera");
  camera.m_SceneFar = 1000.0f;
  camera.m_BackgroundFar = 1000.0f;
  graphics.SetCamera(&camera, false);
  CHNullDevice* device = session.Device();
  // A benchmark measures the engine: the null device only counts its calls.
  device->m_Recording = false;

  for (auto _ : state) {
    for (auto& object : objects) object->Update(0.016f);
    graphics.Render();
  }
  state.counters["draws"] =
      benchmark::Counter(static_cast<double>(device->m_DrawCount), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kObjects);
  objects.clear();
}
BENCHMARK(BM_SceneFrame2000)->Unit(benchmark::kMicrosecond);

}  // namespace
