/*
 * Creates and owns every interface screen, runs the intro of splash pictures, and switches screens
 * behind the fade screen. Each update starts a pending level, decides whether the player acted,
 * updates the screens of the current mode, then reads the mailboxes "game_interface", "keyboard",
 * "change_game_mode", "change_interface" and "return_interface" in that order. A screen change
 * takes two steps. A request starts the fade toward covered and stores its target in
 * m_PendingScreenName. The fade's "fade_in" then shows the target and starts the fade back to
 * clear. Request flags (m_StartRequested, m_EndRequested, m_FinalRequested, m_ExitRequested) carry
 * a request across frames until its fade ends, and m_SavedSoundVolume keeps the player's volume
 * while sound effects are muted.
 */
#include "game/shell/HGameInterface.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HFile.h"
#include "Halvo/interface/HLensFlare.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "game/shell/HFactories.h"
#include "game/shell/HFade.h"
#include "game/shell/HGameState.h"
#include "game/shell/HScreenLayout.h"
#include "game/shell/HSplash.h"
#include "platform/HLog.h"

namespace {

constexpr const char* kSource = "HGameInterface";

// Seconds a picture of the intro stays at least (a player action before this
// skips it) and at most.
constexpr float kSkipWindow = 1.0f;
constexpr float kPictureTime = 4.0f;
// Seconds after a finished text until the prompt blinks.
constexpr float kPromptDelay = 10.0f;

// The id indexes m_Screens. The name is the key into g_ScreenFactories, and the layout is what a
// plain CHLayoutScreen loads when no factory gives the screen.
struct ScreenEntry {
  CHGameInterface::ScreenId id;
  const char* name;
  const char* layout;
};

// The screens in the order they are created.
const ScreenEntry kCreationOrder[] = {
    {CHGameInterface::kMainMenu, "main_menu", "main.int"},
    {CHGameInterface::kCredits, "credits", "credits.int"},
    {CHGameInterface::kOptions, "options", "options.int"},
    {CHGameInterface::kLoadGame, "load_game", "load.int"},
    {CHGameInterface::kAuthors, "authors", "authors.int"},
    {CHGameInterface::kResults, "results", "results.int"},
    {CHGameInterface::kLoading, "loading", "loading.int"},
    {CHGameInterface::kDifficulty, "select_level", "select.int"},
    {CHGameInterface::kSure, "sure", "sure.int"},
    {CHGameInterface::kHud, "hud", "game.int"},
    {CHGameInterface::kFade, "fade", "fade.int"},
    {CHGameInterface::kSplash, "splash", "splash.int"},
};

// The ten screens a screen switch hides, in this order.
const CHGameInterface::ScreenId kSwitchable[] = {
    CHGameInterface::kMainMenu, CHGameInterface::kCredits, CHGameInterface::kOptions,
    CHGameInterface::kLoadGame, CHGameInterface::kAuthors, CHGameInterface::kDifficulty,
    CHGameInterface::kSure,     CHGameInterface::kHud,     CHGameInterface::kLoading,
    CHGameInterface::kResults};

// The menu screens updated while no game is on, in this order.
const CHGameInterface::ScreenId kMenuUpdateOrder[] = {
    CHGameInterface::kMainMenu, CHGameInterface::kCredits,    CHGameInterface::kOptions,
    CHGameInterface::kLoadGame, CHGameInterface::kAuthors,    CHGameInterface::kResults,
    CHGameInterface::kDifficulty, CHGameInterface::kSure,     CHGameInterface::kLoading};

// LevelTrack picks from these, one track for each pair of levels.
const char* const kLevelTracks[5] = {"first_flight.mp3", "battle_of_samurai.mp3", "Breakfast_on_the_lunar_glade.mp3",
                                     "it_is_difficult_to_think_in_space_suit.mp3", "Revolt_on_the_spaceship.mp3"};

// The string table's text of a key; empty for a missing key (not added).
std::string TableText(const std::string& key) {
  auto it = g_StringTable.find(key);
  return it == g_StringTable.end() ? std::string() : it->second;
}

// Does nothing without a command manager, so the manager runs without one. The frame count passes
// straight through.
void Post(const char* target, const char* command, const char* argument, int frames) {
  if (g_CommandManager) g_CommandManager->Post(target, command, argument, frames);
}

// A null mailbox is treated by every caller as one with no commands.
const CHCommandList* Mailbox(const char* name) {
  return g_CommandManager ? g_CommandManager->GetMailbox(name) : nullptr;
}

void ApplySoundVolume() {
  if (g_Audio) g_Audio->ApplySoundVolume();
}

}  // namespace

