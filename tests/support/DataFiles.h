// Data files in the working folder of a test or benchmark: files of the
// shipped data set copied in, the archive of the built data set, and files
// the data builder generates written as loose files.
#pragma once
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "Halvo/files/HFile.h"
#include "support/TestUtil.h"
#include "tools/HDataBuilder.h"

namespace testsupport {

// Copies a file of the shipped data set (a path below data/, "Halvo/effects/simple.fx")
// into the same place below the working folder.
inline void CopyShippedFile(const std::string& path) {
  testutil::WriteFile(path, testutil::ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/" + path));
}
inline void CopyShippedEffect(const std::string& name) { CopyShippedFile("Halvo/effects/" + name); }
inline void CopyShippedEffects(std::initializer_list<const char*> names) {
  for (const char* name : names) CopyShippedEffect(name);
}

// Copies the archive of the built data set (<build>/run/Halvo/halvo.dat) into
// Halvo/ of the working folder and opens it. False when it cannot be read.
inline bool UseBuiltArchive() {
  std::error_code ec;
  std::filesystem::create_directories("Halvo", ec);
  std::filesystem::copy_file(std::string(HALVO_BUILD_DIR) + "/run/Halvo/halvo.dat", "Halvo/halvo.dat",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  CHArchive::Reset();
  return SUCCEEDED(CHArchive::Init());
}

// Copies the whole built data set (<build>/run/Halvo: the archive and the
// loose files) into Halvo/ of the working folder and opens the archive.
// False when it cannot be copied or read.
inline bool UseBuiltDataSet() {
  std::error_code ec;
  std::filesystem::copy(std::string(HALVO_BUILD_DIR) + "/run/Halvo", "Halvo",
                        std::filesystem::copy_options::recursive, ec);
  if (ec) return false;
  CHArchive::Reset();
  return SUCCEEDED(CHArchive::Init());
}

// Links entries of the built data set (<build>/run/Halvo/<name>: the
// archive, folders of loose files) into Halvo/ of the working folder. False
// when one cannot be linked.
inline bool LinkBuiltData(std::initializer_list<const char*> names) {
  const std::filesystem::path run = std::filesystem::path(HALVO_BUILD_DIR) / "run" / "Halvo";
  std::error_code ec;
  std::filesystem::create_directories("Halvo", ec);
  bool ok = !ec;
  for (const char* name : names) {
    std::filesystem::create_symlink(run / name, std::filesystem::path("Halvo") / name, ec);
    ok = ok && !ec;
  }
  return ok;
}

// Writes every entry of a data build below Halvo/ of the working folder,
// under the path it was added with. False when one cannot be written.
inline bool WriteBuildFiles(const CHDataBuild& build) {
  bool ok = true;
  for (const auto& item : build.Entries()) {
    const CHDataBuild::Entry& entry = item.second;
    const std::filesystem::path path = std::filesystem::path("Halvo") / entry.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(entry.bytes.data()), static_cast<std::streamsize>(entry.bytes.size()));
    ok = ok && static_cast<bool>(out);
  }
  return ok;
}

}  // namespace testsupport
