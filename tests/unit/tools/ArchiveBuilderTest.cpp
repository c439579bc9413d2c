// The data builder: what goes into the archive, what stays loose, and the
// player's files it must never touch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"
#include "Halvo/files/HFile.h"
#include "support/TestUtil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Runs the game's file layer from inside `folder`.
std::string LoadFrom(const fs::path& folder, const std::string& path) {
  // The current folder is switched before CHArchive::Init and restored after CHArchive::Reset, so
  // the file layer runs inside `folder` and later checks start from the previous folder.
  fs::path previous = fs::current_path();
  fs::current_path(folder);
  CHArchive::Init();
  CHFile file(path, false);
  // A failed load gives the marker "<failed>", which the records.dat check compares against;
  // otherwise Size() bytes are copied from Data().
  std::string result = FAILED(file.Load()) ? "<failed>" : std::string(reinterpret_cast<const char*>(file.Data()), file.Size());
  CHArchive::Reset();
  fs::current_path(previous);
  return result;
}

// The paths differ in case from those asked for later ("Meshes\\gen.a3d"), so lookups are checked
// to ignore case; && stops at the first failing Add.
bool GenerateTwo(CHDataBuild& build, std::string* error) {
  return build.Add("meshes/Gen.a3d", {'m'}, "test generator", error) &&
         build.Add("Sounds/Gen.wav", {'w'}, "test generator", error);
}

class ArchiveBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so archive state from an earlier test does not leak in; the tree then puts the
    // settings at the data root and the assets below Halvo/, including a save and records.dat the
    // builder must not ship.
    CHArchive::Reset();
    WriteFile("src/Halvo.cfg", "Width 1024\n");
    WriteFile("src/Halvo/halvo.str", "key^text\n");
    WriteFile("src/Halvo/Objects/Probe1.adf", "fighter");
    WriteFile("src/Halvo/Sounds/Laser.wav", "laser");
    WriteFile("src/Halvo/Music/Revolt_on_the_spaceship.mp3", "music");
    WriteFile("src/Halvo/textures/logo.jpg", "logo");
    WriteFile("src/Halvo/textures/sky.png", "sky");
    WriteFile("src/Halvo/Saves/.keep", "");
    WriteFile("src/Halvo/Saves/save1.sav", "developer's save");
    WriteFile("src/Halvo/records.dat", "developer's records");
    // Relative folders; BuildDataSet resolves them with ResolvePath.
    m_Options.dataFolder = "src";
    m_Options.outFolder = "run";
    // The builder's own behaviour; the asset generators have tests of their own.
    m_Options.generators = {};
  }
  void TearDown() override { CHArchive::Reset(); }

  // The error is cleared so each failure message shows only this build's error.
  bool Build() {
    m_Error.clear();
    return BuildDataSet(m_Options, &m_Error);
  }

  TempDir m_Dir;
  HDataBuildOptions m_Options;
  std::string m_Error;
};

