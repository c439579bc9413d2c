/*
 * Locates game files loose on disk or packed in scrambled archives under "Halvo\\", and gives
 * byte-stream readers and writers over whole files. CHArchive::Init scans the folder, parses each
 * archive's index into a CHArchiveRecord, and keeps the archive open in g_ArchiveRecords, sorted
 * greatest number first. CHFile::Load then tries the loose path and falls back to the first record
 * holding the lower-cased key, descrambling what it reads. CHFileWriter buffers everything and
 * scrambles a copy on Save. CHFileFind snapshots one FindFiles listing and walks it.
 */
#include "Halvo/files/HFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/HFileSystem.h"
#include "platform/HLog.h"

namespace {

// The key is generated once, at compile time, by a fixed xorshift sequence:
// its values are part of the archive format and must never change.
constexpr std::array<uint8_t, HSCRAMBLE_KEY_LENGTH> MakeScrambleKey() {
  std::array<uint8_t, HSCRAMBLE_KEY_LENGTH> key{};
  // The seed and shift steps fix every key byte; altering any of them makes every existing archive
  // and scrambled file unreadable.
  uint32_t state = 0x5EED1933u;
  for (size_t i = 0; i < key.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    key[i] = static_cast<uint8_t>((state >> 7) ^ (state >> 23));
  }
  return key;
}

constexpr std::array<uint8_t, HSCRAMBLE_KEY_LENGTH> kScrambleKey = MakeScrambleKey();

// Shown in place of the archive's own name when a packed file cannot be read.
constexpr const char* kArchiveLogName = "Halvo\\Halvo.dat";

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 24));
}

// Fails without moving the cursor when fewer than four bytes are left, so callers can stop at once
// on a truncated index.
bool TakeU32(CHIndexCursor& cursor, uint32_t* value) {
  if (cursor.end - cursor.pos < 4) return false;
  *value = GetU32(cursor.pos);
  cursor.pos += 4;
  return true;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The archive number: the decimal digits between "halvo" and the last four
// characters (".dat"); 0 when there are none.
int32_t ArchiveNumber(const std::string& name) {
  // "halvo.dat" (9 characters) gives an empty middle and so 0. "halvo12.dat" gives "12". strtol
  // stops at the first non-digit, so "halvo2b.dat" gives 2.
  std::string middle = name.size() >= 9 ? name.substr(5, name.size() - 9) : std::string();
  long value = std::strtol(middle.c_str(), nullptr, 10);
  // long may be wider than int32_t, so the value is clamped before the narrowing cast.
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<int32_t>(value);
}

bool IsArchiveName(const std::string& name) {
  // The comparison is byte-exact, so only names spelled with lower-case "halvo" and "dat" count as
  // archives.
  return name.size() >= 8 && name.compare(0, 5, "halvo") == 0 && name.compare(name.size() - 3, 3, "dat") == 0;
}

// Reads and parses one archive's index into `record`. False (with a log
// line) when the archive cannot be used; the record is then left empty.
bool LoadArchiveIndex(CHArchiveRecord& record) {
  auto opened = std::make_shared<HFileReader>();
  HFileReader& reader = *opened;
  if (reader.Open(record.path) != HReadStatus::Ok) {
    HLog("Cannot read game archive\n");
    return false;
  }
  uint8_t header[8];
  // The 8-byte header is the magic followed by the index length S.
  if (reader.Size() < sizeof header || !reader.ReadAt(0, header, sizeof header) || GetU32(header) != HARCHIVE_MAGIC) {
    HLog("Cannot read game archive\n");
    return false;
  }
  uint32_t indexLength = GetU32(header + 4);
  // Computed in 64 bits so that 8 + S cannot wrap when S is near UINT32_MAX.
  uint64_t dataStart = 8 + static_cast<uint64_t>(indexLength);
  if (dataStart > reader.Size()) {
    HLog("Damaged index in game archive - %s\n", record.path.c_str());
    return false;
  }
  std::vector<uint8_t> index(indexLength);
  if (!reader.ReadAt(8, index.data(), index.size())) {
    HLog("Cannot read game archive\n");
    return false;
  }
  CHArchive::Descramble(index);
  CHIndexCursor cursor{index.data(), index.data() + index.size(),
                       CHArchive::kKeyBytesFloor + CHArchive::kKeyBytesPerIndexByte * indexLength};
  // Only one top-level entry is parsed, starting from an empty prefix; index bytes after it are
  // not read.
  if (!CHArchive::ParseIndexEntry(cursor, std::string(), record, dataStart, reader.Size())) {
    // A damaged index cannot be trusted in part: the archive contributes nothing.
    record.entries.clear();
    HLog("Damaged index in game archive - %s\n", record.path.c_str());
    return false;
  }
  // The reader is kept only after the whole index parsed, so every failed archive keeps a null
  // reader.
  record.reader = std::move(opened);
  return true;
}

}  // namespace

