// The file layer: path resolution, atomic writes, archives and file streams.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/HArchivePacker.h"
#include "Halvo/files/HFile.h"
#include "platform/HFileSystem.h"
#include "support/TestUtil.h"

namespace fs = std::filesystem;
using testutil::LogCapture;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Packs the files under the root name Halvo. An empty result means the packer refused, and error
// says why; the EXPECT then fails the calling test.
std::string Pack(const std::vector<HPackFile>& files) {
  std::string error;
  std::vector<uint8_t> bytes = PackArchive(files, "Halvo", &error);
  EXPECT_FALSE(bytes.empty()) << error;
  return Text(bytes);
}

// Gives the bytes as Scramble leaves them, to compare with what writers save or to plant scrambled
// loose files.
std::string Scrambled(const std::string& text) {
  std::vector<uint8_t> bytes = Bytes(text);
  CHArchive::Scramble(bytes);
  return Text(bytes);
}

// Loads a file through CHFile; "<failed>" when it does not load.
std::string Load(const std::string& path, bool scrambled = false) {
  CHFile file(path, scrambled);
  if (FAILED(file.Load())) return "<failed>";
  // Copies Size bytes from Data, so embedded zero bytes survive in the returned string.
  return std::string(reinterpret_cast<const char*>(file.Data()), file.Size());
}

std::vector<std::string> Names(const std::vector<HFindEntry>& entries) {
  std::vector<std::string> names;
  // Folders get a trailing slash so a listing shows which entries are folders.
  for (const auto& entry : entries) names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  return names;
}

// Every test runs in a private working folder with no archives indexed.
class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { CHArchive::Reset(); }
  void TearDown() override { CHArchive::Reset(); }
  TempDir m_Dir;
};

using FileSystemTest = FileLayerTest;
using FileTest = FileLayerTest;
using ArchiveTest = FileLayerTest;

}  // namespace

// ---------------------------------------------------------------------------
// Platform file-system rules

TEST_F(FileSystemTest, ResolvePathMatchesEachComponentWithoutCase) {
  WriteFile("Halvo/Objects/Fighter1.adf", "x");
  WriteFile("Halvo/Saves/.keep", "");
  // Two names that differ only in case exercise the tie-break between several matches.
  WriteFile("Halvo/Music/A.mp3", "upper");
  WriteFile("Halvo/Music/a.mp3", "lower");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"halvo\\objects\\fighter1.ADF", "Halvo/Objects/Fighter1.adf"},
      {"Halvo/Objects/Fighter1.adf", "Halvo/Objects/Fighter1.adf"},
      {"HALVO\\saves\\save1.sav", "Halvo/Saves/save1.sav"},        // missing file kept as written
      {"halvo\\missing\\Deeper\\x", "Halvo/missing/Deeper/x"},     // missing folder and all below it
      {"halvo\\music\\a.mp3", "Halvo/Music/a.mp3"},                // exact name wins
      {"halvo\\music\\A.MP3", "Halvo/Music/A.mp3"},                // several match: first in byte order
      {"Halvo\\", "Halvo/"},
      {"", ""},
  };
  // Per the cases, each component is matched without case against what is on disk, and backslashes
  // become slashes. Once a component is missing, it and every later component are kept as written.
  for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.in), c.out) << c.in;
  // An absolute path below the temporary folder is resolved the same way.
  std::string absolute = (m_Dir.Path() / "halvo/OBJECTS/fighter1.adf").string();
  EXPECT_EQ(ResolvePath(absolute), (m_Dir.Path() / "Halvo/Objects/Fighter1.adf").string());
}

