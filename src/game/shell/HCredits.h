// The record table of the ten best scores with the players' names, kept in
// "Halvo\\records.dat" with the number of levels reached, and the screen
// that shows it and takes the player's name for a new record. Shown as
// "credits".
//
// records.dat (scrambled by the file layer): int32 levels reached, then for
// each row, highest score first, a u32 name length, the name bytes and an
// int32 score, up to the end of the data. At most ten rows are written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/shell/HMenuScreen.h"

struct CHRecordEntry {
  std::string name;
  int32_t score = 0;
};

class CHCredits : public CHMenuScreen {
 public:
  static constexpr int kRows = 10;
  static constexpr size_t kMaxNameLength = 16;
  // Longest name a file row may hold; longer ones mark the file as damaged.
  static constexpr uint32_t kMaxStoredName = 256;
  static constexpr const char* kFile = "Halvo\\records.dat";

  CHCredits() = default;

  // Layout "credits.int", then the table from the file.
  HRESULT Init() override;
  // Name entry while a row is being named, then the base update and clicks.
  HRESULT Update(float dt) override;
  void SetVisible(bool visible) override;

  // The lowest score of the table; the lowest possible score when it is empty.
  int32_t LastRecord() const;
  // Enters a row, keeps the ten best and starts the name entry for it.
  void AddRecord(const std::string& name, int32_t score);
  // Writes the levels reached and the first ten rows; false (logged) when
  // the file could not be written, which leaves the old file as it was.
  bool SaveRecords();
  // Reads the table; a missing file is replaced by the default table on
  // disk. A damaged file keeps its levels reached and the rows before the
  // damage; only one too short for its levels reached gives the default
  // table in memory. Both are logged; the file itself is left for the next
  // save to replace.
  void LoadRecords();
  // Fills the text boxes of the first ten rows.
  void ShowRecords();

  // How much of a record file could be read.
  enum class FileState {
    kWhole,       // every byte belongs to a row
    kDamaged,     // the levels reached and the rows before the damage were read
    kUnreadable,  // too short for the levels reached: nothing was read
  };
  // Parses the file contents (descrambled) without reading past `size`:
  // the levels reached (left as it was when unreadable) and every whole row
  // up to the end of the data or to the first damaged one.
  static FileState ParseRecords(const uint8_t* data, size_t size, int32_t* levelsReached,
                                std::vector<CHRecordEntry>* rows);
  // The default table.
  static std::vector<CHRecordEntry> DefaultRecords();

  const std::vector<CHRecordEntry>& Records() const { return m_Records; }
  int32_t GetEditRow() const { return m_EditRow; }
  const std::string& GetEnteredName() const { return m_EnteredName; }

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;

 private:
  // Stable sort by score, highest first.
  void SortRecords();
  // Typed characters of this frame; true when enter or escape ended the entry.
  bool TakeTypedCharacters();

  std::vector<CHRecordEntry> m_Records;
  int32_t m_EditRow = -1;
  std::string m_EnteredName;
  float m_CursorTimer = 0.0f;
};
