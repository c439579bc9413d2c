// Archives and file streams.
//
// Game data lives under the data folder "Halvo\\", either loose or packed into
// scrambled archives "Halvo\\halvo*.dat". A loose file always wins over a
// packed one of the same path; among archives the greatest number wins
// (halvo2.dat over halvo1.dat over halvo.dat).
//
// Archive layout (little-endian):
//   u32 magic 0xAF1627C4, u32 S (index length), S bytes of index scrambled as
//   one block, then the data area: each packed file scrambled by itself.
// Index entry: u32 name length L, L name bytes, i32 offset (>= 0: a file at
//   8 + S + offset; < 0: a folder), u32 size, u32 child count; a folder's
//   children follow it immediately. Keys are the names joined with "\\",
//   lower-cased.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HFileSystem.h"
#include "platform/HResult.h"

constexpr uint32_t HARCHIVE_MAGIC = 0xAF1627C4u;
constexpr size_t HSCRAMBLE_KEY_LENGTH = 1933;

// The scramble key: scrambling adds key[i % 1933] to byte i, descrambling
// subtracts it (both modulo 256). Archives and scrambled files can only be
// read with the key they were written with.
extern const std::array<uint8_t, HSCRAMBLE_KEY_LENGTH> g_ScrambleKey;

// Where a packed file lies in its archive.
struct CHArchiveEntry {
  uint32_t offset;  // absolute position of the contents in the archive file
  uint32_t size;
};

// One archive found by the scan.
struct CHArchiveRecord {
  CHArchiveRecord();
  std::unordered_map<std::string, CHArchiveEntry> entries;  // key: lower-cased path
  int32_t number = 0;
  std::string path;  // "Halvo\\" + file name
  // The archive, open from the scan on, so that loading a packed file reads
  // it without opening the archive again. Null when it could not be read.
  std::shared_ptr<HFileReader> reader;
};

// Every archive found by CHArchive::Init, greatest number first.
extern std::vector<CHArchiveRecord> g_ArchiveRecords;

// Read position in a descrambled archive index, with the key bytes the rest
// of the index may still cost.
struct CHIndexCursor {
  const uint8_t* pos;
  const uint8_t* end;
  uint64_t keyBytesLeft = UINT64_MAX;
};

class CHArchive {
 public:
  // Deepest folder nesting accepted in an index.
  static constexpr int kMaxIndexDepth = 64;
  // Longest key (folders and name joined) accepted in an index.
  static constexpr size_t kMaxKeyLength = 1024;
  // Key bytes an index may cost: this many per index byte, plus a floor. A
  // key repeats its folders' names, so without a bound a small index of long
  // folder names and many files would cost gigabytes.
  static constexpr uint64_t kKeyBytesPerIndexByte = 32;
  static constexpr uint64_t kKeyBytesFloor = 1u << 20;

  // Scans the data folder for archives and builds g_ArchiveRecords (any
  // previous records are dropped first). Returns E_FAIL when an archive could
  // not be read or its index is damaged; the other archives are still used.
  static HRESULT Init();

  // Reads one index entry (a folder with all its children) at the cursor and
  // enters every file into `record`. `dataStart` is 8 + S; `fileSize` is the
  // archive's length. Returns false when the entry is malformed: a length or
  // count running past the index, a file lying beyond the archive, nesting
  // deeper than kMaxIndexDepth, a key longer than kMaxKeyLength, keys
  // costing more than the cursor's keyBytesLeft.
  static bool ParseIndexEntry(CHIndexCursor& cursor, const std::string& prefix, CHArchiveRecord& record,
                              uint64_t dataStart, uint64_t fileSize, int depth = 0);

  static void Scramble(uint8_t* data, size_t size);
  static void Descramble(uint8_t* data, size_t size);
  static void Scramble(std::vector<uint8_t>& data) { Scramble(data.data(), data.size()); }
  static void Descramble(std::vector<uint8_t>& data) { Descramble(data.data(), data.size()); }

  // Drops every archive record.
  static void Reset();
};

// Read stream over one whole file, loose or packed. Integers and floats are
// 4 bytes little-endian; a string is a u32 length and the bytes. Reads never
// go past the data: a short read copies what is there, zero-fills the rest,
// leaves the cursor at the end and sets the overrun flag.
class CHFile {
 public:
  CHFile(const std::string& path, bool scrambled);
  virtual ~CHFile();

  // Reads the whole file again (loose file first, then the archives).
  HRESULT Load();

  uint8_t* Data() { return m_Data.data(); }
  const uint8_t* Data() const { return m_Data.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(m_Data.size()); }
  const std::string& Path() const { return m_Path; }

  // Returns E_FAIL when fewer than n bytes were left.
  HRESULT Read(void* destination, uint32_t n);
  int32_t ReadInt();
  float ReadFloat();
  // The bytes up to the first zero byte, if any.
  std::string ReadString();

  uint32_t Tell() const { return m_Cursor; }
  uint32_t Remaining() const { return m_Cursor < Size() ? Size() - m_Cursor : 0; }
  // True once any read ran past the end of the data.
  bool Overrun() const { return m_Overrun; }

 private:
  std::vector<uint8_t> m_Data;
  std::string m_Path;
  bool m_Scrambled;
  uint32_t m_Cursor = 0;
  bool m_Overrun = false;
};

// Write stream: builds a whole file in memory and writes it at once,
// scrambled when asked, in the same encoding as CHFile.
class CHFileWriter {
 public:
  CHFileWriter(const std::string& path, bool scrambled);
  virtual ~CHFileWriter();

  HRESULT WriteInt(int32_t value);
  HRESULT WriteFloat(float value);
  HRESULT Write(const void* data, uint32_t n);
  HRESULT WriteString(const std::string& text);

  // Writes the buffer atomically: on failure the previous file stays as it
  // was and E_FAIL is returned. The buffer itself is never scrambled, so a
  // writer may be saved again.
  HRESULT Save();

  const std::vector<uint8_t>& Buffer() const { return m_Buffer; }

 private:
  std::vector<uint8_t> m_Buffer;
  std::string m_Path;
  bool m_Scrambled;
};

// Lists the names on disk that match a pattern such as "Halvo\\*.*" (archives
// are not searched). Names come in byte order.
class CHFileFind {
 public:
  explicit CHFileFind(const std::string& pattern);
  virtual ~CHFileFind();

  // Starts the search: E_FAIL when nothing matches, else S_OK with the first
  // match as the current name.
  HRESULT First();
  // The next match; false at the end.
  bool Next();

  // The current match: a name without its folder.
  const std::string& GetName() const { return m_Name; }
  bool IsFolder() const { return m_IsFolder; }

 private:
  std::string m_Pattern;
  std::vector<HFindEntry> m_Matches;
  size_t m_Index = 0;
  bool m_Started = false;
  std::string m_Name;
  bool m_IsFolder = false;
};