// Folder listings are kept between look-ups; a file added or removed behind
// the engine's back, or written by it, is seen at the next look-up.
TEST_F(FileSystemTest, ResolvePathSeesFilesAddedAfterAListingWasKept) {
  WriteFile("Halvo/Objects/a.adf", "a");
  // Old enough that the listings are kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  // B.ADF is first kept as written. After B.adf is created and later removed, each look-up sees
  // the change, and a file written through WriteFileAtomic is found at once.
  EXPECT_EQ(ResolvePath("halvo\\objects\\A.ADF"), "Halvo/Objects/a.adf");
  EXPECT_EQ(ResolvePath("halvo\\objects\\B.ADF"), "Halvo/Objects/B.ADF");
  WriteFile("Halvo/Objects/B.adf", "b");
  EXPECT_EQ(ResolvePath("halvo\\objects\\b.adf"), "Halvo/Objects/B.adf");
  fs::remove("Halvo/Objects/B.adf");
  EXPECT_EQ(ResolvePath("halvo\\objects\\b.adf"), "Halvo/Objects/b.adf");
  ASSERT_TRUE(WriteFileAtomic("Halvo/Objects/C.adf", "c", 1));
  EXPECT_EQ(ResolvePath("halvo\\OBJECTS\\c.ADF"), "Halvo/Objects/C.adf");
  std::vector<uint8_t> bytes;
  // ReadWholeFile resolves its path the same way, so a lower-case c.adf reads the C.adf written
  // above.
  EXPECT_EQ(ReadWholeFile("halvo\\objects\\c.adf", &bytes), HReadStatus::Ok);
  EXPECT_EQ(ReadWholeFile("halvo\\objects\\d.adf", &bytes), HReadStatus::NotFound);
}

TEST_F(FileSystemTest, FindFilesListsMatchesSortedWithoutDotEntries) {
  WriteFile("Halvo/halvo.dat", "");
  WriteFile("Halvo/README", "");
  WriteFile("Halvo/b.txt", "");
  fs::create_directories("Halvo/Saves");
  // Listings come sorted in byte order, so upper-case README and Saves precede the lower-case
  // names. Folders are listed as well.
  EXPECT_EQ(Names(FindFiles("halvo\\*.*")), (std::vector<std::string>{"README", "Saves/", "b.txt", "halvo.dat"}));
  EXPECT_EQ(Names(FindFiles("Halvo\\*.DAT")), std::vector<std::string>{"halvo.dat"});
  // A pattern without wildcards is one name looked up without case: nothing is found until
  // SAVE1.sav exists, and then the name comes back as stored on disk.
  EXPECT_EQ(Names(FindFiles("HALVO\\saves\\save1.sav")), std::vector<std::string>{});
  WriteFile("Halvo/Saves/SAVE1.sav", "");
  EXPECT_EQ(Names(FindFiles("HALVO\\saves\\save1.sav")), std::vector<std::string>{"SAVE1.sav"});
  // A missing folder gives an empty list.
  EXPECT_TRUE(FindFiles("Nowhere\\*.*").empty());
}

TEST_F(FileSystemTest, FindPatternMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},      {"*.*", "halvo.dat", true},   {"*.dat", "HALVO.DAT", true},
      {"*.dat", "halvo.dat.bak", false}, {"save?.sav", "save1.sav", true}, {"save?.sav", "save10.sav", false},
      {"*a*b", "xaybab", true},     {"*", "", true},              {"a", "", false},
  };
  // Per the cases, matching ignores case and must cover the whole name. ? takes exactly one
  // character, * takes any run including none, and *.* also matches a name without a dot.
  for (const auto& c : cases) EXPECT_EQ(MatchFindPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileSystemTest, OnlyRegularFilesAreRead) {
  std::vector<uint8_t> data;
  fs::create_directories("Halvo/folder");
  // Opening a named pipe for reading can wait for a writer, so ReadWholeFile must report NotFound
  // rather than hang.
  ASSERT_EQ(mkfifo("Halvo/pipe", 0600), 0);
  EXPECT_EQ(ReadWholeFile("Halvo\\folder", &data), HReadStatus::NotFound);
  EXPECT_EQ(ReadWholeFile("Halvo\\pipe", &data), HReadStatus::NotFound);  // must not block either
  EXPECT_EQ(ReadWholeFile("Halvo\\missing", &data), HReadStatus::NotFound);
  // The embedded zero byte checks that the data is read by size, not as text.
  WriteFile("Halvo/File.bin", std::string("a\0b", 3));
  ASSERT_EQ(ReadWholeFile("halvo\\file.BIN", &data), HReadStatus::Ok);
  EXPECT_EQ(Text(data), std::string("a\0b", 3));
}

