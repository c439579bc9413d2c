// Shared set-up of the harnesses of the game's own readers: the game's parts
// registered as the game registers them, a level built from them the way the
// game's level build does, and its frames run in the game's order. A level
// build reads many files, so a harness builds its level once and, for each
// input, builds again only the parts that read the file under test (the
// mission, the ship, the effect managers) and flies a few frames.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "fuzz/HFuzzSupport.h"

class CHObject;
class CHSpaceCamera;

// Runs once per process: HFuzzSetUp, every file of the data set's archive
// written out as a loose file (a loose file wins over a packed one; the
// readers then skip the archive's descrambling, which costs most of a load
// under the fuzzer's instrumentation), the sound store on the null device,
// the string table, the game's parts registered.
void HFuzzGameSetUp();

// The level whose files the harnesses replace ("mission1.txt",
// "skybox1.txt").
constexpr int kHFuzzLevel = 0;

// Writes bytes over a file of the data set, named as the game names it
// ("Halvo\\Info\\fighter1.txt"); the data set's own bytes are kept for
// HFuzzRestore.
void HFuzzReplace(const std::string& path, const uint8_t* data, size_t size);
void HFuzzReplace(const std::string& path, const std::string& bytes);
// Puts the data set's own file back (removes it when the data set has none).
void HFuzzRestore(const std::string& path);
// HFuzzReplace for a harness that picks one of several files per input:
// the file the previous call replaced is put back first when it is another
// one, so that every other file stays as the data set has it.
void HFuzzReplaceOnly(const std::string& path, const std::string& bytes);

// The level's parts.
enum : unsigned {
  kHFuzzMission = 1u,     // the arcade mission with its enemies and bonuses
  kHFuzzShip = 2u,        // the player's ship with its sky and star field
  kHFuzzShipWeapons = 4u, // the ship's weapon system (only with kHFuzzShip)
  kHFuzzEffects = 8u,     // the explosion manager and the visual-effect manager
};

class CHFuzzLevel;

// The process's level of the given parts, made on the first call; a harness
// calls it first from LLVMFuzzerInitialize, so that the first build's time
// does not count against the first input.
CHFuzzLevel& HFuzzLevel(unsigned parts);

// Defines the harness's LLVMFuzzerInitialize: it makes the level of `parts`.
#define HFUZZ_LEVEL_FIRST(parts)                       \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    HFuzzLevel(parts);                                 \
    return 0;                                          \
  }

class CHFuzzLevel {
 public:
  // A level of the given parts, set up (HFuzzGameSetUp) and built.
  explicit CHFuzzLevel(unsigned parts);
  ~CHFuzzLevel();
  CHFuzzLevel(const CHFuzzLevel&) = delete;
  CHFuzzLevel& operator=(const CHFuzzLevel&) = delete;

  // Builds again the parts in `parts` (of those the level has), as the
  // game's level build makes them, and builds any part that is still
  // missing; Build(0) keeps every part. The level's globals, the random
  // generator and the commands start afresh, so that an input runs the same
  // way every time, and a new mission starts past its opening pause.
  void Build(unsigned parts);
  // `frames` game frames of `dt`: the ship, the mission, the objects in
  // `also` (enemies a harness flies itself, as the mission flies its own),
  // the effect managers, the renderer, then the commands age.
  void Fly(int frames, float dt, std::initializer_list<CHObject*> also = {});
  // One player shot of `damage` through every enemy in sight that still
  // flies (a fighter at its position, a destroyer at its target engine) and
  // through every bonus carrier of the mission, for the next frame.
  void ShootEverything(float damage = 5.0f);
  // A command for the next frame.
  void Post(const std::string& mailbox, const std::string& command, const std::string& argument = "",
            int frames = 0);

  CHObject* Mission() const { return m_Mission; }
  CHSpaceCamera* Ship() const;

 private:
  void Remove(unsigned parts);

  unsigned m_Parts;
  CHObject* m_Mission = nullptr;
  CHObject* m_Ship = nullptr;
  CHObject* m_Explosions = nullptr;
  CHObject* m_VFX = nullptr;
};
