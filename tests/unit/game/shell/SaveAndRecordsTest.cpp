// Save files, the level selection screen that reads them, and the record
// table with its file and name entry.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include "Halvo/files/HFile.h"
#include "game/shell/HCredits.h"
#include "game/shell/HLoadGame.h"
#include "game/shell/HSaveFiles.h"
#include "game/ship/HWeaponState.h"
#include "unit/game/shell/MenuTestSupport.h"

using Strings = std::vector<std::string>;

namespace {

// A scrambled file of little-endian integers, as the game writes them.
std::string ScrambledInts(const std::vector<int32_t>& values, size_t cut = SIZE_MAX) {
  // Builds the file the way the game stores integer words, as their raw in-memory bytes; a cut
  // below the full size leaves a file shorter than the words, e.g. 12 words with cut 47 give 47
  // bytes, one short of a whole record.
  std::vector<uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  if (cut < bytes.size()) bytes.resize(cut);
  CHArchive::Scramble(bytes);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<int32_t> DescrambledInts(const std::string& path) {
  std::string raw = testutil::ReadFile(path);
  std::vector<uint8_t> bytes(raw.begin(), raw.end());
  CHArchive::Descramble(bytes);
  // Integer division drops any trailing bytes that do not fill a whole word, so a 47-byte file
  // reads back as 11 words.
  std::vector<int32_t> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

class SaveFileTest : public menutest::MenuFixture {};

TEST_F(SaveFileTest, RoundTripHoldsTheWordsInFileOrderInExactly48Bytes) {
  // Word i holds i, so the position of each value in the file shows which state word it came from.
  int32_t state[13];
  for (int i = 0; i < 13; ++i) state[i] = i;
  std::filesystem::create_directories("Halvo/Saves");
  ASSERT_EQ(WriteSaveFile(4, state), S_OK);
  EXPECT_EQ(std::filesystem::file_size("Halvo/Saves/save4.sav"), 48u);
  // Twelve words of 4 bytes make the 48 bytes: state words 2 to 11 come first, then words 0 and 1,
  // and state[12] is not written at all.
  EXPECT_EQ(DescrambledInts("Halvo/Saves/save4.sav"), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));

  int32_t record[12] = {};
  ASSERT_EQ(ReadSaveFile(4, record), S_OK);
  int32_t back[13] = {};
  back[12] = 77;
  // The record is mapped back into state order; back[12] is preset to 77 to prove the mapping
  // leaves that word alone.
  WeaponStateFromSaveRecord(record, back);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], state[i]) << i;
  EXPECT_EQ(back[12], 77);  // the targeting word is not saved

  // Saving again overwrites rather than appends.
  state[0] = 50;
  ASSERT_EQ(WriteSaveFile(4, state), S_OK);
  EXPECT_EQ(std::filesystem::file_size("Halvo/Saves/save4.sav"), 48u);
  EXPECT_EQ(DescrambledInts("Halvo/Saves/save4.sav")[10], 50);
}

TEST_F(SaveFileTest, AMissingSavesFolderIsCreatedAndAFailedWriteKeepsTheOldFile) {
  int32_t state[13] = {5, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0};
  std::filesystem::create_directories("Halvo");
  ASSERT_FALSE(std::filesystem::exists("Halvo/Saves"));
  ASSERT_EQ(WriteSaveFile(2, state), S_OK);
  EXPECT_TRUE(SaveFileExists(2));
  EXPECT_FALSE(SaveFileExists(3));

  // A save whose target cannot be replaced (a folder in its place) fails with a log line.
  std::filesystem::create_directories("Halvo/Saves/save3.sav");
  EXPECT_TRUE(FAILED(WriteSaveFile(3, state)));
  EXPECT_TRUE(m_Log.Contains("save3.sav"));
  EXPECT_FALSE(SaveFileExists(3));
}

