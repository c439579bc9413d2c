// The sky of a level: a large sky model centred on the camera, a sun that
// lights the scene and tells the lens flare where it shows, and four lists of
// further objects read from the level's sky file "Halvo\Skybox\skybox<n>.txt":
// distant backdrops, fixed scenery, volume clouds and drifting objects that
// pass the player (and may tumble). The player's ship owns it: it places the
// sky at the camera every frame, moves the drifters and clouds, updates it,
// and asks it for the sun light again after a device restore.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "platform/HMath.h"

class CHGameObject;

// One object of the sky, copied by value into the sky box's lists; the sky
// box owns the object.
struct CHSkyLayer {
  // The loaded definition (for a cloud: a game object holding the volume
  // cloud); null when it could not be loaded.
  CHGameObject* m_Object = nullptr;
  // Place relative to the sky position; drifters and clouds move it.
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
  // Scale and rotation of the object, without translation.
  D3DXMATRIX m_Orientation;
  std::string m_Name;
  // Angles in radians from the sky file (0 for the sun and backdrops).
  float m_ZRotation = 0.0f;
  float m_YRotation = 0.0f;
  // Size from the sky file, times the sky scale.
  float m_Size = 1.0f;
  // Turn about the line to the centre, radians.
  float m_Spin = 0.0f;
  // Drifters: three random rates in [-1, 1] (yaw, pitch, roll); others 0.
  D3DXVECTOR3 m_TumbleAxis{0.0f, 0.0f, 0.0f};
  // Yaw, pitch and roll reached by the tumbling; start at 0.
  D3DXVECTOR3 m_TumbleAngles{0.0f, 0.0f, 0.0f};

  CHSkyLayer() { D3DXMatrixIdentity(&m_Orientation); }
};

class CHSkyBox : public CHObject {
 public:
  // The most objects one section of a sky file adds (backdrops, scenery,
  // clouds, drifters); further records are read and left out.
  static constexpr int32_t kMaxLayers = 256;

  // An empty sky for the 0-based sky number (the level index).
  explicit CHSkyBox(int skyNumber);
  // Deletes every layer's object, the sun's object and the sky model.
  ~CHSkyBox() override;
  CHSkyBox(const CHSkyBox&) = delete;
  CHSkyBox& operator=(const CHSkyBox&) = delete;

  // Reads "skybox<number + 1>.txt" and places the sky at the origin. Always
  // S_OK: a missing or broken file leaves the sky (partly) empty.
  HRESULT Init() override;
  // The same as Init.
  HRESULT Load() { return Init(); }
  // Updates every object (backdrops, sky model, sun with the lens-flare
  // report, scenery, drifters, clouds); the first failing object's code is
  // logged and returned at once.
  HRESULT Update(float dt) override;

  // Places every object around `position` (the camera).
  void SetPosition(const D3DXVECTOR3* position);
  // Light 0 and g_SunLight from the sun's colour and position.
  void UpdateSunLight();
  // Moves the drifters by drifterMove and the clouds by cloudMove and wraps
  // them into the box around the sky centre (half-sizes 600, 600, 300 when
  // smallBox, else 1000 each); drifters tumble when the sky file says so.
  void DriftLayers(const D3DXVECTOR3* drifterMove, const D3DXVECTOR3* cloudMove, float dt, bool smallBox);
  // The same step under the ship's name for it: d1 moves the drifters, d2
  // the clouds, `near` picks the small box.
  void ScrollLayers(const D3DXVECTOR3* d1, const D3DXVECTOR3* d2, float dt, bool near);

  // The sky file reader and the readers of its objects.
  void ReadSkyFile(const std::string& fileName);
  void LoadSun(const std::string& name, const D3DXVECTOR3* position, float size);
  void AddBackdrop(const std::string& name, const D3DXVECTOR3* position, float size, float spin);
  void AddScenery(const std::string& name, const D3DXVECTOR3* position, float size, float pitch, float yaw,
                  float roll, float spin, float zRotation, float yRotation);
  void AddCloud(const std::string& name, const D3DXVECTOR3* position, float size, float pitch, float yaw, float roll,
                float spin, float zRotation, float yRotation);
  void AddDrifter(const std::string& name, const D3DXVECTOR3* position, float size, float pitch, float yaw,
                  float roll, float spin, float zRotation, float yRotation);

  // The orientations the readers give: the sun and backdrops turn their z
  // axis toward the centre; scenery, clouds and drifters their x axis.
  static void FacingZ(D3DXMATRIX* out, const D3DXVECTOR3& position, float size, float spin);
  static void FacingX(D3DXMATRIX* out, const D3DXVECTOR3& position, float size, float pitch, float yaw, float roll,
                      float spin, float zRotation, float yRotation);

  // --- Fields (the sky file fills most of them) ---
  D3DXVECTOR3 m_SkyPosition{0.0f, 0.0f, 0.0f};  // last position given to SetPosition
  std::vector<CHSkyLayer> m_Backdrops;
  std::vector<CHSkyLayer> m_Scenery;
  std::vector<CHSkyLayer> m_Clouds;    // the second layer set the ship scrolls
  std::vector<CHSkyLayer> m_Drifters;  // the first layer set the ship scrolls
  CHSkyLayer m_Sun;                    // object null until a sky file loaded it
  CHGameObject* m_SkyModel = nullptr;
  D3DXMATRIX m_SkyBaseMatrix;  // Scaling(6, 6, 6)
  int32_t m_SkyNumber = 0;
  std::string m_SkyModelName;
  float m_Scale = 1.0f;
  float m_SunColor[3] = {0.0f, 0.0f, 0.0f};      // 0..255
  float m_AmbientColor[3] = {0.0f, 0.0f, 0.0f};  // 0..255
  int32_t m_DebrisCount = 0;    // the star field's piece count ("star count")
  float m_DebrisSpeed = 0.0f;   // the star field's speed ("star speed")
  float m_DrifterSpeed = 0.0f;  // first scroll speed
  float m_CloudSpeed = 0.0f;    // second scroll speed
  int32_t m_Tumbling = 0;       // drifters tumble when not 0 (the rotation flag)

 private:
  // Deletes every object and empties the lists.
  void Clear();
  // The lines of the sky file, as far as the file holds them.
  void ReadSkyLines(const std::string& fileName);
  // The lens flare's report of the sun for this frame.
  void ReportSun();
  // A layer with its object loaded from the definition `name`.
  CHSkyLayer MakeLayer(const std::string& name, const D3DXVECTOR3& position, float size, float spin,
                       float zRotation, float yRotation);
};
