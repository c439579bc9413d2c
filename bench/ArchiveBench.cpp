// Loading many small files from an archive through CHFile, as a level build
// does with meshes, definitions and textures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/HArchivePacker.h"
#include "Halvo/files/HFile.h"
#include "support/TestUtil.h"

namespace {

// Every iteration loads all of these files, and the item count reported at the end is iterations ×
// kFileCount.
constexpr int kFileCount = 1000;

// A private working folder holding Halvo/halvo.dat with kFileCount files.
class ArchiveFixture {
 public:
  ArchiveFixture() {
    std::filesystem::create_directories("Halvo");
    std::vector<HPackFile> files;
    for (int i = 0; i < kFileCount; ++i) {
      // Sizes cycle through seven values, 512 + (i % 7) × 1024: file 0 has 512 bytes, file 6 has
      // 6656 and file 7 is back to 512. Each file is filled with i cut to a byte, so file 300
      // holds the value 44.
      std::vector<uint8_t> data(512 + (i % 7) * 1024, static_cast<uint8_t>(i));
      files.push_back({"objects/file" + std::to_string(i) + ".adf", std::move(data)});
      // The path handed to CHFile differs from the stored name in case, in separator and in the
      // Halvo prefix. A load that does not resolve it stops the benchmark.
      m_Paths.push_back("Halvo\\Objects\\file" + std::to_string(i) + ".adf");
    }
    WriteArchive("Halvo/halvo.dat", files);
    // Init runs only after the archive is written, so the archive exists when Init runs.
    CHArchive::Init();
  }
  ~ArchiveFixture() { CHArchive::Reset(); }
  const std::vector<std::string>& Paths() const { return m_Paths; }

 private:
  testutil::TempDir m_Dir;
  std::vector<std::string> m_Paths;
};

void BM_LoadFilesFromArchive(benchmark::State& state) {
  ArchiveFixture fixture;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& path : fixture.Paths()) {
      CHFile file(path, false);
      if (FAILED(file.Load())) {
        state.SkipWithError("load failed");
        return;
      }
      bytes += file.Size();
      benchmark::DoNotOptimize(file.Data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LoadFilesFromArchive)->Unit(benchmark::kMillisecond);

void BM_ScanArchives(benchmark::State& state) {
  ArchiveFixture fixture;
  for (auto _ : state) benchmark::DoNotOptimize(CHArchive::Init());
}
BENCHMARK(BM_ScanArchives)->Unit(benchmark::kMillisecond);

}  // namespace