TEST_F(FileSystemTest, AtomicWriteReplacesOrLeavesEverythingAsItWas) {
  WriteFile("Halvo/records.dat", "old");
  // The mixed-case path resolves to the existing file, which is replaced under its stored name
  // instead of a second file being created.
  EXPECT_TRUE(WriteFileAtomic("halvo\\RECORDS.DAT", "new!", 4));
  EXPECT_EQ(ReadFile("Halvo/records.dat"), "new!");  // replaced under its existing name
  EXPECT_FALSE(WriteFileAtomic("Halvo\\Missing\\save1.sav", "x", 1));  // folders are not created
  EXPECT_FALSE(fs::exists("Halvo/Missing"));
  // A path through a regular file fails, and so does a target that is a folder. Both leave the
  // folder and the old contents as they were.
  EXPECT_FALSE(WriteFileAtomic("Halvo\\records.dat\\x", "x", 1));
  fs::create_directories("Halvo/dir");
  EXPECT_FALSE(WriteFileAtomic("Halvo\\dir", "x", 1));
  EXPECT_TRUE(fs::is_directory("Halvo/dir"));
  EXPECT_EQ(ReadFile("Halvo/records.dat"), "new!");
  // No temporary files are left behind.
  std::vector<std::string> names;
  // Only the two expected names may remain, so any temporary file left by the writes above would
  // show up here.
  for (const auto& entry : fs::directory_iterator("Halvo")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dir", "records.dat"}));
}

// ---------------------------------------------------------------------------
// Scrambling

TEST(ScrambleFileTest, RoundTripsAcrossTheKeyLength) {
  // Lengths run through 0, 1, exactly the key length 1933, one past it, and well beyond.
  // Descramble must undo Scramble for each of them.
  for (size_t length : {size_t{0}, size_t{1}, size_t{1933}, size_t{1934}, size_t{5000}}) {
    std::vector<uint8_t> original(length);
    for (size_t i = 0; i < length; ++i) original[i] = static_cast<uint8_t>(i * 31 + 7);
    std::vector<uint8_t> data = original;
    CHArchive::Scramble(data);
    // A change is only required once the data covers a full key length; shorter inputs are only
    // checked to round-trip.
    if (length >= HSCRAMBLE_KEY_LENGTH) {
      EXPECT_NE(data, original) << length;
    }
    CHArchive::Descramble(data);
    EXPECT_EQ(data, original) << length;
  }
  // The key repeats: byte i and byte i + 1933 get the same key byte.
  std::vector<uint8_t> zeros(2 * HSCRAMBLE_KEY_LENGTH + 5, 0);
  // Scrambling zero bytes leaves the key byte itself at each position. This lets the checks
  // compare offsets i, i + 1933 and i + 3866 against g_ScrambleKey.
  CHArchive::Scramble(zeros);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(zeros[i], g_ScrambleKey[i]);
    EXPECT_EQ(zeros[i + HSCRAMBLE_KEY_LENGTH], g_ScrambleKey[i]);
    EXPECT_EQ(zeros[i + 2 * HSCRAMBLE_KEY_LENGTH], g_ScrambleKey[i]);
  }
}

// ---------------------------------------------------------------------------
// Streams

TEST_F(FileTest, WriterAndReaderRoundTrip) {
  const std::string withZero("ab\0cd", 5);
  // The second argument asks for scrambling on save, and the reader below passes true to
  // descramble.
  CHFileWriter writer("Halvo\\Saves\\save2.sav", true);
  writer.WriteInt(-123456);
  writer.WriteFloat(1.5f);
  writer.WriteString("");
  writer.WriteString("kestravon");
  writer.WriteString(withZero);
  writer.Write("\x01\x02\x03", 3);
  writer.WriteInt(0x01020304);
  // The Saves folder only has to exist by the time Save runs; the writes before it go to the
  // writer's in-memory buffer.
  fs::create_directories("Halvo/Saves");
  ASSERT_EQ(writer.Save(), S_OK);

  // Integers are little-endian on disk (after descrambling).
  std::vector<uint8_t> disk = Bytes(ReadFile("Halvo/Saves/save2.sav"));
  CHArchive::Descramble(disk);
  // 0x01020304, written last, shows as bytes 4, 3, 2, 1 in the final four bytes.
  EXPECT_EQ(std::vector<uint8_t>(disk.end() - 4, disk.end()), (std::vector<uint8_t>{4, 3, 2, 1}));

  CHFile file("Halvo\\Saves\\save2.sav", true);
  ASSERT_EQ(file.Load(), S_OK);
  EXPECT_EQ(file.ReadInt(), -123456);
  EXPECT_EQ(file.ReadFloat(), 1.5f);
  EXPECT_EQ(file.ReadString(), "");
  EXPECT_EQ(file.ReadString(), "kestravon");
  EXPECT_EQ(file.ReadString(), "ab");  // cut at the zero byte, but all 5 bytes consumed
  uint8_t raw[3];
  EXPECT_EQ(file.Read(raw, 3), S_OK);
  EXPECT_EQ(std::memcmp(raw, "\x01\x02\x03", 3), 0);
  EXPECT_EQ(file.ReadInt(), 0x01020304);
  // Every byte was consumed exactly, with no read past the end.
  EXPECT_EQ(file.Remaining(), 0u);
  EXPECT_FALSE(file.Overrun());
}

