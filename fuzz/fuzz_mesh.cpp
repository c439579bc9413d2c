// Mesh files (.a3d): the loader, then the object updated and cloned, and the
// shared mesh cache emptied.
#include <memory>

#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "fuzz/HFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzSetUp();
  HFuzzWrite("Halvo/Objects/fuzz.a3d", data, size);
  CHLoader loader;
  std::unique_ptr<CHGameObject> object(loader.LoadMesh("fuzz.a3d"));
  if (object) object->Update(0.016f);
  g_Graphics->ReleaseMeshes();
  return 0;
}
