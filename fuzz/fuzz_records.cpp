// The record table "records.dat" (the input is its content as the reader sees
// it; the file is stored scrambled as the game's writer stores it): read by
// the record screen, a new record entered and named as at the end of a game,
// saved, and read back, which must give the table that was saved.
#include <climits>
#include <cstdlib>

#include "fuzz/HFuzzShell.h"
#include "game/shell/HCredits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzShellSetUp();
  static CHCredits* credits = [] {
    auto* screen = new CHCredits();
    screen->Init();
    return screen;
  }();
  HFuzzWriteScrambled("Halvo/records.dat", data, size);
  credits->LoadRecords();
  credits->SetVisible(true);
  HFuzzFrame(credits);

  // A score just above the last row enters the table; the player types a name.
  const int32_t last = credits->LastRecord();
  credits->AddRecord("", last < INT32_MAX ? last + 1 : last);
  // A row beyond the tenth (a file of more rows) is cut off: nothing to name or save.
  const bool naming = credits->GetEditRow() >= 0;
  for (const char* key : {"70", "117", "122", "122", "8", "32", "13"})
    g_CommandManager->Post("interface", "key", key, 0);
  HFuzzFrame(credits);
  HFuzzFrame(credits);

  if (!naming) {
    credits->SetVisible(false);
    HFuzzClearCommands();
    return 0;
  }
  // What was saved reads back unchanged.
  const std::vector<CHRecordEntry> saved = credits->Records();
  const int32_t levels = g_LevelsReached;
  credits->LoadRecords();
  const std::vector<CHRecordEntry>& read = credits->Records();
  bool same = read.size() == saved.size() && g_LevelsReached == levels;
  for (size_t i = 0; same && i < read.size(); ++i) same = read[i].name == saved[i].name && read[i].score == saved[i].score;
  if (!same) std::abort();

  credits->SetVisible(false);
  HFuzzClearCommands();
  return 0;
}