// Played in a loop on g_Music2 each time the main menu is shown.
const char* const CHGameInterface::kMenuTrack = "day_when_kestravon_sleeps.mp3";

CHGameInterface::CHGameInterface() : CHObject("gameinterface") { ResetMissingElementLog(); }

// Deletes every slot, including the lens flare. An empty slot is a null pointer, and deleting it
// does nothing.
CHGameInterface::~CHGameInterface() {
  for (CHScreen*& screen : m_Screens) {
    delete screen;
    screen = nullptr;
  }
}

// Example: level 13 gives (13 % 10) / 2 = 1, the second track, and level 19 gives 4, the last.
// Levels 3 and 13 share a track. An index outside 0..19 gives an empty name, and
// ReadChangeInterface then leaves the music as it is.
std::string CHGameInterface::LevelTrack(int levelIndex) {
  if (levelIndex < 0 || levelIndex > 19) return std::string();
  return kLevelTracks[(levelIndex % 10) / 2];
}

CHScreen* CHGameInterface::CreateScreen(const std::string& name, const std::string& layout) {
  auto it = g_ScreenFactories.find(name);
  CHScreen* screen = nullptr;
  // A registered factory that is empty or returns null falls through to the plain layout screen
  // below.
  if (it != g_ScreenFactories.end() && it->second) screen = it->second();
  // The fade and splash screens carry the manager's own machinery: another
  // class in their place cannot be driven.
  if (name == "fade" && !dynamic_cast<CHFade*>(screen)) {
    // The factory's object is of the wrong class. The manager owns it, so it deletes it before
    // putting its own class in its place.
    delete screen;
    screen = new CHFade();
  } else if (name == "splash" && !dynamic_cast<CHSplash*>(screen)) {
    delete screen;
    screen = new CHSplash();
  } else if (!screen) {
    screen = new CHLayoutScreen(name, layout);
  }
  return screen;
}

// Any screen already in a slot is deleted before its replacement is made, so a second Init leaves
// nothing behind. A screen whose Init failed is reported but kept.
HRESULT CHGameInterface::Init() {
  HRESULT first = S_OK;
  HRESULT splashResult = S_OK;
  for (const ScreenEntry& entry : kCreationOrder) {
    delete m_Screens[entry.id];
    m_Screens[entry.id] = CreateScreen(entry.name, entry.layout);
    CHScreen* screen = m_Screens[entry.id];
    HRESULT hr = screen->Init();
    if (FAILED(hr)) {
      HREPORT(kSource, hr);
      // Only the first failure is kept for the return value.
      if (SUCCEEDED(first)) first = hr;
    }
    if (entry.id == kMainMenu) {
      screen->SetVisible(true);
      m_CurrentScreen = screen;
    } else if (entry.id == kFade) {
      screen->SetVisible(true);
      // CHFade::Init leaves the fade fully covered, so this reveals the first intro picture. The
      // "fade_out" at its end starts the picture's timer in OnFadeOut.
      Fade()->StartFadeOut();
    } else if (entry.id == kSplash) {
      screen->SetVisible(true);
      splashResult = hr;
    }
  }
  // Without the setting the lens-flare slot stays null, and UpdateScreens skips it.
  if (g_Settings.Lens) {
    delete m_Screens[kLensFlare];
    m_Screens[kLensFlare] = new CHLensFlare();
    m_Screens[kLensFlare]->Init();
  }
  PrepareIntro();
  // m_GameOn and m_GameEnded are still 0 here, so this shows the main menu without consulting the
  // record table.
  ApplyGameMode(false);
  // The first screen failure wins. Without one, the splash screen's own result is returned.
  return FAILED(first) ? first : splashResult;
}