const std::array<uint8_t, HSCRAMBLE_KEY_LENGTH> g_ScrambleKey = kScrambleKey;

std::vector<CHArchiveRecord> g_ArchiveRecords;

// 100 is only the initial bucket count of the map; the record starts with no entries.
CHArchiveRecord::CHArchiveRecord() : entries(100) {}

// ---------------------------------------------------------------------------
// CHArchive

// Works a key length at a time so the inner loop has no wrap-around test.
void CHArchive::Scramble(uint8_t* data, size_t size) {
  // Byte i always meets key[i % HSCRAMBLE_KEY_LENGTH], because each block restarts at key index 0.
  // Worked example: byte 250 with key byte 10 scrambles to (250 + 10) mod 256 = 4, and
  // descrambling gives 4 − 10 = 250 again.
  for (size_t start = 0; start < size; start += HSCRAMBLE_KEY_LENGTH) {
    size_t n = std::min(HSCRAMBLE_KEY_LENGTH, size - start);
    uint8_t* block = data + start;
    for (size_t i = 0; i < n; ++i) block[i] = static_cast<uint8_t>(block[i] + kScrambleKey[i]);
  }
}

void CHArchive::Descramble(uint8_t* data, size_t size) {
  for (size_t start = 0; start < size; start += HSCRAMBLE_KEY_LENGTH) {
    size_t n = std::min(HSCRAMBLE_KEY_LENGTH, size - start);
    uint8_t* block = data + start;
    for (size_t i = 0; i < n; ++i) block[i] = static_cast<uint8_t>(block[i] - kScrambleKey[i]);
  }
}

void CHArchive::Reset() { g_ArchiveRecords.clear(); }

HRESULT CHArchive::Init() {
  g_ArchiveRecords.clear();
  std::vector<HFindEntry> found = FindFiles("Halvo\\*.*");
  bool failed = false;
  for (const HFindEntry& match : found) {
    // Both folders and names that fail IsArchiveName are skipped.
    if (match.isFolder || !IsArchiveName(match.name)) continue;
    CHArchiveRecord record;
    record.number = ArchiveNumber(match.name);
    record.path = "Halvo\\" + match.name;
    if (!LoadArchiveIndex(record)) failed = true;
    // A failed archive is still recorded, with no entries and a null reader, so CHFile::Load
    // simply finds nothing in it.
    g_ArchiveRecords.push_back(std::move(record));
  }
  // Stable, over a scan sorted by name: equal numbers keep a fixed order.
  std::stable_sort(g_ArchiveRecords.begin(), g_ArchiveRecords.end(),
                   [](const CHArchiveRecord& a, const CHArchiveRecord& b) { return a.number > b.number; });
  // E_FAIL means at least one archive was unusable; the records of the others are already in
  // place.
  return failed ? E_FAIL : S_OK;
}