TEST_F(SaveFileTest, ShortLongAndOutOfRangeFilesAreRejectedOrClampedWithALogLine) {
  const std::vector<int32_t> good = {1, 5, 2, 0, 4, 3, 4, 2, 1, 1, 40, 12};
  int32_t record[12];
  const std::vector<int32_t> before(12, -7);

  // Each length below 48 bytes must fail and leave every word of the record at its -7 fill, so a
  // rejected read never half-fills the record.
  for (size_t cut : {size_t{0}, size_t{4}, size_t{47}}) {
    testutil::WriteFile("Halvo/Saves/save5.sav", ScrambledInts(good, cut));
    std::fill(record, record + 12, -7);
    EXPECT_TRUE(FAILED(ReadSaveFile(5, record))) << cut;
    EXPECT_EQ(std::vector<int32_t>(record, record + 12), before) << cut;
  }
  std::vector<int32_t> longer = good;
  longer.push_back(9);
  testutil::WriteFile("Halvo/Saves/save5.sav", ScrambledInts(longer));
  EXPECT_TRUE(FAILED(ReadSaveFile(5, record)));
  EXPECT_TRUE(m_Log.Contains("save5.sav"));

  // Values out of range are read as stored; the clamp keeps each within its range.
  const std::vector<int32_t> wild = {7, -1, 9, 0, 12, 0, 99, 0, 0, 0, 500, -3};
  testutil::WriteFile("Halvo/Saves/save5.sav", ScrambledInts(wild));
  // Out-of-range values pass the read unchanged; only ClampSaveRecord limits them.
  ASSERT_EQ(ReadSaveFile(5, record), S_OK);
  EXPECT_EQ(std::vector<int32_t>(record, record + 12), wild);
  EXPECT_TRUE(ClampSaveRecord(record));
  // Traced: 7 becomes 2, -1 becomes 0, 9 becomes 5, 12 and 99 become 4, 500 becomes 99 and -3
  // becomes 0. The second call returns false because nothing is left to change.
  EXPECT_EQ(std::vector<int32_t>(record, record + 12), (std::vector<int32_t>{2, 0, 5, 0, 4, 0, 4, 0, 0, 0, 99, 0}));
  EXPECT_FALSE(ClampSaveRecord(record));
  // A missing file fails without a word.
  const size_t lines = m_Log.Lines().size();
  EXPECT_TRUE(FAILED(ReadSaveFile(9, record)));
  EXPECT_EQ(m_Log.Lines().size(), lines);
}

class LoadGameTest : public menutest::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The weapon names and the level caption that the equipment text and the title are built from.
    g_StringTable = {{"pl_txt", "Laser"}, {"bl_txt", "Beam"}, {"p_txt", "Plasma"},      {"l_txt", "Lightning"},
                     {"rl_txt", "Rockets"}, {"crl_txt", "Salvo"}, {"f_txt", "Shield"}, {"level_cap3", "Level three"}};
  }
  static void Save(int n, const std::vector<int32_t>& record) {
    testutil::WriteFile("Halvo/Saves/save" + std::to_string(n) + ".sav", ScrambledInts(record));
  }
};

TEST_F(LoadGameTest, WithoutSavesOnlyLevelOneWithTheStartEquipment) {
  CHLoadGame screen;
  Open(screen, "load.int");
  EXPECT_EQ(screen.GetHighestLevel(), 1);
  EXPECT_EQ(screen.GetShownLevel(), 1);
  EXPECT_EQ(Texture(screen, "level_picture"), "level1_.tga");
  EXPECT_EQ(Texture(screen, "back"), "level7.tga");
  // With no save files the screen lists the start equipment of a new game.
  EXPECT_EQ(Text(screen, "txt"), "Laser: 1/4\nRockets: 1/4 (0)\nShield: 1/4 (I)\n");
  Click("next");
  Frame(screen);
  EXPECT_EQ(screen.GetShownLevel(), 1);
  // The click replaces this 9 with the shown level minus one, here 0.
  g_LevelIndex = 9;
  Click("level_picture");
  // Update alone, without the ageing step of Frame, so the request the click posted can still be
  // read from the mailbox.
  screen.Update(0.016f);
  EXPECT_EQ(g_LevelIndex, 0);
  EXPECT_EQ(g_CarriedScore, 0);
  EXPECT_EQ(Posted("change_interface"), Strings{"select_level|0,0"});
}

