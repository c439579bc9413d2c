// The authors screen with its book of nine help pages (a picture and a title
// each), turned with "prev" and "next". Shown as "authors".
#pragma once
#include <cstdint>

#include "game/shell/HMenuScreen.h"

class CHAuthors : public CHMenuScreen {
 public:
  static constexpr int kPages = 9;

  CHAuthors() = default;

  // Layout "authors.int"; page 1.
  HRESULT Init() override;
  HRESULT Update(float dt) override { return UpdateMenu(dt); }
  // Shown at the page last viewed.
  void SetVisible(bool visible) override;

  // The title "help_<p>" and the picture "help<p>.png" of the current page.
  void ShowHelpPage();
  int32_t GetPage() const { return m_Page; }

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;

 private:
  int32_t m_Page = 1;
};
