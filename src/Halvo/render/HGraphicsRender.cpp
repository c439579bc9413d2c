// One frame of the renderer: the registration of what is drawn, the six draw
// queues (render kind background, scene and glow, each opaque and additive)
// and Render, which draws them in a fixed order of passes, then the interface,
// presents the frame and empties every per-frame list.
#include <algorithm>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HEffectManager.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HLog.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/render/HTextureManager.h"

// The zoom target that a "change_camera" command sets in Render. RadialBlurRuns needs a target
// above 200, so this value alone leaves the radial blur off.
float g_TargetRange = 200.0f;

namespace {

constexpr const char* kSource = "HGraphics";

// Value-initialisation zeroes every element, so only the four diagonal entries need setting.
// Render uses the result to reset the world transform before the post effects and the interface.
D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

void CHGraphics::AddGameObject(CHGameObject* object) {
  // Invisible objects are dropped outright. Others must pass the frustum test on their world
  // bounds unless they are marked to draw always. Each part that passes then goes through
  // AddObject.
  if (!object || !object->IsVisible()) return;
  if (!object->GetAlwaysDraw()) {
    const CHTransform& bounds = object->GetBounds();
    if (!IsBoxInFrustum(&bounds.m_WorldMax, &bounds.m_WorldMin)) return;
  }
  for (const auto& entry : object->GetParts()) AddObject(entry.second);
}

void CHGraphics::AddObject(CHSceneObject* object) {
  if (!object) return;
  if (object->m_Visible && object->GetIndexCount() > 0) {
    // Objects sharing a mesh key share one frame-list entry. m_FrameIndex maps the key to that
    // entry's position, so entries stay in first-registration order.
    const std::string key = object->m_MeshKey + "1";
    auto found = m_FrameIndex.find(key);
    if (found == m_FrameIndex.end()) {
      // The index is stored as the list size before emplace_back, which is exactly the position
      // the new entry takes.
      found = m_FrameIndex.emplace(key, m_FrameList.size()).first;
      m_FrameList.emplace_back(key, std::vector<CHSceneObject*>());
    }
    m_FrameList[found->second].second.push_back(object);
  }
  // A hidden object's visible children are still drawn.
  for (CHSceneObject* child : object->m_Children) AddObject(child);
}

// Render queues kind 0 as scene, 1 as background and 2 as glow; any other kind is dropped. A
// nonzero m_Type selects the additive queue. Within an effect, objects are grouped by the address
// of their first texture slot, or by null when they have none. Linear searches keep groups in
// first-seen order.
void CHGraphics::QueueObject(CHSceneObject* object) {
  const int kind = object->m_RenderKind;
  if (kind < 0 || kind > 2) return;
  EffectGroupList& queue = m_Queues[kind][object->m_Type ? 1 : 0];
  const void* group = object->m_TextureSlots.empty() ? nullptr : &object->m_TextureSlots[0];
  auto effect = std::find_if(queue.begin(), queue.end(),
                             [&](const auto& entry) { return entry.first == object->m_EffectName; });
  if (effect == queue.end()) {
    queue.emplace_back(object->m_EffectName, TextureGroupList());
    // After emplace_back, end() - 1 is the group just added.
    effect = queue.end() - 1;
  }
  TextureGroupList& groups = effect->second;
  auto texture = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) { return entry.first == group; });
  if (texture == groups.end()) {
    groups.emplace_back(group, std::vector<CHSceneObject*>());
    texture = groups.end() - 1;
  }
  texture->second.push_back(object);
}

void CHGraphics::SetCompositeColor(uint8_t red, uint8_t green, uint8_t blue) {
  m_CompositeColor[0] = red;
  m_CompositeColor[1] = green;
  m_CompositeColor[2] = blue;
}

// Worked values: MotionBlur 0.8 gives 102 (truncated), 3 gives 382.5 and is held at 255, and 0 or
// a negative value gives 0. The composite colour fills the three low bytes.
D3DCOLOR CHGraphics::GetCompositeQuadColor() const {
  // The settings file may hold any value: the alpha is held to one byte
  // instead of spilling into (or, negative, over) the colour bytes.
  const float alpha = g_Settings.MotionBlur * 0.5f * 255.0f;
  uint32_t a = 0;
  if (alpha >= 255.0f)
    a = 255;
  else if (alpha > 0.0f)
    a = static_cast<uint32_t>(alpha);
  return (a << 24) | (uint32_t(m_CompositeColor[0]) << 16) | (uint32_t(m_CompositeColor[1]) << 8) |
         uint32_t(m_CompositeColor[2]);
}

