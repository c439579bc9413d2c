// The lens flare: a row of glow images laid along the line from the sun's
// place on the screen through the screen centre. An interface screen whose
// windows are the elements of the list "lensflare.int", drawn with
// "lensflare.fx". The sky box tells it every frame, through the mailbox
// "lensflare", whether the sun shows ("inactive" when it does not) and where
// ("position" with x,y in pixels). The first element flashes larger for a
// quarter of a second whenever the sun comes into view or leaves it.
#pragma once
#include <cstdint>
#include <vector>

#include "Halvo/interface/HLensFlareList.h"
#include "Halvo/interface/HScreen.h"

class CHLensFlare : public CHScreen {
 public:
  CHLensFlare();
  ~CHLensFlare() override;

  // Reads the list and makes one window per element.
  HRESULT Init() override;
  // Places the elements for this frame's sun, runs the flash and, while the
  // sun shows, updates the windows and adds the sun's glare. Always S_OK.
  HRESULT Update(float dt) override;

  const std::vector<LensFlareRecord>& Elements() const { return m_Elements; }
  float FlashScale() const { return m_FlashScale; }

 private:
  // Places every element for a sun at (x, y).
  void Place(int x, int y);

  std::vector<LensFlareRecord> m_Elements;
  uint8_t m_SunState = 0;
  float m_FlashScale = 1.0f;
  float m_FlashTimer = 0.25f;
  float m_FlashRate = 0.0f;
  // No glare is added before the first "position" has placed the sun.
  bool m_SunKnown = false;
  float m_SunX = 0.0f;
  float m_SunY = 0.0f;
};
