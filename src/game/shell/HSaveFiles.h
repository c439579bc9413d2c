// Save files "Halvo\\Saves\\save<n>.sav": the player's equipment at the start
// of level n (n = 2 to 20), twelve scrambled little-endian int32 (48 bytes):
// weapon-state words 2 to 11, then 0 and 1. Word 12 (targeting) is not saved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/HResult.h"

constexpr int HSAVE_INTEGERS = 12;
constexpr uint32_t HSAVE_FILE_SIZE = HSAVE_INTEGERS * 4;
constexpr int HSAVE_FIRST_NUMBER = 2;
constexpr int HSAVE_LAST_NUMBER = 20;

// "Halvo\\Saves\\save<n>.sav".
std::string SaveFilePath(int number);

// The record of a weapon state in file order, and back (word 12 untouched).
void SaveRecordFromWeaponState(const int32_t* weaponState, int32_t* record);
void WeaponStateFromSaveRecord(const int32_t* record, int32_t* weaponState);

// Keeps each integer of a record within its range (shield kind 0..2, shield
// levels 0..5, gun and launcher counts 0..4, rockets 0..99); true when
// something had to be changed.
bool ClampSaveRecord(int32_t* record);

// Writes the save file of level `number` from a weapon state, creating the
// folder "Halvo\\Saves\\" when it is missing. The write is atomic: on failure
// (logged) the previous file stays as it was.
HRESULT WriteSaveFile(int number, const int32_t* weaponState);

// The record of a save file's contents (descrambled), as stored: false,
// with the record left as it was, unless the data is exactly 48 bytes long.
bool ParseSaveRecord(const uint8_t* data, size_t size, int32_t* record);

// Reads the save file of level `number` (loose file first, then the
// archives) into a record in file order, as stored (see ClampSaveRecord).
// A missing file fails quietly; a file that is not exactly 48 bytes long is
// rejected with a log line. On failure the record is left as it was. The
// level selection and the ship's load both read through it, so a level is
// offered exactly when the ship can start it from its file.
HRESULT ReadSaveFile(int number, int32_t* record);

// True when the save file of level `number` reads (ReadSaveFile).
bool SaveFileExists(int number);