TEST_F(FileTest, ReadsStopAtTheEndOfTheData) {
  // Six bytes hold one full integer 5, then only two bytes, 0x41 and 0x42, for the next integer.
  WriteFile("Halvo/short.bin", std::string("\x05\x00\x00\x00\x41\x42", 6));
  CHFile file("Halvo\\short.bin", false);
  ASSERT_EQ(file.Load(), S_OK);
  EXPECT_EQ(file.ReadInt(), 5);
  EXPECT_EQ(file.ReadInt(), 0x4241);  // two bytes there, the rest zero
  EXPECT_EQ(file.Tell(), 6u);
  // Overrun records that a read wanted more than there was. The cursor stops at the end, 6.
  EXPECT_TRUE(file.Overrun());
  uint8_t buffer[4] = {9, 9, 9, 9};
  // A read that cannot be filled fails and zeroes the buffer rather than leaving the old 9s in it.
  EXPECT_EQ(file.Read(buffer, 4), E_FAIL);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(file.ReadString(), "");
  EXPECT_EQ(file.Tell(), 6u);

  // A string length beyond the remaining bytes takes only what is there.
  WriteFile("Halvo/string.bin", std::string("\xff\xff\xff\x7f" "abc", 7));
  CHFile text("Halvo\\string.bin", false);
  ASSERT_EQ(text.Load(), S_OK);
  EXPECT_EQ(text.ReadString(), "abc");
  // All 7 bytes are consumed, and the short string is marked as an overrun.
  EXPECT_EQ(text.Tell(), 7u);
  EXPECT_TRUE(text.Overrun());
}

TEST_F(FileTest, LoadReadsAgainAndKeepsTheCursor) {
  WriteFile("Halvo/data.bin", std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8));
  CHFile file("HALVO\\Data.bin", false);
  // Path keeps the backslashes but is lower-cased at construction.
  EXPECT_EQ(file.Path(), "halvo\\data.bin");
  ASSERT_EQ(file.Load(), S_OK);
  EXPECT_EQ(file.ReadInt(), 1);
  WriteFile("Halvo/data.bin", std::string("\x07\x00\x00\x00\x08\x00\x00\x00", 8));
  // A second Load rereads the changed file but keeps the cursor at 4. The next int therefore comes
  // from the new data: 8, not 2.
  ASSERT_EQ(file.Load(), S_OK);
  EXPECT_EQ(file.Tell(), 4u);
  EXPECT_EQ(file.ReadInt(), 8);
  // A failed load leaves no data behind.
  fs::remove("Halvo/data.bin");
  EXPECT_EQ(file.Load(), E_FAIL);
  EXPECT_EQ(file.Size(), 0u);
  EXPECT_EQ(file.ReadInt(), 0);
}

