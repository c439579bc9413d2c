// Writes every file of a built data set into one folder, loose and packed
// alike, named by its path with the folders joined by '_': the seed corpus
// of the fuzzing harnesses. Usage: halvo_fuzz_seeds <data set folder> <out>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Halvo/files/HFile.h"
#include "game/shell/HCredits.h"
#include "game/shell/HGameState.h"
#include "game/shell/HSaveFiles.h"
#include "tools/HArchivePacker.h"

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& out, std::string name, const uint8_t* data, size_t size) {
  for (char& c : name)
    if (c == '\\' || c == '/') c = '_';
  std::ofstream file(out / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
// Small images of every kind the image reader accepts: the data set has only
// some of them.
std::vector<uint8_t> Png() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 8;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(8 * 8 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::vector<uint8_t> Jpeg(bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = info.image_height = 16;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(16 * 3);
  while (info.next_scanline < 16) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 11 + info.next_scanline * 7);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// 2 x 2, 24 bits, rows bottom first and padded to 4 bytes.
std::vector<uint8_t> Bmp() {
  std::vector<uint8_t> out = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                              1, 0, 24, 0};
  out.resize(54, 0);
  for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(i * 15));
  return out;
}

// 4 x 2 run-length true colour: a run of 5, then 3 raw pixels.
std::vector<uint8_t> RleTga() {
  return {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 0x28,
          0x84, 0, 0, 255, 255, 0x02, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
}

// The content of a file the game wrote scrambled, as its reader sees it.
std::vector<uint8_t> ReadBack(const std::string& path) {
  CHFile file(path, true);
  if (FAILED(file.Load())) return {};
  return std::vector<uint8_t>(file.Data(), file.Data() + file.Size());
}

// Save files and record tables written by the game's own writers in a
// scratch folder, as seeds of content: a save seed starts with a byte for
// its level number (the save harness's input).
void GameWrittenSeeds(const fs::path& out) {
  const fs::path scratch = out / "game-writes";
  fs::create_directories(scratch);
  const fs::path back = fs::current_path();
  fs::current_path(scratch);
  const int32_t states[][HWEAPON_STATE_WORDS] = {{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0},
                                                 {37, 12, 1, 5, 3, 0, 2, 1, 4, 2, 1, 3, 0},
                                                 {99, 99, 2, 5, 5, 5, 4, 4, 4, 4, 4, 4, 2}};
  int n = 0;
  for (const auto& state : states) {
    const int number = HSAVE_FIRST_NUMBER + 7 * n;
    if (SUCCEEDED(WriteSaveFile(number, state))) {
      std::vector<uint8_t> seed = ReadBack(SaveFilePath(number));
      seed.insert(seed.begin(), static_cast<uint8_t>(number - HSAVE_FIRST_NUMBER));
      Write(out, "game_save" + std::to_string(n) + ".sav", seed.data(), seed.size());
    }
    ++n;
  }
  // A full table of ten rows and a short one of two.
  const char* const names[] = {"Ada", "Bo", "Cyd", "Dee", "Eve", "Flo", "Gus", "Hal", "Ivy", "Jo"};
  for (int rows : {10, 2}) {
    CHCredits credits;
    for (int i = 0; i < rows; ++i) credits.AddRecord(names[i], 50000 - 4000 * i);
    g_LevelsReached = rows + 1;
    if (credits.SaveRecords()) {
      const std::vector<uint8_t> seed = ReadBack(CHCredits::kFile);
      Write(out, "game_records" + std::to_string(rows) + ".dat", seed.data(), seed.size());
    }
  }
  fs::current_path(back);
  fs::remove_all(scratch);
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
  const std::pair<const char*, std::vector<uint8_t>> images[] = {
      {"small.png", Png()}, {"small.jpg", Jpeg(false)}, {"progressive.jpg", Jpeg(true)},
      {"small.bmp", Bmp()}, {"rle.tga", RleTga()}};
  for (const auto& [name, bytes] : images) Write(out, name, bytes.data(), bytes.size());
  GameWrittenSeeds(out);
  std::printf("%d packed files written to %s\n", packed, out.string().c_str());
  return 0;
}