TEST_F(LoadGameTest, SavesTwoToFiveBoundPrevAndNextAndShowTheirEquipment) {
  // Word 10 holds the file's own number, so each save is told apart; save3 is then rewritten with
  // a full set of equipment.
  for (int n = 2; n <= 5; ++n) Save(n, {0, 1, 0, 0, 1, 0, 1, 0, 0, 0, n, 0});
  Save(3, {2, 5, 5, 1, 2, 3, 4, 2, 1, 3, 17, 30});
  CHLoadGame screen;
  // Level index 4 means level 5, which is also the highest save, so the screen opens on it.
  g_LevelIndex = 4;
  Open(screen, "load.int");
  EXPECT_EQ(screen.GetHighestLevel(), 5);
  EXPECT_EQ(screen.GetShownLevel(), 5);
  Click("next");
  Frame(screen);
  EXPECT_EQ(screen.GetShownLevel(), 5);
  // Both clicks are handled in one frame, stepping 5 to 3.
  Click("prev");
  Click("prev");
  Frame(screen);
  EXPECT_EQ(screen.GetShownLevel(), 3);
  EXPECT_EQ(Texture(screen, "level_picture"), "level3_.tga");
  EXPECT_EQ(Text(screen, "mission_title"), "Level three\n");
  // Word 10 (17) shows as the rocket count and word 11 (30) as the salvo count.
  EXPECT_EQ(Text(screen, "txt"),
            "Laser: 4/4\nBeam: 2/4\nPlasma: 1/4\nLightning: 3/4\nRockets: 2/4 (17)\nSalvo: 3/4 (30)\nShield: 1/1 (III)\n");
  // Four steps back from level 3 stop at level 1, the lowest bound.
  for (int i = 0; i < 4; ++i) {
    Click("prev");
    Frame(screen);
  }
  EXPECT_EQ(screen.GetShownLevel(), 1);

  // Hovering the picture lights the frame; leaving any element puts it out.
  m_Commands.Post("window", "mouse_over", "level_picture", 0);
  Frame(screen);
  EXPECT_TRUE(Visible(screen, "red_active"));
  m_Commands.Post("window", "mouse_out", "prev", 0);
  Frame(screen);
  EXPECT_FALSE(Visible(screen, "red_active"));
  Click("menu");
  screen.Update(0.016f);
  EXPECT_EQ(Posted("return_interface"), Strings{"|0,0"});
}

TEST_F(LoadGameTest, AfterTheLastLevelAndWithDamagedSavesTheScreenStaysInRange) {
  // Word 0 is 9, beyond its range, so the screen must clamp it and log the file.
  Save(2, {9, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0});  // shield kind out of range
  // Cut to 20 bytes, so save3 is rejected and level 3 is not offered.
  testutil::WriteFile("Halvo/Saves/save3.sav", ScrambledInts({0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}, 20));
  CHLoadGame screen;
  g_LevelIndex = 20;  // after the twentieth level
  Open(screen, "load.int");
  // Level 20 has no save file and the short one of level 3 is not read: the
  // screen opens at the highest level it can offer, and "next" stays there.
  EXPECT_EQ(screen.GetShownLevel(), 2);
  EXPECT_EQ(Texture(screen, "level_picture"), "level2_.tga");
  EXPECT_EQ(screen.GetRecord(2)[0], 2);
  EXPECT_EQ(Text(screen, "txt"), "Laser: 1/4\nRockets: 1/4 (0)\nShield: 0/1 (III)\n");
  Click("next");
  Frame(screen);
  EXPECT_EQ(screen.GetShownLevel(), 2);
  Click("prev");
  Frame(screen);
  EXPECT_EQ(Text(screen, "txt"), "Laser: 1/4\nRockets: 1/4 (0)\nShield: 1/4 (I)\n");
  EXPECT_TRUE(m_Log.Contains("save3.sav"));
  EXPECT_TRUE(m_Log.Contains("save2.sav holds values out of range"));

  // With the save file of level 20 the screen opens there.
  Save(20, {0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0});
  // Hiding and showing the screen again makes it read the saves anew and pick up save20.
  screen.SetVisible(false);
  screen.SetVisible(true);
  EXPECT_EQ(screen.GetShownLevel(), 20);
  EXPECT_EQ(Texture(screen, "level_picture"), "level20_.tga");
}

