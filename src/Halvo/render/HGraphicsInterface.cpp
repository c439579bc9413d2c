// The interface entries, their batches and the interface pass of a frame.
// Windows and text boxes queue entries during the screens' update; Render
// copies the quads into the two dynamic interface buffers, groups runs with
// one effect and texture into batches and draws them over the scene.
#include <cstring>

#include "Halvo/render/HEffectManager.h"
#include "Halvo/interface/HFont.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HLog.h"
#include "Halvo/render/HTextureManager.h"
#include "Halvo/interface/HWindow.h"

namespace {

constexpr const char* kSource = "HGraphics";
// Room the entry and batch lists keep from the first frame on.
constexpr size_t kReservedEntries = 200;

}  // namespace

void CHGraphics::AddInterfaceEntry(CHWindow* window, bool isText, const CHTextRecord& text) {
  // A text entry also needs a visible, non-null window, although the entry does not keep it.
  if (!window || !window->m_Visible) return;
  // The room is reserved only once; clear() in ClearInterfaceEntries keeps the capacity.
  if (m_InterfaceEntries.capacity() < kReservedEntries) m_InterfaceEntries.reserve(kReservedEntries);
  InterfaceEntry entry;
  if (!isText) {
    if (window->GetIndexCount() == 0) return;
    entry.effectName = window->m_EffectName;
    entry.textureName =
        window->m_TextureNames.empty() ? window->m_FallbackTextureName : window->m_TextureNames.front();
    entry.window = window;
  } else {
    // Texts default to "interface.fx", while quads keep an empty effect name, and close() later
    // drops those batches.
    entry.effectName = window->m_EffectName.empty() ? std::string("interface.fx") : window->m_EffectName;
    entry.isText = true;
    entry.text = text;
  }
  m_InterfaceEntries.push_back(std::move(entry));
}

HRESULT CHGraphics::BuildInterfaceBatches() {
  if (m_InterfaceBatches.capacity() < kReservedEntries) m_InterfaceBatches.reserve(kReservedEntries);
  // Missing buffers fail before anything is locked.
  if (!m_pInterfaceVB || !m_pInterfaceIB) return HREPORT(kSource, E_FAIL);
  void* indexData = nullptr;
  // A discard lock takes the whole buffer and gives up last frame's contents. The index buffer is
  // locked first, and if the vertex lock then fails it is unlocked, so neither buffer is left
  // locked.
  HRESULT hr = m_pInterfaceIB->Lock(0, 0, &indexData, D3DLOCK_DISCARD);
  if (FAILED(hr) || !indexData) return HREPORT(kSource, FAILED(hr) ? hr : E_FAIL);
  void* vertexData = nullptr;
  hr = m_pInterfaceVB->Lock(0, 0, &vertexData, D3DLOCK_DISCARD);
  if (FAILED(hr) || !vertexData) {
    m_pInterfaceIB->Unlock();
    return HREPORT(kSource, FAILED(hr) ? hr : E_FAIL);
  }
  auto* vertices = static_cast<Vertex28*>(vertexData);
  auto* indices = static_cast<uint16_t*>(indexData);

  // v and i are the next free slots in the vertex and index buffers and never exceed the buffer
  // sizes.
  uint32_t v = 0;
  uint32_t i = 0;
  bool open = false;
  InterfaceBatch batch;
  int dropped = 0;
  auto close = [&]() {
    // A batch without an effect is not drawn; its geometry stays unused.
    if (open && !batch.effectName.empty()) m_InterfaceBatches.push_back(batch);
    open = false;
  };

  for (const InterfaceEntry& entry : m_InterfaceEntries) {
    if (entry.isText) {
      // Closing the open run before a text keeps quads and texts in queueing order. A text batch
      // has zero counts, and its first vertex and index are recorded but not used to draw.
      close();
      InterfaceBatch text;
      text.effectName = entry.effectName;
      text.firstVertex = v;
      text.firstIndex = i;
      text.isText = true;
      text.text = entry.text;
      m_InterfaceBatches.push_back(std::move(text));
      continue;
    }
    CHWindow* window = entry.window;
    const uint32_t n = window->GetIndexCount();
    const uint32_t m = window->GetVertexCount();
    const Vertex28* source = window->GetVertices();
    const uint16_t* sourceIndices = window->GetIndices();
    // Quads that no longer fit are left out: the buffers are never written
    // past their end.
    if (m > kInterfaceVertices - v || n > kInterfaceIndices - i || (m && !source) || (n && !sourceIndices)) {
      ++dropped;
      continue;
    }
    // Only neighbouring entries merge, so effects A, B, A make three batches.
    if (!open || batch.effectName != entry.effectName || batch.textureName != entry.textureName) {
      close();
      batch = InterfaceBatch();
      batch.effectName = entry.effectName;
      batch.textureName = entry.textureName;
      batch.firstVertex = v;
      batch.firstIndex = i;
      open = true;
    }
    std::memcpy(vertices + v, source, m * sizeof(Vertex28));
    // The window's indices are rebased by v, its first vertex here, so draws can use a base vertex
    // of 0.
    for (uint32_t k = 0; k < n; ++k) indices[i + k] = static_cast<uint16_t>(sourceIndices[k] + v);
    batch.vertexCount += m;
    batch.indexCount += n;
    v += m;
    i += n;
  }
  close();
  if (dropped > 0)
    HLog("interface buffers full: %d interface elements not drawn this frame\n", dropped);

  // The vertex buffer is unlocked first; if that fails, the index buffer is still unlocked before
  // the error is returned.
  hr = m_pInterfaceVB->Unlock();
  if (FAILED(hr)) {
    m_pInterfaceIB->Unlock();
    return HREPORT(kSource, hr);
  }
  hr = m_pInterfaceIB->Unlock();
  if (FAILED(hr)) return HREPORT(kSource, hr);
  return S_OK;
}

