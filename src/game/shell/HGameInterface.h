// The screen and game-mode manager, the object "gameinterface". It owns every
// interface screen and decides each frame which of them are updated (and so
// drawn and listening); it runs the intro, switches screens behind the fade
// screen, keeps the game mode (a game in progress or not, play or a menu),
// pauses and resumes a game, asks the game application to build and tear
// down levels, and chooses the music. Screens never switch themselves: they
// post "change_interface", "return_interface" and "change_game_mode".
#pragma once
#include <cstdint>
#include <string>

#include "Halvo/core/HObject.h"

class CHScreen;
class CHFade;
class CHSplash;

class CHGameInterface : public CHObject {
 public:
  // The screens, in the order of their fields.
  enum ScreenId {
    kResults,
    kMainMenu,
    kCredits,
    kOptions,
    kLoadGame,
    kAuthors,
    kDifficulty,
    kSure,
    kHud,
    kFade,
    kLensFlare,
    kSplash,
    kLoading,
    kScreenCount
  };

  // Intro states.
  enum IntroState {
    kIntroLogo = 1,
    kIntroPublisher = 2,
    kIntroDeveloper = 3,
    kIntroStory = 4,
    kIntroLeaving = 5,
    kIntroDone = 6,
    kIntroFinal = 7
  };

  CHGameInterface();
  ~CHGameInterface() override;
  CHGameInterface(const CHGameInterface&) = delete;
  CHGameInterface& operator=(const CHGameInterface&) = delete;

  // Creates and loads every screen, prepares the intro and shows the menu
  // beneath it. The first failing screen load is reported and returned; the
  // other screens are made all the same, so no screen is ever missing.
  HRESULT Init() override;
  // One frame of the manager; always 0.
  HRESULT Update(float dt) override;

  // The immediate switch to a named screen.
  void ShowScreen(const std::string& name, const std::string& position);
  // Play (the heads-up display), the pause screen, or the menus.
  void ApplyGameMode(bool inGame);
  // Hides the ten switchable screens.
  void HideAllScreens();

  // Sound effects. The saved volume is always the player's own setting:
  // muting keeps it, and nothing records the volume while it is muted.
  void SetSavedSoundVolume(float volume) { m_SavedSoundVolume = volume; }
  float SavedSoundVolume() const { return m_SavedSoundVolume; }
  // "soundvolume" := 0 for every loaded sound, remembering the player's volume.
  void MuteSounds();
  // "soundvolume" := the saved volume, for every loaded sound.
  void RestoreSounds();
  // Remembers "soundvolume" as the player's volume (not while muted).
  void RecordSoundVolume();
  bool SoundsMuted() const { return m_Muted; }

  // The level track for a level index: empty for an index outside 0..19.
  static std::string LevelTrack(int levelIndex);
  static const char* const kMenuTrack;

  CHScreen* Screen(ScreenId id) const { return m_Screens[id]; }
  // A switchable screen by the name ShowScreen knows; null for other names.
  CHScreen* ScreenByName(const std::string& name) const;
  CHFade* Fade() const;
  CHSplash* Splash() const;
  CHScreen* CurrentScreen() const { return m_CurrentScreen; }
  const std::string& CurrentScreenName() const { return m_CurrentScreenName; }
  const std::string& PendingScreenName() const { return m_PendingScreenName; }
  int IntroStateValue() const { return m_IntroState; }
  float IntroTimer() const { return m_IntroTimer; }
  bool GameOn() const { return m_GameOn != 0; }
  bool InGame() const { return m_InGame != 0; }
  bool Playing() const { return m_Playing != 0; }
  bool LevelStartPending() const { return m_LevelStartPending != 0; }

 private:
  // Creates one screen: its registered class, or the plain layout screen.
  CHScreen* CreateScreen(const std::string& name, const std::string& layout);
  // The first intro picture (the loose logo when present).
  void PrepareIntro();
  // Shows the fade screen and starts covering the display.
  void StartCovering();
  // Disables the input of the current screen, when there is one.
  void DisableCurrentInput();
  // The mouse position of a screen as "x,y".
  static std::string MousePosition(const CHScreen* screen);
  // The picture of the splash screen's element "splash".
  void SetSplashPicture(const std::string& file);
  // "text", "title", "title2", "title3" of the splash screen shown.
  void ShowSplashTexts();
  // The loading screen's picture, name and help of the coming level.
  void FillLoadingScreen();
  // Gives the named element's named sounds a volume.
  void SetElementSoundVolume(CHScreen* screen, const char* element, const char* sound, float volume);

  // The steps of Update.
  void StartPendingLevel();
  bool PlayerActed() const;
  void UpdateScreens(float dt, bool acted);
  void UpdateIntro(float dt, bool acted);
  void ReadInterfaceCommands();
  void OnFadeIn();
  void OnIntroFadeIn();
  void OnFadeOut();
  void ReadKeyboard();
  void ReadGameMode();
  void ReadChangeInterface();
  void ReadReturnInterface();

  CHScreen* m_Screens[kScreenCount] = {};
  std::string m_CurrentScreenName = "main_menu";
  uint8_t m_InGame = 0;
  uint8_t m_GameOn = 0;
  std::string m_PendingScreenName;
  std::string m_PendingScreenArgument;
  uint8_t m_EndRequested = 0;
  uint8_t m_ExitRequested = 0;
  uint8_t m_StartRequested = 0;
  uint8_t m_LevelStartPending = 0;
  int32_t m_IntroState = kIntroLogo;
  CHScreen* m_CurrentScreen = nullptr;
  float m_IntroTimer = -100.0f;
  uint8_t m_Playing = 0;
  uint8_t m_FinalRequested = 0;
  // A game has ended (given up, lost or won through the final picture) and
  // its score has not been compared with the record table yet.
  uint8_t m_GameEnded = 0;
  float m_SavedSoundVolume = 0.5f;
  bool m_Muted = false;
};