TEST_F(LoadGameTest, OnlyAValidSaveFileOffersItsLevelAndTheShipStartsWithWhatTheScreenShows) {
  const std::vector<int32_t> good = {1, 5, 2, 0, 2, 1, 3, 1, 0, 2, 40, 20};
  std::vector<int32_t> longer = good;
  longer.push_back(9);
  // Each case puts a different save3 beside a valid save2; a case is valid only if the file is
  // exactly 48 bytes, even if its values are out of range.
  const struct {
    const char* what;
    std::string file;
    bool valid;
  } cases[] = {
      {"48 bytes", ScrambledInts(good), true},
      {"48 bytes out of range", ScrambledInts({7, -1, 9, 6, -3, 12, 5, 4, 100, 0, 250, -20}), true},
      {"52 bytes", ScrambledInts(longer), false},
      {"47 bytes", ScrambledInts(good, 47), false},
      {"20 bytes", ScrambledInts(good, 20), false},
      {"empty", std::string(), false},
  };
  // The global weapon state is copied here and put back at the end, because LoadWeaponState writes
  // it.
  const std::vector<int32_t> savedState(g_WeaponState, g_WeaponState + HWEAPON_STATE_WORDS);
  Save(2, {0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 5, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::WriteFile("Halvo/Saves/save3.sav", c.file);
    EXPECT_EQ(SaveFileExists(3), c.valid);
    CHLoadGame screen;
    g_LevelIndex = 2;  // the player died in level 3
    Open(screen, "load.int");
    EXPECT_EQ(screen.GetHighestLevel(), c.valid ? 3 : 2);
    Click("next");
    Frame(screen);
    ASSERT_EQ(screen.GetShownLevel(), c.valid ? 3 : 2) << "level 3 is offered only with a valid file";

    // Choosing level 3 starts the ship with the record the screen showed;
    // without a valid file the ship starts a new game's equipment.
    for (int32_t& w : g_WeaponState) w = -5;
    // Index 2 stands for level 3; the result says whether the state came from save3.
    const bool fromFile = LoadWeaponState(2);
    EXPECT_EQ(fromFile, c.valid);
    if (c.valid) {
      int32_t shown[HWEAPON_STATE_WORDS] = {};
      // The screen's clamped record, mapped into state order, must equal what the ship received.
      WeaponStateFromSaveRecord(screen.GetRecord(3), shown);
      EXPECT_EQ(std::vector<int32_t>(g_WeaponState, g_WeaponState + HWEAPON_STATE_WORDS),
                std::vector<int32_t>(shown, shown + HWEAPON_STATE_WORDS));
    }
  }

  // A level between two saves whose own file is missing is not offered either.
  std::filesystem::remove("Halvo/Saves/save2.sav");
  Save(3, good);
  CHLoadGame screen;
  g_LevelIndex = 2;
  Open(screen, "load.int");
  EXPECT_EQ(screen.GetShownLevel(), 3);
  Click("prev");
  Frame(screen);
  EXPECT_EQ(screen.GetShownLevel(), 1);
  Click("next");
  Frame(screen);
  EXPECT_EQ(screen.GetShownLevel(), 3);
  std::copy(savedState.begin(), savedState.end(), g_WeaponState);
}

class RecordTableTest : public menutest::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    g_StringTable = {{"player", "Pilot"}};
    std::filesystem::create_directories("Halvo");
  }
  // Types characters into the "interface" mailbox and runs one frame.
  void Type(CHCredits& screen, const std::vector<int>& codes) {
    // Each character is a separate key command with its code as the argument; the whole list is
    // handled in the single frame that follows.
    for (int c : codes) m_Commands.Post("interface", "key", std::to_string(c), 0);
    Frame(screen);
  }
  // Plain layout: a 4-byte levels count, then per row a 4-byte name length, the name bytes and a
  // 4-byte score, all written low byte first.
  static std::string RecordFile(int32_t levels, const std::vector<std::pair<std::string, int32_t>>& rows) {
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(levels));
    for (const auto& [name, score] : rows) {
      put(static_cast<uint32_t>(name.size()));
      bytes.insert(bytes.end(), name.begin(), name.end());
      put(static_cast<uint32_t>(score));
    }
    CHArchive::Scramble(bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  static std::vector<CHRecordEntry> ReadBack(int32_t* levels) {
    std::string raw = testutil::ReadFile("Halvo/records.dat");
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    CHArchive::Descramble(bytes);
    std::vector<CHRecordEntry> rows;
    // Every file written by the screen must parse as whole; a damaged write fails this
    // expectation.
    EXPECT_EQ(CHCredits::ParseRecords(bytes.data(), bytes.size(), levels, &rows), CHCredits::FileState::kWhole);
    return rows;
  }
};