// The static_cast relies on CreateScreen, which puts a CHFade in this slot whatever the factory
// made.
CHFade* CHGameInterface::Fade() const { return static_cast<CHFade*>(m_Screens[kFade]); }

CHSplash* CHGameInterface::Splash() const { return static_cast<CHSplash*>(m_Screens[kSplash]); }

// Only the ten switchable screens have names here. "fade", "splash" or an unknown name give null,
// and ShowScreen then hides everything and shows nothing.
CHScreen* CHGameInterface::ScreenByName(const std::string& name) const {
  static const struct {
    const char* name;
    ScreenId id;
  } kNames[] = {{"main_menu", kMainMenu}, {"credits", kCredits},         {"options", kOptions}, {"load_game", kLoadGame},
                {"authors", kAuthors},    {"results", kResults},         {"loading", kLoading}, {"select_level", kDifficulty},
                {"sure", kSure},          {"hud", kHud}};
  for (const auto& entry : kNames)
    if (name == entry.name) return m_Screens[entry.id];
  return nullptr;
}

void CHGameInterface::PrepareIntro() {
  m_IntroState = kIntroLogo;
  // The negative timer keeps the picture from timing out while the fade still clears it.
  // PlayerActed reports nothing during a fade, so the skip window cannot fire either. OnFadeOut
  // sets the timer to 0.
  m_IntroTimer = -100.0f;
  // The logo counts only as a loose file on disk, never as an archive entry.
  CHFileFind logo("halvo\\textures\\logo.jpg");
  // Without the logo file the intro begins at the publisher picture.
  if (SUCCEEDED(logo.First())) {
    SetSplashPicture("logo.jpg");
  } else {
    m_IntroState = kIntroPublisher;
    SetSplashPicture("publisher.tga");
  }
}

// ---------------------------------------------------------------------------
// Sound volume

void CHGameInterface::MuteSounds() {
  // A second mute, as in CHGame::Init, would otherwise overwrite the saved volume with the 0 the
  // first mute wrote.
  if (!m_Muted && g_Settings.SoundVolume != 0.0f) m_SavedSoundVolume = g_Settings.SoundVolume;
  m_Muted = true;
  g_Settings.SoundVolume = 0.0f;
  ApplySoundVolume();
}

// Applies the saved volume whether or not sounds were muted.
void CHGameInterface::RestoreSounds() {
  m_Muted = false;
  g_Settings.SoundVolume = m_SavedSoundVolume;
  ApplySoundVolume();
}

void CHGameInterface::RecordSoundVolume() {
  // While muted the settings hold 0, which must not replace the saved volume.
  if (!m_Muted) m_SavedSoundVolume = g_Settings.SoundVolume;
}

void CHGameInterface::SetElementSoundVolume(CHScreen* screen, const char* element, const char* sound, float volume) {
  CHWindow* window = CheckedElement(screen, element);
  if (!window) return;
  // A missing element or sound leaves everything unchanged.
  if (CHSoundBuffer* buffer = window->FindSound(sound)) buffer->SetVolume(volume);
}

// ---------------------------------------------------------------------------
// Screens

void CHGameInterface::HideAllScreens() {
  // The fade, splash and lens-flare screens are never hidden here.
  for (ScreenId id : kSwitchable)
    if (m_Screens[id]) m_Screens[id]->SetVisible(false);
}

// Gives the cursor of a screen as "x,y", or "0,0" for no screen. ShowScreen uses it to keep the
// cursor where it was on the previous screen.
std::string CHGameInterface::MousePosition(const CHScreen* screen) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", screen ? screen->m_MouseX : 0, screen ? screen->m_MouseY : 0);
  return text;
}