HRESULT CHGraphics::DrawInterface() {
  // With no device nothing is drawn, and the pass reports success.
  if (!m_pDevice) return S_OK;
  IDirect3DDevice9* d = m_pDevice;
  // Sampler 0 uses point filtering for the interface; linear filtering comes back only at the end
  // of a pass that completes.
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  d->SetFVF(HFVF_VERTEX28);
  HRESULT hr = d->SetStreamSource(0, m_pInterfaceVB, 0, sizeof(Vertex28));
  if (FAILED(hr)) return HREPORT(kSource, hr);
  hr = d->SetIndices(m_pInterfaceIB);
  if (FAILED(hr)) return HREPORT(kSource, hr);

  for (const InterfaceBatch& batch : m_InterfaceBatches) {
    CHEffectRecord* record = GetDrawEffect(batch.effectName);
    // GetDrawEffect already falls back to "simple.fx", so a batch is skipped only when no effect
    // at all can be had.
    if (!record || !record->effect) continue;
    ID3DXEffect* effect = record->effect;
    if (!batch.isText) {
      IDirect3DTexture9* texture = nullptr;
      if (!batch.textureName.empty() && m_pTextureManager)
        texture = m_pTextureManager->GetTexture(batch.textureName, true, true);
      if (!record->textureHandles.empty()) {
        // With no texture name, a null texture is bound to the effect's first texture handle,
        // which clears the previous batch's texture.
        hr = effect->SetTexture(record->textureHandles[0], texture);
        if (FAILED(hr)) return HREPORT(kSource, hr);
      }
    }
    UINT passes = 0;
    hr = effect->Begin(&passes, 0);
    if (FAILED(hr)) return HREPORT(kSource, hr);
    for (UINT pass = 0; pass < passes; ++pass) {
      hr = effect->BeginPass(pass);
      // When BeginPass fails, the loop leaves without EndPass, and the failure is returned after
      // End.
      if (FAILED(hr)) break;
      if (batch.isText) {
        const CHTextRecord& r = batch.text;
        if (r.font)
          r.font->DrawText(r.x, r.y, r.text, &r.colour, &r.outlineColour, r.width, r.height, r.centered != 0);
        // The font draws from its own vertices, which changes the vertex
        // format and unbinds the stream and indices; the quads need theirs back.
        d->SetFVF(HFVF_VERTEX28);
        d->SetStreamSource(0, m_pInterfaceVB, 0, sizeof(Vertex28));
        d->SetIndices(m_pInterfaceIB);
      } else if (batch.indexCount >= 3) {
        // The draw covers indexCount / 3 triangles; firstVertex and vertexCount bound the range of
        // vertices the rebased indices may reach.
        hr = d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, batch.firstVertex, batch.vertexCount, batch.firstIndex,
                                     batch.indexCount / 3);
        if (FAILED(hr)) {
          // The pass is ended here, and hr keeps the draw's failure rather than EndPass's result.
          effect->EndPass();
          break;
        }
      }
      hr = effect->EndPass();
      if (FAILED(hr)) break;
    }
    // The effect restores the states it changed even when a pass failed.
    effect->End();
    if (FAILED(hr)) return HREPORT(kSource, hr);
  }

  // The sampler and alpha-blend states are set back to linear filtering and source-alpha over
  // inverse-source-alpha for whatever draws next.
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  return S_OK;
}

void CHGraphics::ClearInterfaceEntries() {
  // The lists are emptied, but their reserved capacity is kept for the next frame.
  m_InterfaceEntries.clear();
  m_InterfaceBatches.clear();
}
