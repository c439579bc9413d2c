/*
 * Init loads the records file into m_Records, sorts it highest first and fills the row boxes.
 * AddRecord inserts a score, keeps ten rows and opens name entry on its row. Update then reads
 * typed keys each frame, blinks a cursor and, on enter or escape, stores the name and saves the
 * file.
 */
#include "game/shell/HCredits.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/files/HFile.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

namespace {

// Little-endian: the bytes 10 27 00 00 (hex) give 10000.
int32_t ReadInt32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  int32_t out;
  std::memcpy(&out, &v, 4);
  return out;
}

// The letters a name may hold: ASCII letters (digits and codes from 128 up
// are refused).
bool IsNameLetter(int8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

HRESULT CHCredits::Init() {
  const HRESULT result = LoadLayout("credits.int");
  LoadRecords();
  return result;
}

void CHCredits::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  if (visible) ShowBackground();
}

std::vector<CHRecordEntry> CHCredits::DefaultRecords() {
  std::vector<CHRecordEntry> rows;
  const std::string name = StringText("player");
  // Ten rows named by the "player" text, scoring 50000 down to 5000.
  for (int i = 0; i < kRows; ++i) rows.push_back(CHRecordEntry{name, 50000 - 5000 * i});
  return rows;
}

CHCredits::FileState CHCredits::ParseRecords(const uint8_t* data, size_t size, int32_t* levelsReached,
                                             std::vector<CHRecordEntry>* rows) {
  rows->clear();
  // rows is cleared first, and levelsReached is written only once four bytes exist.
  if (!data || size < 4) return FileState::kUnreadable;
  *levelsReached = ReadInt32(data);
  size_t at = 4;
  while (at < size) {
    // Remainders are compared, so nothing overflows. Ten bytes leave six; a zero length then
    // leaves two, fewer than four, so the file is damaged with no rows.
    if (size - at < 4) return FileState::kDamaged;
    const uint32_t length = static_cast<uint32_t>(ReadInt32(data + at));
    at += 4;
    // A negative stored length becomes a large unsigned value and fails the limit.
    if (length > kMaxStoredName || size - at < static_cast<size_t>(length) + 4) return FileState::kDamaged;
    CHRecordEntry row;
    row.name.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
    row.score = ReadInt32(data + at);
    at += 4;
    rows->push_back(std::move(row));
  }
  return FileState::kWhole;
}

void CHCredits::SortRecords() {
  std::stable_sort(m_Records.begin(), m_Records.end(),
                   [](const CHRecordEntry& a, const CHRecordEntry& b) { return a.score > b.score; });
}

void CHCredits::LoadRecords() {
  CHFile file(kFile, true);
  bool loaded = SUCCEEDED(file.Load());
  if (!loaded) {
    // First start (or the file was removed): the default table goes to disk.
    m_Records = DefaultRecords();
    g_LevelsReached = 2;
    // If this save fails, loaded stays false and the default table below is used without a damage
    // log.
    if (SaveRecords()) loaded = SUCCEEDED(file.Load());
  }
  int32_t levels = g_LevelsReached;
  std::vector<CHRecordEntry> rows;
  const FileState state = loaded ? ParseRecords(file.Data(), file.Size(), &levels, &rows) : FileState::kUnreadable;
  if (state == FileState::kUnreadable) {
    if (loaded) HLog("%s is damaged: the default record table is shown\n", kFile);
    m_Records = DefaultRecords();
  } else {
    // The rows before any damage are the player's: they stay, and the next
    // save writes them back without the damaged rest.
    if (state == FileState::kDamaged)
      HLog("%s is damaged after %u rows: those rows are kept\n", kFile, static_cast<unsigned>(rows.size()));
    g_LevelsReached = levels;
    m_Records = std::move(rows);
  }
  // The parser keeps the file's order, so the rows are sorted here.
  SortRecords();
  ShowRecords();
}