void CHGameInterface::ShowScreen(const std::string& name, const std::string& position) {
  // The options screen learns first whether a game is on, since it may be the one shown.
  if (g_ScreenHooks.setOptionsInGame && m_Screens[kOptions])
    g_ScreenHooks.setOptionsInGame(m_Screens[kOptions], m_GameOn != 0);

  CHScreen* selected = ScreenByName(name);
  if (name == "main_menu") {
    if (g_Music2) g_Music2->Play(kMenuTrack, true);
    // Only the main menu, credits, sure and hud screens update m_CurrentScreenName, the target of
    // "return_interface". Returning from options or the level selection therefore goes back to the
    // screen before them.
    m_CurrentScreenName = name;
    RestoreSounds();
  } else if (name == "credits" || name == "sure") {
    m_CurrentScreenName = name;
    RecordSoundVolume();
  } else if (name == "options" || name == "load_game" || name == "authors" || name == "select_level") {
    RecordSoundVolume();
  } else if (name == "hud") {
    m_CurrentScreenName = name;
    RestoreSounds();
  } else if (name == "results") {
    // The results end the game's state, and every sound except the menu button's is silenced,
    // played at the saved volume.
    m_Playing = 0;
    m_GameOn = 0;
    m_InGame = 0;
    MuteSounds();
    // The button back to the menu still sounds while everything else is silent.
    SetElementSoundVolume(m_Screens[kResults], "menu", "click", m_SavedSoundVolume);
    SetElementSoundVolume(m_Screens[kResults], "menu", "over", m_SavedSoundVolume);
  } else if (name == "loading") {
    MuteSounds();
    SetElementSoundVolume(m_Screens[kLoading], "continue", "click", m_SavedSoundVolume);
    SetElementSoundVolume(m_Screens[kLoading], "exit", "over", m_SavedSoundVolume);
    // The level starts only after this screen has fully cleared: OnFadeOut sets the flag again
    // once the current screen is the loading screen.
    m_LevelStartPending = 0;
    FillLoadingScreen();
    g_ControlEnabled = 0;
    m_Playing = 0;
    m_GameOn = 0;
    m_InGame = 0;
  } else if (!name.empty()) {
    // An empty name hides everything without a log entry.
    HLog("no screen named \"%s\": every screen hidden\n", name.c_str());
  }

  HideAllScreens();
  // For an unknown name m_CurrentScreen keeps the previous screen even though it is now hidden.
  if (!selected) return;
  m_CurrentScreen = selected;
  selected->SetVisible(true);
  std::vector<std::string> parts;
  SplitString(position, parts);
  // A missing first or second part gives 0 for that coordinate.
  const int x = parts.size() > 0 ? std::atoi(parts[0].c_str()) : 0;
  const int y = parts.size() > 1 ? std::atoi(parts[1].c_str()) : 0;
  SetCursorPosition(selected, x, y);
  Post("space_camera", "first_frame", "", 1);
}

void CHGameInterface::ApplyGameMode(bool inGame) {
  m_InGame = inGame ? 1 : 0;
  HideAllScreens();
  if (inGame) {
    g_GamePaused = 0;
    g_ControlEnabled = 1;
    // Showing the HUD sets m_CurrentScreenName to "hud" and restores sound effects.
    ShowScreen("hud", "0,0");
  } else if (m_GameOn) {
    // A game that is on but paused shows the pause screen at the HUD's cursor.
    ShowScreen("sure", MousePosition(m_Screens[kHud]));
    g_GamePaused = 1;
    g_ControlEnabled = 0;
  } else {
    g_GamePaused = 0;
    const std::string position = MousePosition(m_Screens[kSure]);
    CHScreen* hud = m_Screens[kHud];
    CHScreen* credits = m_Screens[kCredits];
    // Only the end of a game brings a score to the record table: at the
    // start of the program there is none, and an empty table (or one of
    // negative scores) must not open for it.
    const bool ended = m_GameEnded != 0;
    // The end-of-game mark is used up here, so it takes effect once.
    m_GameEnded = 0;
    const int score = g_ScreenHooks.hudScore ? g_ScreenHooks.hudScore(hud) : 0;
    // Example: a last row of 500 and a HUD score of 650 open the credits with a new record of 650
    // under an empty name. A score of 400, or a missing hook, gives the main menu.
    const bool entersTable = ended && g_ScreenHooks.lastRecord && g_ScreenHooks.addRecord &&
                             score > g_ScreenHooks.lastRecord(credits);
    if (entersTable) {
      ShowScreen("credits", position);
      g_ScreenHooks.addRecord(credits, "", score);
      // Clearing the HUD score keeps a later return to the menu from entering the same score
      // again.
      if (g_ScreenHooks.resetHudScore) g_ScreenHooks.resetHudScore(hud);
    } else {
      ShowScreen("main_menu", position);
    }
  }
}

