/*
 * Builds the run folder from a source data folder. BuildDataSet reads every shipped file under
 * <data>/Halvo into a CHDataBuild, whose Add rejects malformed paths and clashes that differ only
 * in case, then runs the configured generators, each adding more entries. Entries under sounds/
 * and music/ and the logo are written loose, and only when changed; the rest go into halvo.dat,
 * written atomically. Saves/.keep is made if missing and Halvo.cfg is copied only when the run
 * folder has none, so the player's files survive rebuilds. RunDataBuilder parses the command line
 * and returns 0, 1 or 2.
 */
#include "tools/HDataBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/HArchivePacker.h"
#include "tools/HCloudBuilder.h"
#include "tools/HHudData.h"
#include "tools/HEffectTextures.h"
#include "tools/HFighterData.h"
#include "tools/HExplosionData.h"
#include "platform/HFileSystem.h"
#include "tools/HInterfaceTextures.h"
#include "tools/HIntroPictures.h"
#include "tools/HLoadingPicture.h"
#include "tools/HMenuPictures.h"
#include "tools/HMeshBuilder.h"
#include "tools/HMissionData.h"
#include "tools/HMusicGenerator.h"
#include "tools/HShipModels.h"
#include "tools/HSkyData.h"
#include "tools/HSoundGenerator.h"
#include "tools/HWeaponData.h"

namespace fs = std::filesystem;

namespace {

// ASCII only; other bytes pass through unchanged.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The whole path when there is no slash, so "saves" alone also matches.
std::string FirstComponent(const std::string& path) { return path.substr(0, path.find('/')); }

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Files in the source folder that the build does not ship: the player's own
// files and hidden files (placeholders, editor leftovers).
bool IsSkippedSource(const std::string& relative) {
  std::string lower = Lower(relative);
  // Matches anything below saves/ and a top-level records.dat, in any case; "x/records.dat" is
  // kept.
  if (FirstComponent(lower) == "saves" || lower == "records.dat") return true;
  size_t pos = 0;
  // Tests the first character of each component, so ".keep" and "a/.git/x" are skipped while "a.b"
  // is not.
  while (pos < relative.size()) {
    if (relative[pos] == '.') return true;
    size_t slash = relative.find('/', pos);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return false;
}

bool ReadSourceFiles(const std::string& sourceFolder, CHDataBuild& build, std::string* error) {
  std::error_code ec;
  std::vector<std::string> files;
  // The error_code forms return failures as error text instead of throwing.
  fs::recursive_directory_iterator it(sourceFolder, ec), end;
  if (ec) return Fail(error, "cannot read \"" + sourceFolder + "\": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) return Fail(error, "cannot read \"" + sourceFolder + "\": " + ec.message());
    if (!it->is_regular_file(ec)) continue;
    files.push_back(fs::relative(it->path(), sourceFolder, ec).generic_string());
    if (ec) return Fail(error, "cannot read \"" + it->path().string() + "\": " + ec.message());
  }
  // Sorting makes the order of Add calls, and so which file a clash message names first, the same
  // on every run.
  std::sort(files.begin(), files.end());
  for (const std::string& relative : files) {
    if (IsSkippedSource(relative)) continue;
    std::string full = sourceFolder + "/" + relative;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(full, &bytes) != HReadStatus::Ok) return Fail(error, "cannot read \"" + full + "\"");
    // The full source path is the origin, so a clash message names the real file.
    if (!build.Add(relative, std::move(bytes), full, error)) return false;
  }
  return true;
}

bool SameContents(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> existing;
  return ReadWholeFile(path, &existing) == HReadStatus::Ok && existing == bytes;
}

bool WriteLooseFile(const std::string& dataOut, const CHDataBuild::Entry& entry, std::string* error) {
  std::string target = dataOut + "/" + entry.path;
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  if (ec) return Fail(error, "cannot create the folder of \"" + target + "\": " + ec.message());
  // An unchanged file is left alone rather than rewritten.
  if (SameContents(target, entry.bytes)) return true;
  if (!WriteFileAtomic(target, entry.bytes.data(), entry.bytes.size()))
    return Fail(error, "cannot write \"" + target + "\"");
  return true;
}

bool CopySettingsIfMissing(const HDataBuildOptions& options, std::string* error) {
  std::string target = ResolvePath(options.outFolder + "/Halvo.cfg");
  std::error_code ec;
  // symlink_status counts even a dangling link as present, so nothing the player put there is
  // overwritten.
  if (fs::exists(fs::symlink_status(target, ec))) return true;  // the player's settings stay
  std::vector<uint8_t> bytes;
  std::string source = options.dataFolder + "/Halvo.cfg";
  HReadStatus status = ReadWholeFile(source, &bytes);
  // A source without settings is not an error; only a read failure is.
  if (status == HReadStatus::NotFound) {
    std::fprintf(stderr, "halvo_build: no \"%s\"; the game will write its default settings\n", source.c_str());
    return true;
  }
  if (status != HReadStatus::Ok) return Fail(error, "cannot read \"" + source + "\"");
  if (!WriteFileAtomic(target, bytes.data(), bytes.size())) return Fail(error, "cannot write \"" + target + "\"");
  return true;
}

}  // namespace