TEST_F(FileTest, SaveIsAtomicAndRepeatable) {
  fs::create_directories("Halvo/Saves");
  WriteFile("Halvo/records.dat", "previous");
  CHFileWriter writer("Halvo\\records.dat", true);
  writer.WriteInt(42);
  writer.WriteString("player");
  ASSERT_EQ(writer.Save(), S_OK);
  std::string first = ReadFile("Halvo/records.dat");
  // What reached disk is the writer's buffer passed through Scramble, replacing the previous
  // contents.
  EXPECT_EQ(first, Scrambled(Text(writer.Buffer())));
  ASSERT_EQ(writer.Save(), S_OK);
  EXPECT_EQ(ReadFile("Halvo/records.dat"), first);  // the buffer was not scrambled in place

  LogCapture log;
  CHFileWriter missing("Halvo\\NoSuchFolder\\save1.sav", true);
  missing.WriteInt(1);
  EXPECT_EQ(missing.Save(), E_FAIL);
  // The failure is logged with the path as given: backslashes, followed by a line feed.
  EXPECT_TRUE(log.Contains("File - Halvo\\NoSuchFolder\\save1.sav not found\n"));
  EXPECT_FALSE(fs::exists("Halvo/NoSuchFolder"));
  // The failed save leaves the earlier file untouched.
  EXPECT_EQ(ReadFile("Halvo/records.dat"), first);
}

TEST_F(FileTest, FileFindWalksTheMatchesInOrder) {
  WriteFile("Halvo/Saves/save2.sav", "");
  WriteFile("Halvo/Saves/save1.sav", "");
  WriteFile("Halvo/Saves/.keep", "");
  // A pattern that matches nothing fails First, and Next stays false after it.
  CHFileFind none("Halvo\\Saves\\save3.sav");
  EXPECT_EQ(none.First(), E_FAIL);
  EXPECT_FALSE(none.Next());

  CHFileFind find("halvo\\saves\\SAVE*.SAV");
  EXPECT_FALSE(find.Next());  // not started
  ASSERT_EQ(find.First(), S_OK);
  // Matches come in byte order, so save1 comes before save2 even though it was written later.
  // .keep does not match SAVE*.SAV.
  EXPECT_EQ(find.GetName(), "save1.sav");
  ASSERT_TRUE(find.Next());
  EXPECT_EQ(find.GetName(), "save2.sav");
  EXPECT_FALSE(find.Next());
}

// ---------------------------------------------------------------------------
// Archives

TEST_F(ArchiveTest, LooseFilesWinAndOnlyLooseFilesFollowTheScrambledFlag) {
  // The archive holds a.adf under a lower-case objects folder, while the loose A.adf in Objects
  // shadows it.
  WriteFile("Halvo/halvo.dat", Pack({{"objects/a.adf", Bytes("packed a")},
                                     {"objects/b.adf", Bytes("packed b")},
                                     {"Textures/Sky.png", Bytes("sky")},
                                     {"folder", Bytes("packed folder")}}));
  WriteFile("Halvo/Objects/A.adf", "loose a");
  WriteFile("Halvo/saved.bin", Scrambled("secret"));
  fs::create_directories("Halvo/folder");  // a folder is no file: the packed one is used
  ASSERT_EQ(CHArchive::Init(), S_OK);
  ASSERT_EQ(g_ArchiveRecords.size(), 1u);
  // The record path uses backslashes, and the unnumbered halvo.dat is number 0.
  EXPECT_EQ(g_ArchiveRecords[0].path, "Halvo\\halvo.dat");
  EXPECT_EQ(g_ArchiveRecords[0].number, 0);

  EXPECT_EQ(Load("Halvo\\Objects\\a.adf"), "loose a");
  // With the scrambled flag, a loose file is descrambled even though it was stored plain. The
  // expected text is therefore loose a passed through Descramble.
  EXPECT_EQ(Load("Halvo\\Objects\\a.adf", true), Text([] {
              std::vector<uint8_t> b = Bytes("loose a");
              CHArchive::Descramble(b);
              return b;
            }()));
  EXPECT_EQ(Load("Halvo\\Objects\\b.adf"), "packed b");        // packed files are always descrambled
  EXPECT_EQ(Load("Halvo\\Objects\\b.adf", true), "packed b");
  EXPECT_EQ(Load("halvo\\textures\\sky.png"), "sky");           // keys are lower-cased
  EXPECT_EQ(Load("Halvo\\saved.bin", true), "secret");
  EXPECT_EQ(Load("Halvo\\folder"), "packed folder");
  EXPECT_EQ(Load("Halvo\\Objects\\c.adf"), "<failed>");
}