void CHGameInterface::StartCovering() {
  CHFade* fade = Fade();
  // OnFadeOut hides the fade, and CHFade::Update does nothing while hidden, so it must be shown
  // again before each cover.
  fade->SetVisible(true);
  fade->StartFadeIn();
}

void CHGameInterface::DisableCurrentInput() {
  // Clicks on the screen that is being covered cannot issue a second request.
  if (m_CurrentScreen) m_CurrentScreen->SetInputDisabled(true);
}

void CHGameInterface::SetSplashPicture(const std::string& file) {
  SetElementPicture(CheckedElement(Splash(), "splash"), file);
}

void CHGameInterface::ShowSplashTexts() {
  for (const char* name : {"text", "title", "title2", "title3"}) SetElementVisible(Splash(), name, true);
}

void CHGameInterface::FillLoadingScreen() {
  CHScreen* loading = m_Screens[kLoading];
  const int level = g_LevelIndex + 1;
  char name[32];
  // Example: g_LevelIndex 0 gives the picture "level1.tga" and the name key "lvl1".
  std::snprintf(name, sizeof name, "level%d.tga", level);
  SetElementPicture(CheckedElement(loading, "menu"), name);
  std::snprintf(name, sizeof name, "lvl%d", level);
  if (auto* text = dynamic_cast<CHTextBox*>(CheckedElement(loading, "name"))) text->SetText(TableText(name));

  // Sets the loading state: every help element is hidden and the loading marks are shown. The
  // "game_loaded" command later swaps them for the prompt.
  SetElementVisible(loading, "table2", false);
  static const struct {
    int group;
    int count;
  } kHelp[] = {{1, 5}, {2, 6}, {3, 4}, {4, 3}, {5, 3}, {6, 3}};
  for (const auto& help : kHelp)
    for (int i = 1; i <= help.count; ++i) {
      std::snprintf(name, sizeof name, "help%d_%d", help.group, i);
      SetElementVisible(loading, name, false);
    }
  SetElementVisible(loading, "loading", true);
  SetElementVisible(loading, "lb1", false);
  SetElementVisible(loading, "lb2", false);
  SetElementVisible(loading, "lb00", true);
  SetElementVisible(loading, "lb01", true);
}

// ---------------------------------------------------------------------------
// The frame

HRESULT CHGameInterface::Update(float dt) {
  // Nothing to manage before the screens exist.
  if (!m_Screens[kFade] || !m_Screens[kSplash]) return S_OK;
  // A level start flagged in an earlier update is carried out before anything else reads this
  // frame's commands.
  StartPendingLevel();
  // Computed before the screens update, from the same mailboxes they read.
  const bool acted = PlayerActed();
  UpdateScreens(dt, acted);
  ReadInterfaceCommands();
  ReadKeyboard();
  ReadGameMode();
  ReadChangeInterface();
  ReadReturnInterface();
  return S_OK;
}

void CHGameInterface::StartPendingLevel() {
  if (!m_LevelStartPending) return;
  // The HUD is initialised again for each level. CHGame builds the level on "in_game2" with
  // argument "1".
  if (m_Screens[kHud]) m_Screens[kHud]->Init();
  Post("change_game_mode", "in_game", "1", 0);
  Post("change_game_mode", "in_game2", "1", 0);
  m_LevelStartPending = 0;
  m_PendingScreenName.clear();
  g_ControlEnabled = 0;
}

bool CHGameInterface::PlayerActed() const {
  // During a fade nothing counts, so input given while covered skips no picture.
  if (Fade()->IsFading()) return false;
  const CHCommandList* interface = Mailbox("interface");
  if (interface && !interface->empty()) return true;
  const CHCommandList* keyboard = Mailbox("keyboard");
  if (keyboard && !keyboard->empty()) return true;
  if (const CHCommandList* mouse = Mailbox("mouse"))
    for (const CHCommand& command : *mouse)
      if (command.command == "up") return true;
  return false;
}