TEST_F(RecordTableTest, AMissingFileGivesTheDefaultTableOnDiskAndOnScreen) {
  CHCredits screen;
  // The 9 must be replaced by the default table's levels count, 2.
  g_LevelsReached = 9;
  Open(screen, "credits.int");
  ASSERT_EQ(screen.Records().size(), 10u);
  EXPECT_EQ(screen.Records().front().score, 50000);
  EXPECT_EQ(screen.LastRecord(), 5000);
  // A missing file resets the levels reached to the default table's value.
  EXPECT_EQ(g_LevelsReached, 2);
  EXPECT_EQ(Text(screen, "save1"), "01. Pilot\n");
  EXPECT_EQ(Text(screen, "rec10"), "005000\n");
  int32_t levels = 0;
  // The default table is also written to disk, with the string table's "Pilot" in its rows.
  auto rows = ReadBack(&levels);
  EXPECT_EQ(levels, 2);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[9].name, "Pilot");
  EXPECT_EQ(rows[9].score, 5000);
}

TEST_F(RecordTableTest, AScoreAboveTheLastRowEntersAndTheTypedNameIsFilteredAndSaved) {
  CHCredits screen;
  Open(screen, "credits.int");
  // The manager adds only a score strictly above the last row.
  EXPECT_FALSE(5000 > screen.LastRecord());
  screen.AddRecord("", 5001);
  EXPECT_EQ(screen.GetEditRow(), 9);
  EXPECT_EQ(screen.Records().size(), 10u);
  EXPECT_EQ(screen.LastRecord(), 5001);  // the old tenth row dropped out
  // No cursor is set while a name is being typed; it comes back once the entry ends.
  EXPECT_EQ(screen.m_Cursor, nullptr);

  // A, b, 1, space, c: the digit is refused, the space kept.
  Type(screen, {'A', 'b', '1', ' ', 'c', 200});
  EXPECT_EQ(screen.GetEnteredName(), "Ab c");
  EXPECT_EQ(Text(screen, "save10"), "10. Ab c_\n");
  // Sixteen characters at most; backspace frees a place.
  Type(screen, std::vector<int>(20, 'z'));
  EXPECT_EQ(screen.GetEnteredName().size(), 16u);
  // Backspace frees one of the 16 places, so Q replaces the last z.
  Type(screen, {8, 'Q'});
  EXPECT_EQ(screen.GetEnteredName(), "Ab czzzzzzzzzzzQ");
  // Code 13 ends the entry and saves the table.
  Type(screen, {13});
  EXPECT_EQ(screen.GetEditRow(), -1);
  EXPECT_EQ(Text(screen, "save10"), "10. Ab czzzzzzzzzzzQ\n");
  EXPECT_NE(screen.m_Cursor, nullptr);
  int32_t levels = 0;
  auto rows = ReadBack(&levels);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[9].name, "Ab czzzzzzzzzzzQ");
  EXPECT_EQ(rows[9].score, 5001);

  Click("menu");
  screen.Update(0.016f);
  EXPECT_EQ(Posted("change_interface"), Strings{"main_menu|0,0"});
}

TEST_F(RecordTableTest, EqualScoresGoBelowAndTheEntryTakesTheOlderRowOfTheSameName) {
  // The middle row has an empty name, which the file format allows with a length of 0.
  testutil::WriteFile("Halvo/records.dat", RecordFile(4, {{"Ann", 300}, {"", 200}, {"Bob", 100}}));
  CHCredits screen;
  Open(screen, "credits.int");
  EXPECT_EQ(g_LevelsReached, 4);
  screen.AddRecord("Cy", 200);
  // The new 200 goes below the older 200 at index 1, so it lands at index 2.
  EXPECT_EQ(screen.Records()[2].name, "Cy");
  EXPECT_EQ(screen.GetEditRow(), 2);
  Type(screen, {27});  // escape keeps the (empty) name like enter
  // The same name and score as the older row select that row for editing instead of a new one.
  screen.AddRecord("", 200);
  EXPECT_EQ(screen.GetEditRow(), 1);  // the older empty-named row of that score
}

TEST_F(RecordTableTest, AFileOfMoreThanTenRowsShowsAndSavesTheFirstTen) {
  std::vector<std::pair<std::string, int32_t>> rows;
  for (int i = 0; i < 12; ++i) rows.push_back({"P" + std::string(1, static_cast<char>('a' + i)), 1000 - i});
  testutil::WriteFile("Halvo/records.dat", RecordFile(3, rows));
  CHCredits screen;
  Open(screen, "credits.int");
  // All 12 rows are kept in memory; LastRecord gives the twelfth, 1000 minus 11, which is 989.
  EXPECT_EQ(screen.Records().size(), 12u);
  EXPECT_EQ(Text(screen, "save10"), "10. Pj\n");
  EXPECT_EQ(screen.LastRecord(), 989);
  // A score of 5 does not enter, yet AddRecord still cuts the table to its first ten rows.
  screen.AddRecord("", 5);  // too low: not kept, and the table is cut to ten
  EXPECT_EQ(screen.Records().size(), 10u);
  EXPECT_EQ(screen.GetEditRow(), -1);
  ASSERT_TRUE(screen.SaveRecords());
  int32_t levels = 0;
  EXPECT_EQ(ReadBack(&levels).size(), 10u);
}

