// The effect file format (.fx) and the part of the effect objects that every
// device shares. The format is documented in data/Halvo/Effects/README.md.
//
// An effect file is read line by line:
//
//   // comment
//   texture tex0                    a texture parameter
//   float SpeedRatio = 2.0          a float parameter (float2..float4 take 2..4 values)
//   shared float cnst = 0           kept in the effect pool when one is given
//   technique main
//     pass p0
//       D3DRS_ALPHABLENDENABLE = TRUE           render state
//       D3DTSS_COLOROP[0] = D3DTOP_MODULATE     texture-stage state of stage 0
//       D3DSAMP_MAGFILTER[0] = D3DTEXF_LINEAR   sampler state of sampler 0
//       texture[0] = tex0                       binds a texture parameter to stage 0
//       vertexshader = vs_name                  GLSL code block (omitted: built-in)
//       pixelshader = ps_name
//     end
//   end
//   glsl ps_name
//   ... GLSL lines ...
//   endglsl
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/HGraphicsDevice.h"

struct CHEffectParameter {
  std::string name;
  D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
  UINT elements = 1;  // floats: 1..4; textures: 1
  bool shared = false;
  float defaults[4] = {0, 0, 0, 0};
};

struct CHStateAssignment {
  enum Kind { RenderState, SamplerState, StageState, Texture };
  Kind kind = RenderState;
  UINT stage = 0;   // sampler or stage index for the per-stage kinds
  uint32_t state = 0;  // the state enumeration value
  DWORD value = 0;     // the value; for Texture the parameter's index
};

struct CHEffectPass {
  std::string name;
  std::vector<CHStateAssignment> states;
  std::string vertexShader;  // code block name; empty: the built-in stage
  std::string pixelShader;
};

struct CHEffectTechnique {
  std::string name;
  std::vector<CHEffectPass> passes;
};

struct CHEffectSource {
  std::vector<CHEffectParameter> parameters;
  std::vector<CHEffectTechnique> techniques;
  std::map<std::string, std::string> code;  // GLSL blocks by name
};

// Parses an effect file. On failure returns false and error holds
// "line N: reason".
bool HParseEffect(const char* data, size_t size, CHEffectSource* out, std::string* error);

// Name <-> value of the device's state names and state values, as the effect
// files write them (also used by the null device to print what it records).
bool HLookupRenderState(const std::string& name, D3DRENDERSTATETYPE* state);
bool HLookupSamplerState(const std::string& name, D3DSAMPLERSTATETYPE* state);
bool HLookupStageState(const std::string& name, D3DTEXTURESTAGESTATETYPE* state);
bool HLookupStateValue(const std::string& name, DWORD* value);
const char* HRenderStateName(D3DRENDERSTATETYPE state);
const char* HSamplerStateName(D3DSAMPLERSTATETYPE state);
const char* HStageStateName(D3DTEXTURESTAGESTATETYPE state);

// The pool: one value per shared parameter name.
class CHEffectPool : public ID3DXEffectPool {
 public:
  struct Value {
    float f[4] = {0, 0, 0, 0};
    IDirect3DBaseTexture9* texture = nullptr;
    bool initialised = false;
    ~Value() {
      if (texture) texture->Release();
    }
  };
  std::shared_ptr<Value> Get(const std::string& name) {
    auto& slot = m_Values[name];
    if (!slot) slot = std::make_shared<Value>();
    return slot;
  }

 private:
  std::map<std::string, std::shared_ptr<Value>> m_Values;
};

// ID3DXEffect over any device: parameters (own or pooled), techniques, pass
// state assignments through the device's public calls, and Begin/End saving
// and restoring every state the technique's passes assign. Backends derive and
// fill in the hooks that bind shaders.
class CHEffectBase : public ID3DXEffect {
 public:
  CHEffectBase(IDirect3DDevice9* device, const CHEffectSource& source, ID3DXEffectPool* pool);
  ~CHEffectBase() override;

  HRESULT GetDesc(D3DXEFFECT_DESC* desc) override;
  D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override;
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override;
  HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) override;
  D3DXHANDLE GetTechnique(UINT index) override;
  D3DXHANDLE GetTechniqueByName(const char* name) override;
  HRESULT SetTechnique(D3DXHANDLE technique) override;
  D3DXHANDLE GetCurrentTechnique() override;
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override;
  HRESULT SetFloat(D3DXHANDLE parameter, float value) override;
  HRESULT GetFloat(D3DXHANDLE parameter, float* value) override;
  HRESULT SetVector(D3DXHANDLE parameter, const float* xyzw) override;
  HRESULT Begin(UINT* passes, DWORD flags) override;
  HRESULT BeginPass(UINT pass) override;
  HRESULT CommitChanges() override;
  HRESULT EndPass() override;
  HRESULT End() override;
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  const CHEffectSource& Source() const { return m_Source; }
  // The current value of parameter i (floats, and the texture for textures).
  const float* ParameterFloats(size_t i) const { return m_Values[i]->f; }
  IDirect3DBaseTexture9* ParameterTexture(size_t i) const { return m_Values[i]->texture; }
  bool InPass() const { return m_ActivePass >= 0; }
  int ActivePass() const { return m_ActivePass; }
  const CHEffectPass* ActivePassRecord() const;

 protected:
  // Called by BeginPass after the pass's states are set, and by CommitChanges
  // inside a pass: bind the pass's shaders and upload parameter values.
  virtual HRESULT OnApplyPass(const CHEffectPass& pass) { return S_OK; }
  // Called by EndPass and End: the device returns to its built-in stages.
  virtual void OnEndPass() {}

  IDirect3DDevice9* m_Device;  // not owned

 private:
  int FindParameter(D3DXHANDLE handle) const;
  HRESULT ApplyTextures(const CHEffectPass& pass);

  CHEffectSource m_Source;
  std::vector<std::shared_ptr<CHEffectPool::Value>> m_Values;
  ID3DXEffectPool* m_Pool = nullptr;  // one reference when set
  int m_Technique = 0;
  bool m_InBegin = false;
  int m_ActivePass = -1;

  // State saved by Begin.
  struct Saved {
    CHStateAssignment::Kind kind;
    UINT stage;
    uint32_t state;
    DWORD value;
    IDirect3DBaseTexture9* texture;  // one reference for Texture entries
  };
  std::vector<Saved> m_Saved;
};
