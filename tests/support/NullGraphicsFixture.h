// Shared set-up of the renderer tests: the null graphics backend installed,
// default settings, a private working folder, a log capture, and helpers to
// make small image and effect files.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "Halvo/files/HFile.h"
#include "platform/HGraphicsDevice.h"
#include "Halvo/core/HSettings.h"
#include "support/TestUtil.h"
#include "platform/null/HNullDevice.h"

namespace nullgfx {

// An uncompressed true-colour TGA of w × h pixels, every pixel `argb`.
inline std::string MakeTga(int w, int h, uint32_t argb = 0xFF336699u, bool alpha = false) {
  std::string bytes(18, '\0');
  bytes[2] = 2;  // uncompressed true colour
  bytes[12] = static_cast<char>(w & 0xFF);
  bytes[13] = static_cast<char>(w >> 8);
  bytes[14] = static_cast<char>(h & 0xFF);
  bytes[15] = static_cast<char>(h >> 8);
  bytes[16] = alpha ? 32 : 24;
  bytes[17] = alpha ? 0x28 : 0x20;  // top-left origin (+ 8 alpha bits)
  for (int i = 0; i < w * h; ++i) {
    bytes += static_cast<char>(argb & 0xFF);
    bytes += static_cast<char>((argb >> 8) & 0xFF);
    bytes += static_cast<char>((argb >> 16) & 0xFF);
    if (alpha) bytes += static_cast<char>(argb >> 24);
  }
  return bytes;
}

// Counts the recorded calls that start with `prefix`.
inline int CountCalls(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    CHArchive::Reset();
    m_Config = InstallNullGraphicsBackend();
    m_LiveBefore = HNullLiveObjects().total();
  }
  void TearDown() override {
    // Back to the default null backend the other tests run on.
    InstallNullGraphicsBackend();
    ResetSettings();
  }

  // A device of the null backend, made without the renderer.
  CHNullDevice* MakeDevice() {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), S_OK);
    d3d->Release();
    return static_cast<CHNullDevice*>(device);
  }

  testutil::TempDir m_Dir;
  testutil::LogCapture m_Log;
  std::shared_ptr<HNullAdapterConfig> m_Config;
  int m_LiveBefore = 0;
};

}  // namespace nullgfx