void CHGameInterface::UpdateScreens(float dt, bool acted) {
  if (m_IntroState == kIntroDone) {
    if (m_Screens[kLensFlare]) m_Screens[kLensFlare]->Update(dt);
    // During a game only the HUD runs, or the pause and options screens while paused. Otherwise
    // every menu screen runs in kMenuUpdateOrder.
    if (m_GameOn) {
      if (m_InGame) {
        m_Screens[kHud]->Update(dt);
      } else {
        m_Screens[kSure]->Update(dt);
        m_Screens[kOptions]->Update(dt);
      }
    } else {
      for (ScreenId id : kMenuUpdateOrder) m_Screens[id]->Update(dt);
    }
  } else {
    UpdateIntro(dt, acted);
  }
  // The fade updates last in every mode, so a fade it ends is posted after the screens' own
  // commands.
  Fade()->Update(dt);
}

void CHGameInterface::UpdateIntro(float dt, bool acted) {
  CHSplash* splash = Splash();
  splash->Update(dt);
  m_IntroTimer += dt;
  switch (m_IntroState) {
    case kIntroLogo:
    case kIntroPublisher:
    case kIntroDeveloper:
    case kIntroLeaving: {
      // Example: after the fade clears, the timer counts from 0. An action at 0.5 s skips the
      // picture, one at 2 s does not, and past 4 s the picture moves on without one.
      const bool advance = (m_IntroTimer <= kSkipWindow && acted) || m_IntroTimer > kPictureTime;
      // The leaving state only waits: its "fade_in" finishes the intro in OnIntroFadeIn.
      if (!advance || m_IntroState == kIntroLeaving) break;
      // From the logo the intro goes to the publisher picture; from any other picture it goes to
      // the story.
      m_IntroState = m_IntroState == kIntroLogo ? kIntroPublisher : kIntroStory;
      StartCovering();
      m_IntroTimer = -100.0f;
      break;
    }
    case kIntroStory:
    case kIntroFinal: {
      // The prompt waits for the end of the text, not for the picture.
      if (!splash->IsTyping() && m_IntroTimer < 0.0f) m_IntroTimer = 0.0f;
      if (m_IntroTimer > kPromptDelay) splash->m_Blinking = 1;
      if (!acted) break;
      // An action first cuts the typing short.
      if (CHTextBox* text = splash->Text()) text->m_Typing = 0;
      if (m_IntroState == kIntroStory) {
        m_IntroState = kIntroLeaving;
        StartCovering();
      } else {
        // Back to the menus: the level is torn down in this frame and the
        // menus come up in this update. No game end is left requested, so the
        // player's next screen switch is not turned into the main menu.
        m_IntroState = kIntroDone;
        DisableCurrentInput();
        g_ControlEnabled = 0;
        m_Playing = 0;
        m_GameEnded = 1;
        if (g_ScreenHooks.findSaves) g_ScreenHooks.findSaves(m_Screens[kLoadGame]);
        // These are the same two commands a finished "end_game" fade posts.
        Post("change_game_mode", "game_on", "0", 0);
        Post("change_game_mode", "in_game", "0", 0);
      }
      break;
    }
    default:
      break;
  }
}

void CHGameInterface::ReadInterfaceCommands() {
  const CHCommandList* mailbox = Mailbox("game_interface");
  if (!mailbox) return;
  for (const CHCommand& command : *mailbox) {
    if (command.command == "start_load_game") {
      // The flag is read by StartPendingLevel in the next update.
      m_LevelStartPending = 1;
    } else if (command.command == "fade_in") {
      OnFadeIn();
    } else if (command.command == "fade_out") {
      OnFadeOut();
    }
  }
}

