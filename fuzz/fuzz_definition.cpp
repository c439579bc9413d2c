// Object definitions (.adf) with their material blocks; the meshes, textures
// and effects they name come from the data set's archive.
#include <memory>

#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/Objects/fuzz.adf", data, size);
  CHGameObject* raw = nullptr;
  CHLoader().LoadDefinition("fuzz.adf", &raw, true);
  std::unique_ptr<CHGameObject> object(raw);
  if (object) {
    for (int i = 0; i < 3; ++i) object->Update(i == 0 ? 0.0f : 0.05f);
  }
  object.reset();
  g_Graphics->ReleaseMeshes();
  return 0;
}
