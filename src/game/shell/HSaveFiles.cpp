/*
 * Converts between the in-memory weapon state and the twelve-integer save record, and reads and
 * writes that record as 48 little-endian bytes per level number. kWords maps each file position to
 * its weapon-state word, and kRanges gives the allowed range of each position for ClampSaveRecord.
 * Reading parses the bytes into a temporary record first, so a failed read leaves the caller's
 * record untouched.
 */
#include "game/shell/HSaveFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Halvo/files/HFile.h"
#include "platform/HFileSystem.h"
#include "platform/HLog.h"

namespace {

// The range of each integer of a record, in file order.
struct Range {
  int32_t low, high;
};
// The ranges in file order: 0..2, then three times 0..5, six times 0..4, and twice 0..99.
constexpr Range kRanges[HSAVE_INTEGERS] = {{0, 2}, {0, 5}, {0, 5}, {0, 5}, {0, 4},  {0, 4},
                                           {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 99}, {0, 99}};

// File integer i holds weapon-state word kWords[i].
constexpr int kWords[HSAVE_INTEGERS] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1};

}  // namespace

std::string SaveFilePath(int number) { return "Halvo\\Saves\\save" + std::to_string(number) + ".sav"; }

void SaveRecordFromWeaponState(const int32_t* weaponState, int32_t* record) {
  // For example, record[0] is word 2 and record[10] is word 0; words beyond 11 are never touched.
  for (int i = 0; i < HSAVE_INTEGERS; ++i) record[i] = weaponState[kWords[i]];
}

void WeaponStateFromSaveRecord(const int32_t* record, int32_t* weaponState) {
  for (int i = 0; i < HSAVE_INTEGERS; ++i) weaponState[kWords[i]] = record[i];
}

bool ClampSaveRecord(int32_t* record) {
  bool changed = false;
  for (int i = 0; i < HSAVE_INTEGERS; ++i) {
    // For example, a stored value of 7 in position 1 becomes 5 and sets the returned flag.
    const int32_t v = std::clamp(record[i], kRanges[i].low, kRanges[i].high);
    changed |= v != record[i];
    record[i] = v;
  }
  return changed;
}

HRESULT WriteSaveFile(int number, const int32_t* weaponState) {
  // The folder may be missing (a fresh or cleaned install): without it every
  // completed level would be lost.
  const std::string folder = ResolvePath("Halvo\\Saves");
  std::error_code ec;
  // A failure to create the folder is only logged; the write below is still attempted and reports
  // its own result.
  if (!std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) HLog("Can't create the folder %s: %s\n", folder.c_str(), ec.message().c_str());
  }
  int32_t record[HSAVE_INTEGERS];
  SaveRecordFromWeaponState(weaponState, record);
  const std::string path = SaveFilePath(number);
  // The integers are written in file order, position 0 first.
  CHFileWriter writer(path, true);
  for (int32_t value : record) writer.WriteInt(value);
  const HRESULT result = writer.Save();
  if (FAILED(result)) HLog("Can't write the save file %s\n", path.c_str());
  return result;
}

bool ParseSaveRecord(const uint8_t* data, size_t size, int32_t* record) {
  if (!data || size != HSAVE_FILE_SIZE) return false;
  for (int i = 0; i < HSAVE_INTEGERS; ++i) {
    const uint8_t* p = data + 4 * i;
    // The bytes are read least significant first: 01 00 00 00 gives 1, and FF FF FF FF gives -1.
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    record[i] = static_cast<int32_t>(v);
  }
  return true;
}

HRESULT ReadSaveFile(int number, int32_t* record) {
  const std::string path = SaveFilePath(number);
  CHFile file(path, true);
  if (FAILED(file.Load())) return E_FAIL;
  int32_t read[HSAVE_INTEGERS];
  // Only the size is checked here; the values are passed on unclamped.
  if (!ParseSaveRecord(file.Data(), file.Size(), read)) {
    HLog("Save file %s is damaged: %u bytes instead of %u; it is ignored\n", path.c_str(), file.Size(),
         HSAVE_FILE_SIZE);
    return E_FAIL;
  }
  // The caller's record changes only after the whole file has parsed.
  std::copy(read, read + HSAVE_INTEGERS, record);
  return S_OK;
}

bool SaveFileExists(int number) {
  int32_t record[HSAVE_INTEGERS];
  // The file is fully read and its size checked, so a file of the wrong size counts as absent.
  return SUCCEEDED(ReadSaveFile(number, record));
}
