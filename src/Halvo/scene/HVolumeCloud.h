// A volume cloud: a layer of cloud made of many flat puffs, each a textured
// quad of the 4 × 4 puff atlas "cloud.tga" that always faces the camera. The
// sky box fills one per cloud entry of its sky file from a cloud file
// ("Halvo\\Clouds\\<name>"); every frame the quads are rebuilt in world space
// and coloured from the sun light and their distance to the camera.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HMath.h"
#include "Halvo/scene/HSceneObject.h"

// The sun colour, the sky's second colour × 0.8 (both 0..255 per channel) and
// 10 × the sun position, written by the sky box; zero until then.
extern D3DXVECTOR3 g_SunLight[3];

struct CloudPuff {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};  // already turned by the build angle
  int32_t column = 0;                      // atlas cell, 0..3
  int32_t row = 0;
  float roll = 0.0f;  // about the viewing direction, radians
  D3DXVECTOR3 anchorDirection{0.0f, 0.0f, 0.0f};
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
};

class CHVolumeCloud : public CHSceneObject {
 public:
  CHVolumeCloud();
  ~CHVolumeCloud() override = default;

  // Reads the cloud file: the puffs, turned about z by angle, and the bounds.
  // A file that cannot be read leaves the cloud empty.
  void BuildVolumeClouds(const std::string& fileName, float scale, float angle);
  void Update(float dt) override;
  // The camera-facing quads of every puff, in world space.
  void BuildGeometry();
  // The colour of one corner: sun light, faded by the distance to the camera.
  uint32_t PuffColour(const D3DXVECTOR3* corner) const;

  const std::vector<CloudPuff>& GetPuffs() const { return m_Puffs; }
  float GetScale() const { return m_Scale; }

 private:
  // What every corner's colour shares within one build: the eye, and the
  // red, green and blue of the sun light.
  struct CHPuffLight {
    D3DXVECTOR3 eye;
    uint32_t rgb;
  };
  static CHPuffLight PuffLight();
  static uint32_t PuffColour(const D3DXVECTOR3& corner, const CHPuffLight& light);

  std::vector<CloudPuff> m_Puffs;
  float m_Scale = 1.0f;
};