bool CHDataBuild::Add(const std::string& path, std::vector<uint8_t> bytes, const std::string& origin,
                      std::string* error) {
  // Backslashes become slashes first, so every check and key sees one separator.
  std::string normal = path;
  std::replace(normal.begin(), normal.end(), '\\', '/');
  // Rejects empty paths, leading or trailing slashes and doubled slashes.
  if (normal.empty() || normal.front() == '/' || normal.back() == '/' || normal.find("//") != std::string::npos)
    return Fail(error, "bad data path \"" + path + "\" from " + origin);
  // Wrapping in slashes lets "./x", "a/.." and "a/./b" match alike; ".hidden" is not a "."
  // component and passes.
  for (const std::string part : {"/./", "/../"})
    if (("/" + normal + "/").find(part) != std::string::npos)
      return Fail(error, "bad data path \"" + path + "\" from " + origin);
  // The key is lower-cased, so "Sounds/LASER.wav" and "sounds/laser.wav" clash; the message names
  // both paths and their origins.
  std::string key = Lower(normal);
  auto found = m_Entries.find(key);
  if (found != m_Entries.end())
    return Fail(error, "\"" + path + "\" from " + origin + " clashes with \"" + found->second.path + "\" from " +
                           found->second.origin);
  // The entry keeps the original spelling, which loose files are written under.
  m_Entries.emplace(key, Entry{normal, origin, std::move(bytes)});
  return true;
}

// Built once; generators run in this order and each sees the entries added before it.
const std::vector<HDataGenerator>& DataGenerators() {
  // One generator a line.
  static const std::vector<HDataGenerator> generators = {
      GenerateLoadingPicture,
      GenerateSounds,
      GenerateMusic,
      GenerateMeshes,
      GenerateEffectTextures,
      GenerateClouds,
      GenerateInterfaceTextures,
      GenerateMenuPictures,
      GenerateIntroPictures,
      GenerateShipModels,
      GenerateFighterData,
      GenerateSkyData,
      GenerateHudData,
      GenerateExplosionData,
      GenerateWeaponData,
      GenerateMissionData,
  };
  return generators;
}

// Accepts either separator and any case, matching how Add normalises paths.
bool IsLoosePath(const std::string& path) {
  std::string lower = Lower(path);
  std::replace(lower.begin(), lower.end(), '\\', '/');
  std::string first = FirstComponent(lower);
  // Sounds and music are opened by exact name, the logo is tested for with a
  // disk search: none of them is looked up in the archives.
  return first == "sounds" || first == "music" || lower == "textures/logo.jpg";
}

bool BuildDataSet(const HDataBuildOptions& options, std::string* error) {
  std::error_code ec;
  // Assets come from the Halvo subfolder, while Halvo.cfg sits in the data folder itself.
  std::string sourceFolder = ResolvePath(options.dataFolder + "/Halvo");
  if (!fs::is_directory(sourceFolder, ec)) return Fail(error, "no data folder \"" + sourceFolder + "\"");

  CHDataBuild build(sourceFolder);
  if (!ReadSourceFiles(sourceFolder, build, error)) return false;
  // Any failure here returns before anything is written to the run folder.
  for (HDataGenerator generator : options.generators)
    if (!generator(build, error)) return false;

  std::string dataOut = ResolvePath(options.outFolder + "/Halvo");
  fs::create_directories(dataOut, ec);
  if (ec) return Fail(error, "cannot create \"" + dataOut + "\": " + ec.message());

  // The game never creates Saves/; ship it with a placeholder.
  std::string saves = ResolvePath(dataOut + "/Saves");
  fs::create_directories(saves, ec);
  if (ec) return Fail(error, "cannot create \"" + saves + "\": " + ec.message());
  std::string placeholder = saves + "/.keep";
  // The placeholder is written only when absent, leaving an existing one untouched.
  if (!fs::exists(fs::symlink_status(placeholder, ec)) && !WriteFileAtomic(placeholder, "", 0))
    return Fail(error, "cannot write \"" + placeholder + "\"");

  std::vector<HPackFile> packed;
  // Entries come in key order, so the packer gets the same list for the same input.
  for (const auto& [key, entry] : build.Entries()) {
    if (IsLoosePath(entry.path)) {
      if (!WriteLooseFile(dataOut, entry, error)) return false;
    } else {
      // The lower-case key is packed, not the original spelling, so the archive's names are
      // lower-case; the bytes are copied.
      packed.push_back(HPackFile{key, entry.bytes});
    }
  }
  // Written atomically: a stale archive is replaced in one step.
  std::string archive = dataOut + "/halvo.dat";
  std::string packError;
  // A separate string lets the packer's message be prefixed with "archive: ".
  if (!WriteArchive(archive, packed, "Halvo", &packError)) return Fail(error, "archive: " + packError);

  if (!CopySettingsIfMissing(options, error)) return false;
  std::printf("halvo_build: %zu files packed into %s, %zu loose files\n", packed.size(), archive.c_str(),
              build.Entries().size() - packed.size());
  return true;
}

int RunDataBuilder(int argc, char** argv) {
  const char* usage = "usage: halvo_build --data <source data folder> --out <run folder>\n";
  HDataBuildOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The value is taken with ++i; a trailing "--data" with no value falls through to the
    // unexpected-argument branch and returns 2. A repeated option keeps its last value.
    if ((arg == "--data" || arg == "--out") && i + 1 < argc) {
      (arg == "--data" ? options.dataFolder : options.outFolder) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "halvo_build: unexpected argument \"%s\"\n%s", arg.c_str(), usage);
      return 2;
    }
  }
  // Both folders are required, so a missing --out returns 2 without building.
  if (options.dataFolder.empty() || options.outFolder.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::string error;
  if (!BuildDataSet(options, &error)) {
    std::fprintf(stderr, "halvo_build: error: %s\n", error.c_str());
    // 1 marks a build failure, apart from 2 for bad usage.
    return 1;
  }
  return 0;
}