// The descrambled bytes of a record file, changed by `edit`, scrambled again.
std::string EditedRecordFile(const std::string& file, const std::function<void(std::vector<uint8_t>&)>& edit) {
  std::vector<uint8_t> b(file.begin(), file.end());
  CHArchive::Descramble(b);
  edit(b);
  CHArchive::Scramble(b);
  return std::string(b.begin(), b.end());
}

TEST_F(RecordTableTest, DamagedFilesKeepTheRowsBeforeTheDamageAndNeverReadPastTheData) {
  using Rows = std::vector<std::pair<std::string, int32_t>>;
  const std::string whole = RecordFile(3, {{"Ann", 300}, {"Bob", 100}});
  // Byte offsets in the plain file: levels 0..3, "Ann" row 4..14, "Bob" row 15..25.
  auto setByte = [](size_t at, uint8_t v) { return [=](std::vector<uint8_t>& b) { b[at] = v; }; };
  const struct {
    const char* what;
    std::string file;
    bool defaults;  // the header is unreadable: the default table
    Rows rows;      // else the rows kept
  } cases[] = {
      {"empty file", std::string(), true, {}},
      {"levels cut short", whole.substr(0, 3), true, {}},
      {"last score cut short", whole.substr(0, whole.size() - 2), false, {{"Ann", 300}}},
      {"second length cut short", whole.substr(0, 17), false, {{"Ann", 300}}},
      {"first name length past the end", EditedRecordFile(whole, setByte(7, 0x7F)), false, {}},
      {"second name length past the end", EditedRecordFile(whole, setByte(16, 0x40)), false, {{"Ann", 300}}},
      {"no rows at all", RecordFile(3, {}), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::WriteFile("Halvo/records.dat", c.file);
    g_LevelsReached = 2;
    const size_t lines = m_Log.Lines().size();
    CHCredits screen;
    Open(screen, "credits.int");
    if (c.defaults) {
      ASSERT_EQ(screen.Records().size(), 10u);
      EXPECT_EQ(screen.Records()[0].score, 50000);
      EXPECT_EQ(screen.Records()[0].name, "Pilot");
    } else {
      Rows rows;
      for (const CHRecordEntry& r : screen.Records()) rows.push_back({r.name, r.score});
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(g_LevelsReached, 3);  // the file's levels reached
    }
    // Every damage is reported; a whole file without rows is not damaged.
    const bool logged = m_Log.Lines().size() > lines && m_Log.Lines().back().find("records.dat") != std::string::npos;
    EXPECT_EQ(logged, std::string(c.what) != "no rows at all");
    // Loading leaves the file for the next real save to replace.
    EXPECT_EQ(testutil::ReadFile("Halvo/records.dat"), c.file);
  }
  // An empty table lets any score in.
  testutil::WriteFile("Halvo/records.dat", RecordFile(2, {}));
  CHCredits empty;
  Open(empty, "credits.int");
  EXPECT_TRUE(empty.Records().empty());
  // With no rows the bound is the lowest int32, so any score enters.
  EXPECT_EQ(empty.LastRecord(), INT32_MIN);
}

TEST_F(RecordTableTest, ANewRecordAfterADamagedFileSavesTheRowsThatWereRead) {
  const std::string whole = RecordFile(5, {{"Ann", 300}, {"Bob", 100}});
  // One missing byte cuts Bob's score, so only Ann's row is read, with levels 5.
  testutil::WriteFile("Halvo/records.dat", whole.substr(0, whole.size() - 1));
  CHCredits screen;
  Open(screen, "credits.int");
  screen.AddRecord("", 200);
  // Cy is typed and saved with enter; the file keeps Ann and Cy but not the damaged Bob row.
  Type(screen, {'C', 'y', 13});
  int32_t levels = 0;
  const auto rows = ReadBack(&levels);
  EXPECT_EQ(levels, 5);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Ann");
  EXPECT_EQ(rows[0].score, 300);
  EXPECT_EQ(rows[1].name, "Cy");
  EXPECT_EQ(rows[1].score, 200);
}

}  // namespace