void CHGameInterface::OnFadeIn() {
  // During the intro a full cover swaps pictures instead of screens.
  if (m_IntroState >= kIntroLogo && m_IntroState <= kIntroLeaving) {
    OnIntroFadeIn();
    return;
  }
  if (m_IntroState != kIntroDone) return;
  if (m_EndRequested) {
    m_EndRequested = 0;
    // The game is left while covered, and the fade starts back at once.
    Post("change_game_mode", "game_on", "0", 0);
    Post("change_game_mode", "in_game", "0", 0);
    Fade()->StartFadeOut();
  }
  if (m_StartRequested) {
    // m_StartRequested stays set until OnFadeOut, which hands control back only once the screen is
    // clear.
    m_GameOn = 1;
    HideAllScreens();
    if (m_InGame) {
      g_GamePaused = 0;
      g_ControlEnabled = 1;
      ShowScreen("hud", "0,0");
    } else {
      ShowScreen("sure", MousePosition(m_Screens[kHud]));
      g_GamePaused = 1;
      g_ControlEnabled = 0;
    }
  }
  // A final request comes before an exit, and both come before a plain screen switch.
  if (m_FinalRequested) {
    m_FinalRequested = 0;
    m_IntroState = kIntroFinal;
    CHSplash* splash = Splash();
    splash->SetVisible(true);
    SetSplashPicture("final.tga");
    ShowSplashTexts();
    if (CHTextBox* text = splash->Text()) text->m_Typing = 1;
    splash->SetTypedText(TableText("final"));
    // The prompt elements stay hidden until the final text has been typed.
    for (const char* name : {"press", "lb1", "lb2"}) SetElementVisible(splash, name, false);
    Fade()->StartFadeOut();
    g_ControlEnabled = 0;
    m_Playing = 0;
  } else if (m_ExitRequested) {
    // The settings are written on the way out: they must hold the player's
    // own volume, never the muted one.
    if (m_Muted) g_Settings.SoundVolume = m_SavedSoundVolume;
    Post("exit", "", "", 0);
  } else {
    Fade()->StartFadeOut();
    // The target was stored by ReadChangeInterface or ReadReturnInterface when the cover started.
    ShowScreen(m_PendingScreenName, m_PendingScreenArgument);
  }
}

void CHGameInterface::OnIntroFadeIn() {
  CHSplash* splash = Splash();
  switch (m_IntroState) {
    case kIntroPublisher:
      // Each picture is changed while the screen is fully covered, then revealed.
      SetSplashPicture("publisher.tga");
      Fade()->StartFadeOut();
      break;
    case kIntroDeveloper:
      SetSplashPicture("developer.tga");
      Fade()->StartFadeOut();
      break;
    case kIntroStory:
      SetSplashPicture("story.tga");
      ShowSplashTexts();
      splash->SetTypedText(TableText("story"));
      Fade()->StartFadeOut();
      // Music is resumed only when a track is loaded.
      if (g_Music2 && g_Music2->IsLoaded()) g_Music2->Resume();
      break;
    case kIntroLeaving:
      m_IntroState = kIntroDone;
      Fade()->StartFadeOut();
      // The sound effects muted since start-up come back as the intro ends.
      RestoreSounds();
      break;
    default:
      break;
  }
}

void CHGameInterface::OnFadeOut() {
  Fade()->SetVisible(false);
  // The three picture states start their skip window at 0. The text states hold the timer negative
  // until their text ends.
  if (m_IntroState == kIntroLogo || m_IntroState == kIntroPublisher || m_IntroState == kIntroDeveloper)
    m_IntroTimer = 0.0f;
  else if (m_IntroState == kIntroStory || m_IntroState == kIntroFinal)
    m_IntroTimer = -300.0f;
  if (m_StartRequested) {
    g_ControlEnabled = 1;
    m_StartRequested = 0;
    m_Playing = 1;
  }
  // Once the loading screen is fully clear, the next update starts the level.
  if (m_CurrentScreen && m_CurrentScreen == m_Screens[kLoading]) m_LevelStartPending = 1;
}

void CHGameInterface::ReadKeyboard() {
  const CHCommandList* keyboard = Mailbox("keyboard");
  if (!keyboard) return;
  for (const CHCommand& command : *keyboard) {
    // Only an Esc release during a game counts. Each one toggles between playing and paused.
    if (command.command != "esc" || command.argument != "0" || !m_GameOn) continue;
    if (m_InGame) {
      m_InGame = 0;
      // Game speed 0 stops the level while the pause screen shows.
      g_GameSpeed = 0.0f;
      HideAllScreens();
      ShowScreen("sure", MousePosition(m_Screens[kHud]));
      g_GamePaused = 1;
      g_ControlEnabled = 0;
    } else {
      m_InGame = 1;
      g_GameSpeed = 1.0f;
      ApplyGameMode(true);
    }
  }
}

