// Writes every file of a built data set into one folder, loose and packed
// alike, named by its path with the folders joined by '_': the seed corpus
// of the fuzzing harnesses. Usage: halvo_fuzz_seeds <data set folder> <out>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Halvo/files/HFile.h"
#include "tools/HArchivePacker.h"

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& out, std::string name, const uint8_t* data, size_t size) {
  for (char& c : name)
    if (c == '\\' || c == '/') c = '_';
  std::ofstream file(out / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data set folder> <out folder>\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[2]);
  fs::create_directories(out);
  fs::current_path(argv[1]);
  if (fs::exists("Halvo.cfg")) {
    std::ifstream in("Halvo.cfg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Write(out, "Halvo.cfg", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  for (const auto& entry : fs::recursive_directory_iterator("Halvo")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Write(out, entry.path().generic_string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  if (FAILED(CHArchive::Init())) std::fprintf(stderr, "an archive of the data set could not be read\n");
  int packed = 0;
  for (const CHArchiveRecord& record : g_ArchiveRecords)
    for (const auto& [key, where] : record.entries) {
      CHFile file(key, false);
      if (FAILED(file.Load())) continue;
      Write(out, key, file.Data(), file.Size());
      ++packed;
    }
  // A small archive beside the data set's own, whose index is most of it.
  const std::vector<HPackFile> small = {{"objects/a.adf", {'a', '\n'}},
                                        {"interface/fonts.txt", {'f'}},
                                        {"textures/sky/b.tga", {1, 2, 3}}};
  WriteArchive((out / "small_archive.dat").string(), small);
  std::printf("%d packed files written to %s\n", packed, out.string().c_str());
  return 0;
}