TEST_F(ArchiveTest, ArchivesAreChosenByNameAndNumber) {
  // Only lower-case halvo.dat and halvoN.dat names count. Halvo.dat and halvo.dat.bak are ignored,
  // so c.txt and d.txt fail to load.
  WriteFile("Halvo/halvo.dat", Pack({{"a.txt", Bytes("from 0")}, {"only0.txt", Bytes("zero")}}));
  WriteFile("Halvo/halvo1.dat", Pack({{"a.txt", Bytes("from 1")}, {"b.txt", Bytes("from 1")}}));
  WriteFile("Halvo/halvo10.dat", Pack({{"b.txt", Bytes("from 10")}}));
  WriteFile("Halvo/Halvo.dat", Pack({{"c.txt", Bytes("capital")}}));
  WriteFile("Halvo/halvo.dat.bak", Pack({{"d.txt", Bytes("backup")}}));
  ASSERT_EQ(CHArchive::Init(), S_OK);
  ASSERT_EQ(g_ArchiveRecords.size(), 3u);
  // Records are ordered by descending number, and a look-up takes the first record holding the
  // key. So a.txt comes from 1 over 0, b.txt from 10 over 1, and only0.txt falls through to 0.
  EXPECT_EQ(g_ArchiveRecords[0].number, 10);
  EXPECT_EQ(g_ArchiveRecords[1].number, 1);
  EXPECT_EQ(g_ArchiveRecords[2].number, 0);
  EXPECT_EQ(Load("Halvo\\a.txt"), "from 1");
  EXPECT_EQ(Load("Halvo\\b.txt"), "from 10");
  EXPECT_EQ(Load("Halvo\\only0.txt"), "zero");
  EXPECT_EQ(Load("Halvo\\c.txt"), "<failed>");
  EXPECT_EQ(Load("Halvo\\d.txt"), "<failed>");
}

TEST_F(ArchiveTest, NoDataFolderIsNoFailure) {
  EXPECT_EQ(CHArchive::Init(), S_OK);
  EXPECT_TRUE(g_ArchiveRecords.empty());
}

// Each damaged archive is skipped with a log line; the good archive beside it
// still serves its files.
TEST_F(ArchiveTest, DamagedArchivesAreSkipped) {
  // good stays valid beside each damaged archive, and packed supplies the truncated and altered
  // variants.
  const std::string good = Pack({{"a.txt", Bytes("good")}});
  const std::string packed = Pack({{"a.txt", Bytes("bad a")}, {"z.txt", Bytes("bad z")}});
  // Builds an archive from a hand-made index and, by default, a 10-byte data area.
  auto withIndex = [](const std::vector<uint8_t>& index, const std::string& data = "0123456789") {
    return Text(AssembleArchive(index, Bytes(data)));
  };
  // An index that holds only the root folder entry, with the given child count.
  auto root = [](uint32_t children) {
    std::vector<uint8_t> index;
    AppendIndexEntry(index, "Halvo", -1, 0, children);
    return index;
  };
  std::vector<uint8_t> longName = root(1);
  AppendIndexEntry(longName, "a.txt", 0, 4, 0);
  longName[21] = 0xE8;  // the child's name length becomes 1000, past the index
  longName[22] = 0x03;
  std::vector<uint8_t> beyond = root(1);
  AppendIndexEntry(beyond, "a.txt", 8, 4, 0);  // bytes 8..11 of a 10-byte data area
  std::vector<uint8_t> negativeSize = root(1);
  AppendIndexEntry(negativeSize, "a.txt", 0, 0xFFFFFFFFu, 0);
  std::vector<uint8_t> deep;
  // 200 nested folders each hold one child, so the file lies 201 levels down.
  for (int i = 0; i < 200; ++i) AppendIndexEntry(deep, "d", -1, 0, 1);
  AppendIndexEntry(deep, "a.txt", 0, 4, 0);
  // Keys repeat their folders' names: a long folder name over many files
  // would cost far more memory than the index holds.
  auto folderOfFiles = [&](size_t nameLength, int files) {
    std::vector<uint8_t> index = root(1);
    AppendIndexEntry(index, std::string(nameLength, 'f'), -1, 0, static_cast<uint32_t>(files));
    for (int i = 0; i < files; ++i) AppendIndexEntry(index, "x", 0, 4, 0);
    return index;
  };
  std::string hugeIndex = packed;
  // Overwrites header bytes 4 to 7 so the stated index length is far larger than the file.
  hugeIndex[4] = hugeIndex[5] = hugeIndex[6] = '\xff';
  hugeIndex[7] = '\x7f';

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"wrong magic", "XXXX" + packed.substr(4)},
      {"header cut short", packed.substr(0, 6)},
      {"index length beyond the file", hugeIndex},
      {"index cut short", packed.substr(0, 20)},
      {"entry beyond the file", packed.substr(0, packed.size() - 2)},
      {"name length past the index", withIndex(longName)},
      {"file lying past the archive", withIndex(beyond)},
      {"absurd size", withIndex(negativeSize)},
      {"absurd child count", withIndex(root(0xFFFFFFFFu))},
      {"nesting too deep", withIndex(deep)},
      {"empty index", withIndex({})},
      {"key beyond the longest path", withIndex(folderOfFiles(500000, 25000))},
      {"keys costing more than the index allows", withIndex(folderOfFiles(1000, 3000))},
  };
  // Each case starts from a fresh folder holding the good halvo.dat and the damaged halvo5.dat.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CHArchive::Reset();
    fs::remove_all("Halvo");
    WriteFile("Halvo/halvo.dat", good);
    WriteFile("Halvo/halvo5.dat", c.bytes);
    LogCapture log;
    // Init reports E_FAIL yet keeps both records. The damaged one comes first because its number,
    // 5, is higher, and it has no entries, so look-ups fall through to the good archive. a.txt
    // loads, while z.txt, which exists only in the damaged archive, does not.
    EXPECT_EQ(CHArchive::Init(), E_FAIL);
    EXPECT_TRUE(log.Contains("game archive")) << (log.Lines().empty() ? "" : log.Lines()[0]);
    ASSERT_EQ(g_ArchiveRecords.size(), 2u);
    EXPECT_EQ(g_ArchiveRecords[0].number, 5);
    EXPECT_TRUE(g_ArchiveRecords[0].entries.empty());
    EXPECT_EQ(Load("Halvo\\a.txt"), "good");
    EXPECT_EQ(Load("Halvo\\z.txt"), "<failed>");
  }
}