void CHGameInterface::ReadGameMode() {
  const CHCommandList* mailbox = Mailbox("change_game_mode");
  if (!mailbox) return;
  // The screens are re-arranged once, after every command of the frame has been read.
  bool reapply = false;
  for (const CHCommand& command : *mailbox) {
    if (command.command == "game_on") {
      m_GameOn = command.argument == "1" ? 1 : 0;
      reapply = true;
    } else if (command.command == "in_game") {
      m_InGame = command.argument == "1" ? 1 : 0;
      Post("space_camera", "first_frame", "", 1);
      // Outside play, a change of "in_game" only records the mode.
      if (m_Playing) reapply = true;
    } else if (command.command == "start_game") {
      g_FrameDelta = 0.0f;
      // The start is carried out by OnFadeIn once the screen is covered.
      StartCovering();
      g_ControlEnabled = 0;
      m_StartRequested = 1;
    } else if (command.command == "end_game") {
      StartCovering();
      DisableCurrentInput();
      m_EndRequested = 1;
      m_GameEnded = 1;
      g_ControlEnabled = 0;
      m_Playing = 0;
      // The level selection looks for save files again, so a save written during the game can
      // appear.
      if (g_ScreenHooks.findSaves) g_ScreenHooks.findSaves(m_Screens[kLoadGame]);
    } else if (command.command == "exit_game") {
      StartCovering();
      DisableCurrentInput();
      m_ExitRequested = 1;
    } else if (command.command == "game_loaded") {
      // BuildLevel posts this once the level exists. The loading screen then swaps its progress
      // marks for the prompt and waits.
      g_FrameDelta = 0.0f;
      g_ControlEnabled = 0;
      m_StartRequested = 0;
      CHScreen* loading = m_Screens[kLoading];
      for (const char* name : {"press", "lb1", "lb2"}) SetElementVisible(loading, name, true);
      for (const char* name : {"lb00", "lb01", "loading"}) SetElementVisible(loading, name, false);
      if (g_ScreenHooks.setLoadingWaiting) g_ScreenHooks.setLoadingWaiting(loading);
    }
  }
  if (reapply) ApplyGameMode(m_InGame != 0);
}

void CHGameInterface::ReadChangeInterface() {
  const CHCommandList* mailbox = Mailbox("change_interface");
  if (!mailbox || mailbox->empty()) return;
  // Only the first request of the frame is taken.
  const CHCommand& request = mailbox->front();
  if (request.command == "final") {
    m_FinalRequested = 1;
    StartCovering();
    DisableCurrentInput();
    return;
  }
  m_PendingScreenName = request.command;
  m_PendingScreenArgument = request.argument;
  if (m_PendingScreenName == "loading") {
    const std::string track = LevelTrack(g_LevelIndex);
    // The level's music starts while the loading screen is still covered.
    if (!track.empty() && g_Music2) g_Music2->Play(track, true);
  }
  // The options screen opens over a running game at once, without a fade.
  if (m_GameOn && m_PendingScreenName == "options") {
    ShowScreen(m_PendingScreenName, m_PendingScreenArgument);
  } else {
    StartCovering();
    DisableCurrentInput();
  }
}

void CHGameInterface::ReadReturnInterface() {
  const CHCommandList* mailbox = Mailbox("return_interface");
  if (!mailbox || mailbox->empty()) return;
  m_PendingScreenName = m_CurrentScreenName;
  // The first command's argument becomes the cursor position of the screen returned to.
  m_PendingScreenArgument = mailbox->front().argument;
  // Returning to the pause screen during a game also happens without a fade.
  if (m_GameOn && m_PendingScreenName == "sure") {
    ShowScreen(m_PendingScreenName, m_PendingScreenArgument);
    return;
  }
  StartCovering();
  DisableCurrentInput();
  // The options screen may have changed the volume.
  if (m_CurrentScreen && m_CurrentScreen == m_Screens[kOptions]) RecordSoundVolume();
}
