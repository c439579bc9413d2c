#include "HGraphicsDevice.h"

#include <utility>

namespace {
std::function<IDirect3D9*()>& Factory() {
  static std::function<IDirect3D9*()> factory;
  return factory;
}
}  // namespace

void SetGraphicsBackend(std::function<IDirect3D9*()> factory) { Factory() = std::move(factory); }

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION || !Factory()) return nullptr;
  return Factory()();
}