bool CHCredits::SaveRecords() {
  CHFileWriter writer(kFile, true);
  writer.WriteInt(g_LevelsReached);
  const size_t count = std::min<size_t>(m_Records.size(), kRows);
  for (size_t i = 0; i < count; ++i) {
    writer.WriteString(m_Records[i].name);
    writer.WriteInt(m_Records[i].score);
  }
  if (FAILED(writer.Save())) {
    HLog("Can't write %s: the previous record table stays\n", kFile);
    return false;
  }
  return true;
}

// INT32_MIN means any score passes an empty table.
int32_t CHCredits::LastRecord() const { return m_Records.empty() ? INT32_MIN : m_Records.back().score; }

void CHCredits::ShowRecords() {
  const int count = static_cast<int>(std::min<size_t>(m_Records.size(), kRows));
  for (int r = 1; r <= count; ++r) {
    const CHRecordEntry& row = m_Records[static_cast<size_t>(r - 1)];
    // Row 1, "ACE" with 4200, shows "01. ACE" and "004200"; boxes past the count keep their text.
    SetElementText(FormatText("save%d", r), FormatText("%02d. %s", r, row.name.c_str()));
    SetElementText(FormatText("rec%d", r), FormatText("%06d", row.score));
  }
}

void CHCredits::AddRecord(const std::string& name, int32_t score) {
  m_Records.push_back(CHRecordEntry{name, score});
  SortRecords();
  // The stable sort puts the new row after equal scores. If it is cut, m_EditRow stays -1 unless
  // an identical row remains.
  if (m_Records.size() > static_cast<size_t>(kRows)) m_Records.resize(kRows);
  m_EditRow = -1;
  for (size_t i = 0; i < m_Records.size(); ++i)
    if (m_Records[i].name == name && m_Records[i].score == score) {
      m_EditRow = static_cast<int32_t>(i);
      m_EnteredName.clear();
      SetCursorState("hidden");
      break;
    }
  ShowRecords();
}

bool CHCredits::TakeTypedCharacters() {
  bool finished = false;
  if (!g_CommandManager) return false;
  const CHCommandList* box = g_CommandManager->GetMailbox("interface");
  if (!box) return false;
  for (const CHCommand& entry : *box) {
    if (entry.command != "key") continue;
    // Codes are decimal, e.g. "65" is A. Codes from 128 up turn negative and are refused. 8
    // erases; keys after enter or escape in the same frame still apply.
    const int8_t c = static_cast<int8_t>(std::atoi(entry.argument.c_str()));
    if (IsNameLetter(c) || c == ' ') {
      if (m_EnteredName.size() < kMaxNameLength) m_EnteredName += static_cast<char>(c);
    } else if (c == 8) {
      if (!m_EnteredName.empty()) m_EnteredName.pop_back();
    } else if (c == 13 || c == 27) {
      finished = true;
    }
  }
  return finished;
}

HRESULT CHCredits::Update(float dt) {
  if (!m_Visible) return S_OK;
  if (m_EditRow >= 0) {
    // The timer wraps past one second and shows "_" in its first half: with 0.3 second frames, the
    // cursor shows at 0.3, hides at 0.6 and 0.9, then wraps to 0.
    m_CursorTimer += dt;
    if (m_CursorTimer > 1.0f) m_CursorTimer = 0.0f;
    const bool finished = TakeTypedCharacters();
    const char* cursor = m_CursorTimer < 0.5f && !finished ? "_" : "";
    SetElementText(FormatText("save%d", m_EditRow + 1),
                   FormatText("%02d. %s%s", m_EditRow + 1, m_EnteredName.c_str(), cursor));
    if (finished) {
      // Enter and escape both keep the typed name, even an empty one.
      if (static_cast<size_t>(m_EditRow) < m_Records.size()) m_Records[static_cast<size_t>(m_EditRow)].name = m_EnteredName;
      m_EditRow = -1;
      SaveRecords();
      SetCursorState("normal");
    }
  }
  const HRESULT result = UpdateBase(dt);
  if (FAILED(result)) return result;
  // Window commands run only after a successful base update.
  WalkWindowCommands();
  return result;
}

void CHCredits::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command == "mouse_up" && element == "menu" && g_CommandManager)
    g_CommandManager->Post("change_interface", "main_menu", MousePosition(), 0);
}
