/*
 * Gives each harness process a private working folder on the null backends and writes inputs as
 * files below it. HFuzzSetUp makes a temporary folder, copies the data set's archive in when
 * asked, moves the working directory there and removes the folder at exit. HFuzzWrite then puts
 * bytes at paths relative to that folder.
 */
#include "fuzz/HFuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Halvo/core/HGlobals.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HLog.h"
#include "platform/null/HNullDevice.h"

namespace fs = std::filesystem;

void HFuzzSetUp(bool withArchive) {
  static bool done = false;
  if (done) return;
  done = true;
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated copy of
  // the pattern.
  std::string pattern = (fs::temp_directory_path() / "halvo-fuzz-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) std::abort();
  const fs::path folder = buffer.data();
  fs::create_directories(folder / "Halvo");
  if (withArchive) fs::copy_file(fs::path(HALVO_FUZZ_DATA) / "Halvo" / "halvo.dat", folder / "Halvo" / "halvo.dat");
  // Every relative path after this, HFuzzWrite's included, resolves inside the new folder.
  fs::current_path(folder);
  // The folder goes when the process ends, also after a crash report.
  static const fs::path remove = folder;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(remove, ec);
  });
  // Reports of refused files would flood the fuzzer's output.
  if (!std::getenv("HALVO_FUZZ_LOG")) HLogSetSink([](const std::string&) {});
  ResetSettings();
  InstallNullGraphicsBackend();
  CHArchive::Init();
  CreateEngineGlobals();
  g_Graphics->Init(nullptr);
}

void HFuzzWrite(const std::string& path, const uint8_t* data, size_t size) {
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
