// The sound-event player "soundcasher": plays the short positional sounds of
// the battle. Their makers add sound events (name, world position) to the
// command manager's sound-event list; each event is played once from a pool
// of reserved 3-D instances of its row.
#pragma once
#include <vector>

#include "Halvo/core/HObject.h"

class CHSoundBuffer;

class CHSoundCasher : public CHObject {
 public:
  static constexpr int kRows = 12;

  struct Row {
    const char* event;
    const char* file;
    int instances;
    float positionScale;
  };
  // The event table, in match order.
  static const Row kTable[kRows];

  CHSoundCasher();
  ~CHSoundCasher() override;

  // Reserves every row's instances (always succeeds).
  HRESULT Init() override;
  // Plays the events of the current list (always succeeds).
  HRESULT Update(float dt) override;

  const std::vector<CHSoundBuffer*>& Pool(int row) const { return m_Pools[row]; }

 private:
  std::vector<CHSoundBuffer*> m_Pools[kRows];
};