TEST_F(ArchiveTest, ArchiveChangedAfterTheScanFailsCleanly) {
  WriteFile("Halvo/halvo.dat", Pack({{"a.txt", Bytes("contents")}}));
  ASSERT_EQ(CHArchive::Init(), S_OK);
  // Cutting the archive after Init leaves the indexed entry past the end, so the load fails and
  // logs rather than returning partial data.
  std::string bytes = ReadFile("Halvo/halvo.dat");
  WriteFile("Halvo/halvo.dat", bytes.substr(0, bytes.size() - 3));
  LogCapture log;
  EXPECT_EQ(Load("Halvo\\a.txt"), "<failed>");
  EXPECT_TRUE(log.Contains("Unknown error in file - Halvo\\Halvo.dat\n"));
  // Once the archive is gone, the load fails with a not-found log line.
  fs::remove("Halvo/halvo.dat");
  EXPECT_EQ(Load("Halvo\\a.txt"), "<failed>");
  EXPECT_TRUE(log.Contains("File - Halvo\\Halvo.dat not found\n"));
}

TEST_F(ArchiveTest, PackerRejectsConflictingPaths) {
  std::string error;
  // Each is refused with an empty result: a file and a folder on one path, two paths that differ
  // only by separator, and an empty path component.
  EXPECT_TRUE(PackArchive({{"a/b", Bytes("1")}, {"a", Bytes("2")}}, "Halvo", &error).empty());
  EXPECT_TRUE(PackArchive({{"a/b", Bytes("1")}, {"a\\b", Bytes("2")}}, "Halvo", &error).empty());
  EXPECT_TRUE(PackArchive({{"a//b", Bytes("1")}}, "Halvo", &error).empty());
  EXPECT_FALSE(error.empty());
  // The same input gives the same bytes, whatever its order.
  EXPECT_EQ(PackArchive({{"x/1", Bytes("1")}, {"a", Bytes("2")}}), PackArchive({{"a", Bytes("2")}, {"x/1", Bytes("1")}}));
}
