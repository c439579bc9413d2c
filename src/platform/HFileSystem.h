// File-system rules of the engine. The engine names its files with Windows
// paths ("Halvo\\Objects\\fighter1.adf") and expects a case-insensitive file
// system; every path it names goes through ResolvePath before it touches the
// disk. Writes of player files are atomic: a temporary file in the same folder
// is renamed over the target, so a failed write never destroys the old file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Engine path -> real path: '\\' becomes '/'; each component is taken as written when it exists,
// else matched case-insensitively against the folder's entries (deterministic choice when several
// match: the first in byte order); components that don't exist are kept as written.
std::string ResolvePath(const std::string& path);

// ResolvePath keeps the folder listings it reads while the folders' times are
// unchanged; this drops them (WriteFileAtomic does so itself).
void ForgetFolderListings();

enum class HReadStatus { Ok, NotFound, ReadError };

// Reads a whole regular file (after ResolvePath). NotFound when missing or not a regular file.
HReadStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>* out);

// Writes to a temporary file in the same folder, flushes, renames over the target. False on any
// failure (missing folder, short write...), and the previous file then stays untouched. Folders are not created.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

struct HFindEntry {
  std::string name;
  bool isFolder;
};

// "folder\\*.*"-style search: folder part resolved as above; the name part matched with * and ?
// case-insensitively ("*.*" matches every name, also names without a dot). No "." or "..".
// Sorted by name so the scan order is deterministic.
std::vector<HFindEntry> FindFiles(const std::string& pattern);

// True when `name` matches the search pattern `pattern` (the name part of a
// FindFiles pattern): '*' any run, '?' one character, ASCII letters compared
// without regard to case; "*.*" matches every name.
bool MatchFindPattern(const std::string& pattern, const std::string& name);

// A regular file opened for reading, for callers that read parts of a large
// file (the archives) rather than all of it. Closed when destroyed.
class HFileReader {
 public:
  HFileReader() = default;
  ~HFileReader();
  HFileReader(const HFileReader&) = delete;
  HFileReader& operator=(const HFileReader&) = delete;

  // Opens the file (after ResolvePath). NotFound when it is missing, cannot
  // be opened or is not a regular file (a folder, a pipe, a device).
  HReadStatus Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_Fd >= 0; }
  // Size of the opened file in bytes, taken when it was opened.
  uint64_t Size() const { return m_Size; }
  // Reads exactly n bytes at `offset`; false on an error or when fewer bytes
  // are there.
  bool ReadAt(uint64_t offset, void* destination, size_t n);
  // True while the path it was opened by still names the same file, unchanged
  // in size and time (a reader kept open notices a replaced or removed file).
  bool StillCurrent() const;

 private:
  int m_Fd = -1;
  uint64_t m_Size = 0;
  std::string m_Real;  // the path as opened
  uint64_t m_Device = 0, m_Inode = 0;
  int64_t m_ModifiedSec = 0, m_ModifiedNsec = 0;
};
