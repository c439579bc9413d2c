// The data builder: turns the source data folder into the run folder the game
// reads.
//
//   <data>/Halvo/**      -> <out>/Halvo/halvo.dat (keys: lower-cased paths)
//                           except Sounds/, Music/ and textures/logo.jpg,
//                           which stay loose files with their exact names
//   <out>/Halvo/Saves/   exists, with a placeholder file
//   <data>/Halvo.cfg     -> <out>/Halvo.cfg, only when that file is missing
//
// The player's files (Halvo.cfg, Saves/ contents, records.dat) are never
// overwritten. Generators of binary assets add (path, bytes) entries to the
// build next to the files read from the source folder.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The set of files one build produces. Paths are below the data folder, with
// '/' between names ("objects/fighter1.adf", "Sounds/laser.wav").
class CHDataBuild {
 public:
  struct Entry {
    std::string path;    // as added
    std::string origin;  // where it came from, for messages
    std::vector<uint8_t> bytes;
  };

  explicit CHDataBuild(std::string sourceFolder = std::string()) : m_SourceFolder(std::move(sourceFolder)) {}

  // Adds one file. False with *error set when the path is empty or another
  // entry already has it (compared without regard to case, as the game does).
  bool Add(const std::string& path, std::vector<uint8_t> bytes, const std::string& origin, std::string* error);

  // Entries by lower-cased path: a fixed order, so the output is deterministic.
  const std::map<std::string, Entry>& Entries() const { return m_Entries; }
  // The source data folder ("<data>/Halvo"); empty when there is none.
  const std::string& SourceFolder() const { return m_SourceFolder; }

 private:
  std::string m_SourceFolder;
  std::map<std::string, Entry> m_Entries;
};

// A generator adds its assets to the build; false with *error set on failure.
using HDataGenerator = bool (*)(CHDataBuild& build, std::string* error);

// The generators run by every build, in order.
const std::vector<HDataGenerator>& DataGenerators();

// True for files that must stay loose files in the run folder.
bool IsLoosePath(const std::string& path);

struct HDataBuildOptions {
  std::string dataFolder;  // holds Halvo/ and Halvo.cfg
  std::string outFolder;   // the run folder
  std::vector<HDataGenerator> generators = DataGenerators();
};

// Runs the whole build. False with *error set on failure.
bool BuildDataSet(const HDataBuildOptions& options, std::string* error);

// Command-line entry: halvo_build --data <source data folder> --out <run folder>.
int RunDataBuilder(int argc, char** argv);