bool CHArchive::ParseIndexEntry(CHIndexCursor& cursor, const std::string& prefix, CHArchiveRecord& record,
                                uint64_t dataStart, uint64_t fileSize, int depth) {
  if (depth > kMaxIndexDepth) return false;
  uint32_t nameLength = 0;
  if (!TakeU32(cursor, &nameLength)) return false;
  // The name must lie wholly inside the index before it is copied.
  if (nameLength > static_cast<size_t>(cursor.end - cursor.pos)) return false;
  // The key is measured before it is made.
  const size_t keyLength = prefix.size() + nameLength;
  if (keyLength > kMaxKeyLength || keyLength > cursor.keyBytesLeft) return false;
  // The budget is charged for the full key, folder prefix included, so deep folders with long
  // names use it up quickly.
  cursor.keyBytesLeft -= keyLength;
  std::string path = prefix + std::string(reinterpret_cast<const char*>(cursor.pos), nameLength);
  cursor.pos += nameLength;
  uint32_t rawOffset = 0, size = 0, childCount = 0;
  if (!TakeU32(cursor, &rawOffset) || !TakeU32(cursor, &size) || !TakeU32(cursor, &childCount)) return false;

  // The sign of the reinterpreted offset picks the case. Worked example: raw 0xFFFFFFFF is −1, so
  // the entry is a folder, whose size field is read but not used.
  int32_t offset = static_cast<int32_t>(rawOffset);
  if (offset >= 0) {
    uint64_t position = dataStart + static_cast<uint64_t>(offset);
    uint64_t end = position + size;
    // The UINT32_MAX test keeps position and size representable as the uint32_t fields of
    // CHArchiveEntry.
    if (end > fileSize || end > UINT32_MAX) return false;
    // A key that occurs twice keeps the later values.
    record.entries[LowerAscii(path)] = CHArchiveEntry{static_cast<uint32_t>(position), size};
    return true;
  }

  path += '\\';
  // Every entry takes at least 16 bytes, which bounds a believable count.
  if (childCount > static_cast<size_t>(cursor.end - cursor.pos) / 16) return false;
  for (uint32_t i = 0; i < childCount; ++i)
    if (!ParseIndexEntry(cursor, path, record, dataStart, fileSize, depth + 1)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// CHFile

CHFile::CHFile(const std::string& path, bool scrambled) : m_Path(LowerAscii(path)), m_Scrambled(scrambled) {}

CHFile::~CHFile() = default;

HRESULT CHFile::Load() {
  m_Data.clear();
  HRESULT result = E_FAIL;
  HFileReader loose;
  if (loose.Open(m_Path) == HReadStatus::Ok) {
    // A loose file that opens is used even if reading it fails.
    bool ok = loose.Size() <= UINT32_MAX;
    if (ok) {
      try {
        m_Data.resize(static_cast<size_t>(loose.Size()));
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
    ok = ok && loose.ReadAt(0, m_Data.data(), m_Data.size());
    if (ok) {
      // Only loose files follow m_Scrambled.
      if (m_Scrambled) CHArchive::Descramble(m_Data);
      result = S_OK;
    } else {
      m_Data.clear();
      HLog("Unknown error in file - %s\n", m_Path.c_str());
    }
  } else {
    for (const CHArchiveRecord& record : g_ArchiveRecords) {
      auto it = record.entries.find(m_Path);
      if (it == record.entries.end()) continue;
      // The archive stays open from the scan; one that was not, or was
      // replaced or changed on disk since, is opened here.
      HFileReader reopened;
      HFileReader* archive = record.reader.get();
      if (!archive || !archive->StillCurrent()) {
        if (reopened.Open(record.path) != HReadStatus::Ok) {
          HLog("File - %s not found\n", kArchiveLogName);
          // A missing archive is passed over, so a lower-numbered archive holding the same key can
          // still supply the file.
          continue;
        }
        archive = &reopened;
      }
      // Packed files are always scrambled.
      m_Data.resize(it->second.size);
      if (archive->ReadAt(it->second.offset, m_Data.data(), m_Data.size())) {
        CHArchive::Descramble(m_Data);
        result = S_OK;
      } else {
        m_Data.clear();
        HLog("Unknown error in file - %s\n", kArchiveLogName);
      }
      // The first archive containing the key ends the search even when its read fails;
      // lower-numbered archives are not tried then.
      break;
    }
  }
  // The cursor stays where it was, but never beyond the data.
  m_Cursor = std::min(m_Cursor, Size());
  return result;
}

HRESULT CHFile::Read(void* destination, uint32_t n) {
  uint32_t take = std::min(n, Remaining());
  uint8_t* out = static_cast<uint8_t*>(destination);
  // Worked example: Size 10, cursor 8, n = 4: two bytes are copied, two are zeroed, the cursor
  // ends at 10, and E_FAIL is returned.
  if (take > 0) std::memcpy(out, m_Data.data() + m_Cursor, take);
  m_Cursor += take;
  if (take < n) {
    std::memset(out + take, 0, n - take);
    m_Overrun = true;
    return E_FAIL;
  }
  return S_OK;
}

int32_t CHFile::ReadInt() {
  uint8_t bytes[4];
  // The status is ignored; a short read yields the value of the copied bytes with zero high bytes.
  Read(bytes, 4);
  return static_cast<int32_t>(GetU32(bytes));
}

float CHFile::ReadFloat() {
  uint8_t bytes[4];
  Read(bytes, 4);
  uint32_t bits = GetU32(bytes);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string CHFile::ReadString() {
  // A huge or negative length is cut to the bytes remaining, and the overrun flag is set.
  uint32_t length = static_cast<uint32_t>(ReadInt());
  uint32_t take = std::min(length, Remaining());
  if (take < length) m_Overrun = true;
  std::string text;
  if (take > 0) text.assign(reinterpret_cast<const char*>(m_Data.data()) + m_Cursor, take);
  // The cursor moves past all taken bytes, even those after an embedded zero that the returned
  // text drops.
  m_Cursor += take;
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

// ---------------------------------------------------------------------------
// CHFileWriter

CHFileWriter::CHFileWriter(const std::string& path, bool scrambled) : m_Path(path), m_Scrambled(scrambled) {}

CHFileWriter::~CHFileWriter() = default;

HRESULT CHFileWriter::WriteInt(int32_t value) {
  PutU32(m_Buffer, static_cast<uint32_t>(value));
  return S_OK;
}

HRESULT CHFileWriter::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(m_Buffer, bits);
  return S_OK;
}

HRESULT CHFileWriter::Write(const void* data, uint32_t n) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (n > 0) m_Buffer.insert(m_Buffer.end(), bytes, bytes + n);
  return S_OK;
}

HRESULT CHFileWriter::WriteString(const std::string& text) {
  // No terminator is written; the length prefix alone lets ReadString find the end.
  PutU32(m_Buffer, static_cast<uint32_t>(text.size()));
  m_Buffer.insert(m_Buffer.end(), text.begin(), text.end());
  return S_OK;
}

HRESULT CHFileWriter::Save() {
  bool ok;
  if (m_Scrambled) {
    // A copy is scrambled, so m_Buffer stays plain for Buffer() and for a later Save.
    std::vector<uint8_t> scrambled = m_Buffer;
    CHArchive::Scramble(scrambled);
    ok = WriteFileAtomic(m_Path, scrambled.data(), scrambled.size());
  } else {
    ok = WriteFileAtomic(m_Path, m_Buffer.data(), m_Buffer.size());
  }
  if (!ok) {
    HLog("File - %s not found\n", m_Path.c_str());
    return E_FAIL;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// CHFileFind

CHFileFind::CHFileFind(const std::string& pattern) : m_Pattern(pattern) {}

CHFileFind::~CHFileFind() = default;

HRESULT CHFileFind::First() {
  // The list is fetched once here; Next walks this snapshot and never searches again.
  m_Matches = FindFiles(m_Pattern);
  m_Started = true;
  m_Index = 0;
  if (m_Matches.empty()) {
    m_Name.clear();
    m_IsFolder = false;
    return E_FAIL;
  }
  m_Name = m_Matches[0].name;
  m_IsFolder = m_Matches[0].isFolder;
  return S_OK;
}

bool CHFileFind::Next() {
  // False before First, and at the last match, where the current name stays that match.
  if (!m_Started || m_Index + 1 >= m_Matches.size()) return false;
  ++m_Index;
  m_Name = m_Matches[m_Index].name;
  m_IsFolder = m_Matches[m_Index].isFolder;
  return true;
}