// Render calls this on every way out, so no registration or queue entry survives into the next
// frame.
void CHGraphics::ClearFrameLists() {
  m_FrameList.clear();
  m_FrameIndex.clear();
  for (auto& kind : m_Queues)
    for (EffectGroupList& queue : kind) queue.clear();
  ClearInterfaceEntries();
}

// ---------------------------------------------------------------------------
// Pass states

void CHGraphics::SetOpaquePassStates() {
  IDirect3DDevice9* d = m_pDevice;
  d->SetRenderState(D3DRS_ZENABLE, 1);
  d->SetRenderState(D3DRS_LIGHTING, 1);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// Blends as source times source alpha plus the destination unchanged. Depth writes are off, but
// the depth test keeps whatever state it had. Stage 0 takes colour and alpha from argument 1,
// unlit.
void CHGraphics::SetAdditivePassStates() {
  IDirect3DDevice9* d = m_pDevice;
  d->SetRenderState(D3DRS_LIGHTING, 0);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

// ---------------------------------------------------------------------------
// Queue passes

HRESULT CHGraphics::DrawQueueObject(CHSceneObject* object) {
  // With no resolved mesh, the object's own arrays are drawn. The bound-buffer cache is cleared
  // because the UP call leaves stream 0 and the indices unset.
  const CHMeshRecord* mesh = ResolveMesh(object->GetMeshHandle());
  if (!mesh) {
    const uint32_t vertexCount = object->GetVertexCount();
    const uint32_t triangles = object->GetIndexCount() / 3;
    m_BoundMeshVB = nullptr;
    m_BoundMeshIB = nullptr;
    // Fewer than three indices make zero triangles; for example, 2 / 3 = 0, so nothing is drawn.
    if (vertexCount == 0 || triangles == 0) return S_OK;
    return m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertexCount, triangles, object->GetIndices(),
                                             D3DFMT_INDEX16, object->GetVertices(), sizeof(Vertex48));
  }
  // Rebinding is skipped while consecutive objects share buffers. Render nulls the cache wherever
  // other code may have changed the bindings.
  if (mesh->vertexBuffer != m_BoundMeshVB || mesh->indexBuffer != m_BoundMeshIB) {
    HRESULT hr = m_pDevice->SetStreamSource(0, mesh->vertexBuffer, 0, sizeof(Vertex48));
    if (FAILED(hr)) return hr;
    hr = m_pDevice->SetIndices(mesh->indexBuffer);
    if (FAILED(hr)) return hr;
    m_BoundMeshVB = mesh->vertexBuffer;
    m_BoundMeshIB = mesh->indexBuffer;
  }
  if (mesh->triangleCount == 0) return S_OK;
  return m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->triangleCount);
}

