// The named object base and the camera base.
#include <gtest/gtest.h>

#include <memory>

#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HCamera.h"
#include "Halvo/core/HObject.h"

namespace {

// A subclass that fills the sound table as loading objects do.
class SoundyObject : public CHObject {
 public:
  // Puts a buffer the object does not own into the inherited sound table; the test keeps ownership
  // in its own unique_ptr.
  explicit SoundyObject(CHSoundBuffer* engine) : CHObject("ship") { m_Sounds["engine"] = engine; }
  size_t SoundCount() const { return m_Sounds.size(); }
};

// Counts SetActive calls while still calling the base, so m_Active changes as it would without the
// override.
class RecordingCamera : public CHCamera {
 public:
  RecordingCamera() : CHCamera("space_camera") {}
  void SetActive(bool active) override {
    CHCamera::SetActive(active);
    ++calls;
  }
  int calls = 0;
};

}  // namespace

// A default-constructed object has an empty name, and the base Init and Update both return S_OK.
TEST(ObjectTest, BareObjectHasNoNameAndSucceeds) {
  std::unique_ptr<CHObject> bare(new CHObject());
  EXPECT_EQ(bare->GetName(), "");
  EXPECT_EQ(bare->Init(), S_OK);
  EXPECT_EQ(bare->Update(0.016f), S_OK);

  CHObject named("soundcasher");
  EXPECT_EQ(named.GetName(), "soundcasher");
}

// The object holds only a raw pointer to the buffer, so destroying the object must leave the
// buffer readable.
TEST(ObjectTest, DestroyingAnObjectLeavesItsSoundsAlive) {
  auto buffer = std::make_unique<CHSoundBuffer>(nullptr, "engine.wav", 0);
  {
    std::unique_ptr<CHObject> object(new SoundyObject(buffer.get()));
    EXPECT_EQ(static_cast<SoundyObject*>(object.get())->SoundCount(), 1u);
  }
  // Still owned by its store: usable after the object is gone.
  EXPECT_EQ(buffer->Name(), "engine.wav");
}

// A new camera sits at the origin looking along +X with +Z up, uses a right-angle field of view in
// radians, and uses 0.1 to 300 for both the scene and background ranges.
TEST(ObjectTest, NewCameraLooksAlongXWithZUp) {
  CHCamera camera("camera");
  EXPECT_EQ(camera.GetName(), "camera");
  EXPECT_EQ(camera.m_Eye, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(camera.m_LookAt, D3DXVECTOR3(1, 0, 0));
  EXPECT_EQ(camera.m_Up, D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(camera.m_Fov, 1.5707964f);
  EXPECT_EQ(camera.m_SceneNear, 0.1f);
  EXPECT_EQ(camera.m_SceneFar, 300.0f);
  EXPECT_EQ(camera.m_BackgroundNear, 0.1f);
  EXPECT_EQ(camera.m_BackgroundFar, 300.0f);
  EXPECT_FALSE(camera.m_Flag);
  EXPECT_FALSE(camera.m_Active);
  EXPECT_EQ(camera.m_Value, 0.0f);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.m_Matrix));
  EXPECT_EQ(camera.Init(), S_OK);
  EXPECT_EQ(camera.Update(1.0f), S_OK);
}

// Called through a CHCamera pointer, SetActive reaches the override because it is virtual: two
// calls give a count of 2.
TEST(ObjectTest, SetActiveReachesTheSubclassThroughTheBase) {
  std::unique_ptr<CHCamera> camera(new RecordingCamera());
  camera->SetActive(true);
  EXPECT_TRUE(camera->m_Active);
  camera->SetActive(false);
  EXPECT_FALSE(camera->m_Active);
  EXPECT_EQ(static_cast<RecordingCamera*>(camera.get())->calls, 2);
}