TEST_F(ArchiveBuilderTest, BuildsTheRunFolder) {
  m_Options.generators = {GenerateTwo};
  ASSERT_TRUE(Build()) << m_Error;
  // Archived files load through CHFile with backslash paths; "Halvo\\Halvo.str" finds the source
  // "halvo.str" whatever the case.
  EXPECT_EQ(LoadFrom("run", "Halvo\\Objects\\Probe1.adf"), "fighter");
  EXPECT_EQ(LoadFrom("run", "Halvo\\Halvo.str"), "key^text\n");
  EXPECT_EQ(LoadFrom("run", "Halvo\\Meshes\\gen.a3d"), "m");
  // Objects/ is packed, so it exists on disk under neither spelling.
  EXPECT_FALSE(fs::exists("run/Halvo/objects"));
  EXPECT_FALSE(fs::exists("run/Halvo/Objects"));
  // Loose files keep their exact names.
  EXPECT_EQ(ReadFile("run/Halvo/Sounds/Laser.wav"), "laser");
  // Gen.wav comes from the generator but lies under Sounds/, so it is written loose too.
  EXPECT_EQ(ReadFile("run/Halvo/Sounds/Gen.wav"), "w");
  EXPECT_EQ(ReadFile("run/Halvo/Music/Revolt_on_the_spaceship.mp3"), "music");
  EXPECT_EQ(ReadFile("run/Halvo/textures/logo.jpg"), "logo");
  // Saves/ exists with only a placeholder; the developer's own files are not shipped.
  EXPECT_TRUE(fs::exists("run/Halvo/Saves/.keep"));
  // Skipped sources are neither written loose nor packed, as the failed load below shows.
  EXPECT_FALSE(fs::exists("run/Halvo/Saves/save1.sav"));
  EXPECT_FALSE(fs::exists("run/Halvo/records.dat"));
  EXPECT_EQ(LoadFrom("run", "Halvo\\records.dat"), "<failed>");
  // The run folder had no settings, so the source copy was made.
  EXPECT_EQ(ReadFile("run/Halvo.cfg"), "Width 1024\n");
}

TEST_F(ArchiveBuilderTest, RebuildKeepsThePlayersFilesAndIsDeterministic) {
  ASSERT_TRUE(Build()) << m_Error;
  // The first archive is kept to compare bytes after the rebuild.
  std::string archive = ReadFile("run/Halvo/halvo.dat");
  // Player files written between builds; the rebuild must leave each one as it is.
  WriteFile("run/Halvo.cfg", "Width 800\n");
  WriteFile("run/Halvo/Saves/save3.sav", "progress");
  WriteFile("run/Halvo/records.dat", "scores");
  ASSERT_TRUE(Build()) << m_Error;
  // Equal input gives an identical archive, byte for byte.
  EXPECT_EQ(ReadFile("run/Halvo/halvo.dat"), archive);
  EXPECT_EQ(ReadFile("run/Halvo.cfg"), "Width 800\n");
  EXPECT_EQ(ReadFile("run/Halvo/Saves/save3.sav"), "progress");
  EXPECT_EQ(ReadFile("run/Halvo/records.dat"), "scores");

  // A changed source replaces the stale archive.
  WriteFile("src/Halvo/Objects/Probe1.adf", "fighter v2");
  // Only the archive changes, since halvo.dat is rewritten with the new source.
  ASSERT_TRUE(Build()) << m_Error;
  EXPECT_EQ(LoadFrom("run", "Halvo\\Objects\\Probe1.adf"), "fighter v2");
}

TEST_F(ArchiveBuilderTest, ReportsErrors) {
  // "objects/PROBE1.ADF" lower-cases to the same key as "Objects/Probe1.adf", so Add reports a
  // clash; the file is removed so the next checks start from a valid tree.
  WriteFile("src/Halvo/objects/PROBE1.ADF", "twin");  // the same path to the game
  EXPECT_FALSE(Build());
  EXPECT_NE(m_Error.find("clashes"), std::string::npos) << m_Error;
  fs::remove("src/Halvo/objects/PROBE1.ADF");

  // The error names the missing folder.
  m_Options.dataFolder = "nowhere";
  EXPECT_FALSE(Build());
  EXPECT_NE(m_Error.find("nowhere"), std::string::npos) << m_Error;

  // "--out" is missing, so usage fails with exit code 2.
  const char* usage[] = {"halvo_build", "--data", "src"};
  EXPECT_EQ(RunDataBuilder(3, const_cast<char**>(usage)), 2);
  // A full command line builds into run2 and returns 0.
  const char* ok[] = {"halvo_build", "--data", "src", "--out", "run2"};
  EXPECT_EQ(RunDataBuilder(5, const_cast<char**>(ok)), 0);
  EXPECT_TRUE(fs::exists("run2/Halvo/halvo.dat"));
}

}  // namespace