// Draws in nesting order: effect groups, then passes, then texture groups, then objects. The first
// texture parameter is bound once per texture group, the others once per object. Any failure ends
// the pass and the effect before returning, and Render then abandons the frame.
HRESULT CHGraphics::DrawQueue(int kind, int blend) {
  for (auto& effectGroup : m_Queues[kind][blend]) {
    // An effect that cannot be had falls back to "simple.fx"; without that
    // either the group is skipped.
    CHEffectRecord* record = GetDrawEffect(effectGroup.first);
    if (!record || !record->effect) continue;
    ID3DXEffect* effect = record->effect;
    const std::vector<D3DXHANDLE>& params = record->textureHandles;
    UINT passes = 0;
    HRESULT hr = effect->Begin(&passes, 0);
    if (FAILED(hr)) return hr;
    for (UINT pass = 0; pass < passes; ++pass) {
      hr = effect->BeginPass(pass);
      if (FAILED(hr)) {
        effect->End();
        return hr;
      }
      for (auto& textureGroup : effectGroup.second) {
        if (!params.empty()) {
          // The group key is the address of the object's first texture slot, cast back here. A
          // null key binds no texture.
          IDirect3DTexture9* texture = nullptr;
          if (textureGroup.first && m_pTextureManager)
            texture = m_pTextureManager->GetSlotTexture(
                const_cast<CHTextureSlot*>(static_cast<const CHTextureSlot*>(textureGroup.first)), false, false);
          hr = effect->SetTexture(params[0], texture);
          if (FAILED(hr)) {
            effect->EndPass();
            effect->End();
            return hr;
          }
        }
        for (CHSceneObject* object : textureGroup.second) {
          hr = m_pDevice->SetTransform(D3DTS_WORLD, object->GetMatrix());
          // Slots 1, 2, ... go to "tex1", "tex2", ...; missing slots bind no texture.
          for (size_t j = 1; SUCCEEDED(hr) && j < params.size(); ++j) {
            CHTextureSlot* slot = object->GetTextureSlot(static_cast<int>(j));
            IDirect3DTexture9* texture =
                (slot && m_pTextureManager) ? m_pTextureManager->GetSlotTexture(slot, false, false) : nullptr;
            hr = effect->SetTexture(params[j], texture);
          }
          if (SUCCEEDED(hr)) {
            effect->CommitChanges();
            hr = DrawQueueObject(object);
          }
          if (FAILED(hr)) {
            effect->EndPass();
            effect->End();
            return hr;
          }
        }
      }
      hr = effect->EndPass();
      if (FAILED(hr)) {
        effect->End();
        return hr;
      }
    }
    effect->End();
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Frame

HRESULT CHGraphics::Render() {
  // Zoom requests of this frame.
  if (g_CommandManager)
    if (const CHCommandList* mailbox = g_CommandManager->GetMailbox("graphics"))
      for (const CHCommand& command : *mailbox)
        if (command.command == "change_camera") m_ZoomTarget = g_TargetRange;
  // Capping dt at 0.1 moves the zoom at most half the remaining gap per frame. For example, value
  // 100, target 200 and dt 0.016 gives 100 + 100 × 0.08 = 108. The zoom advances even when the
  // device is lost.
  const float dt = std::min(g_FrameDelta, 0.1f);
  m_ZoomValue = m_ZoomValue + (m_ZoomTarget - m_ZoomValue) * dt * 5.0f;

  // A lost device drops the frame with its registrations; RestoreDevice
  // recovers it on activation.
  if (!m_pDevice || FAILED(m_pDevice->TestCooperativeLevel())) {
    ClearFrameLists();
    return S_OK;
  }
  IDirect3DDevice9* d = m_pDevice;

  // Only objects with vertices reach the queues; QueueObject still drops any unknown kind.
  for (auto& entry : m_FrameList)
    for (CHSceneObject* object : entry.second)
      if (object->GetVertexCount() > 0) QueueObject(object);

  // Multisampling stays on for the three geometry passes and is switched off again before the post
  // effects and the interface.
  if (m_Multisampling) d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 1);
  HRESULT hr = d->BeginScene();
  if (FAILED(hr)) {
    ClearFrameLists();
    return hr;
  }
  // From here on every failure ends the scene, so the next frame can begin one.
  auto fail = [&](HRESULT code) {
    HREPORT(kSource, code);
    d->EndScene();
    ClearFrameLists();
    return code;
  };
  // Clears to opaque black and to the farthest depth, 1.0.
  hr = d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  if (FAILED(hr)) return fail(hr);

  // Both stages use anisotropic filtering only when the setting is above 1; otherwise they use
  // linear. The device's limit was applied to the setting when the render targets were made.
  const bool aniso = g_Settings.Aniso > 1;
  for (DWORD stage = 0; stage < 2; ++stage) {
    d->SetSamplerState(stage, D3DSAMP_MAGFILTER, aniso ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR);
    d->SetSamplerState(stage, D3DSAMP_MINFILTER, aniso ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR);
    d->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  }

  // Background: its own projection, and a cleared depth buffer afterwards so
  // nothing of it hides the scene.
  SetOpaquePassStates();
  hr = d->SetTransform(D3DTS_PROJECTION, &m_BackgroundProjection);
  if (FAILED(hr)) return fail(hr);
  d->SetFVF(HFVF_VERTEX48);
  // No mesh buffers are assumed bound at the start of the frame.
  m_BoundMeshVB = m_BoundMeshIB = nullptr;
  if (FAILED(hr = DrawQueue(1, 0))) return fail(hr);
  SetAdditivePassStates();
  if (FAILED(hr = DrawQueue(1, 1))) return fail(hr);
  // Clearing only depth keeps the background's colours while letting scene geometry draw over it.
  hr = d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (FAILED(hr)) return fail(hr);

  // Scene.
  SetOpaquePassStates();
  hr = d->SetTransform(D3DTS_PROJECTION, &m_SceneProjection);
  if (FAILED(hr)) return fail(hr);
  if (FAILED(hr = DrawQueue(0, 0))) return fail(hr);
  SetAdditivePassStates();
  if (FAILED(hr = DrawQueue(0, 1))) return fail(hr);

  // This may bind the radial grid's buffers, the feedback texture and linear filters. It leaves
  // the Vertex48 format set, which is why the samplers and the buffer cache are reset below.
  ApplyScreenFeedback();

  // Glow: after the feedback, so neither blur nor composite touches it.
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  m_BoundMeshVB = m_BoundMeshIB = nullptr;
  SetOpaquePassStates();
  if (FAILED(hr = DrawQueue(2, 0))) return fail(hr);
  SetAdditivePassStates();
  if (FAILED(hr = DrawQueue(2, 1))) return fail(hr);

  // Sets an identity world and diffuse-only additive states without depth for what follows.
  // RenderBloom sets its own states on top of these.
  const D3DMATRIX identity = IdentityMatrix();
  hr = d->SetTransform(D3DTS_WORLD, &identity);
  if (FAILED(hr)) return fail(hr);
  d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetRenderState(D3DRS_ZENABLE, 0);
  if (m_Multisampling) d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0);

  // ApplyPostEffects checks the same flag again and also needs a device.
  if (m_PostEffectActive) ApplyPostEffects();

  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // The interface batches are built before the target may change to the layer.
  if (FAILED(hr = BuildInterfaceBatches())) return fail(hr);

  // With multisampling the interface is drawn without it, into a layer that
  // holds a copy of the scene, and the layer is then drawn over the screen.
  const bool layer = m_Multisampling && m_pInterfaceSurface && m_pInterfaceTexture && m_pBackBufferSurface;
  // The layer starts as a copy of the multisampled back buffer, so the interface is drawn over the
  // scene without multisampling.
  if (layer) {
    d->SetRenderTarget(0, m_pInterfaceSurface);
    d->StretchRect(m_pBackBufferSurface, nullptr, m_pInterfaceSurface, nullptr, D3DTEXF_POINT);
  }
  if (FAILED(hr = DrawInterface())) return fail(hr);
  if (layer) {
    // The depth surface is rebound with the back buffer. An opaque full-screen quad then replaces
    // the screen with the layer.
    d->SetRenderTarget(0, m_pBackBufferSurface);
    d->SetDepthStencilSurface(m_pDepthSurface);
    d->SetTexture(0, m_pInterfaceTexture);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    DrawFullScreenQuad(0xFFFFFFFFu);
  }

  hr = d->EndScene();
  // Present's result is ignored; the frame returns EndScene's result. AgeLights gets the uncapped
  // frame delta.
  d->Present(nullptr, nullptr, nullptr, nullptr);
  ClearFrameLists();
  AgeLights(g_FrameDelta);
  return hr;
}

// Corners sit half a pixel off so that texels map onto pixels. The size comes from the settings,
// not the back buffer. The strip runs top-right, bottom-right, top-left, bottom-left. The Vertex28
// format is left set afterwards.
void CHGraphics::DrawFullScreenQuad(D3DCOLOR colour) {
  const float w = static_cast<float>(g_Settings.ScreenWidth);
  const float h = static_cast<float>(g_Settings.ScreenHeight);
  const Vertex28 quad[4] = {{w - 0.5f, -0.5f, 1.0f, 1.0f, colour, 1.0f, 0.0f},
                            {w - 0.5f, h - 0.5f, 1.0f, 1.0f, colour, 1.0f, 1.0f},
                            {-0.5f, -0.5f, 1.0f, 1.0f, colour, 0.0f, 0.0f},
                            {-0.5f, h - 0.5f, 1.0f, 1.0f, colour, 0.0f, 1.0f}};
  m_pDevice->SetFVF(HFVF_VERTEX28);
  m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex28));
}
