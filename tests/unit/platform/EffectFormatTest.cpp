// The effect file parser and the effect object shared by the devices.
#include <gtest/gtest.h>

#include <string>

#include "platform/HEffectFormat.h"
#include "support/NullGraphicsFixture.h"

namespace {

// Passes the data pointer together with its length, so a NUL inside the text (the "binary" case)
// reaches the parser instead of ending the string.
bool Parse(const std::string& text, CHEffectSource* out, std::string* error) {
  return HParseEffect(text.data(), text.size(), out, error);
}

// Covers a comment, a CRLF line end, a scalar default, a shared parameter, a three-element vector
// and render, stage, sampler and texture states, with 'end' inside a glsl block.
TEST(EffectFormat, ParsesParametersTechniquesPassesAndCode) {
  const std::string text =
      "// comment\n"
      "texture tex0\r\n"
      "float SpeedRatio = 2.5\n"
      "shared float cnst\n"
      "float3 tint = 1 0.5 0.25\n"
      "texture tex1\n"
      "technique first\n"
      "  pass a\n"
      "    D3DRS_ALPHABLENDENABLE=TRUE\n"
      "    D3DRS_AMBIENT = 0xFF808080\n"
      "    D3DTSS_COLOROP[1] = D3DTOP_SELECTARG2\n"
      "    D3DSAMP_MAGFILTER[0] = D3DTEXF_POINT\n"
      "    texture[1] = tex1\n"
      "    pixelshader = ps\n"
      "  end\n"
      "  pass b\n"
      "  end\n"
      "end\n"
      "technique second\n"
      "  pass only\n"
      "  end\n"
      "end\n"
      "glsl ps\n"
      "void main() { h_FragColor = vec4(1.0); }  // end is not a keyword in here\n"
      "end\n"
      "endglsl\n";
  CHEffectSource fx;
  std::string error;
  // Parameters are numbered in declaration order from 0, so tex1, declared fifth, has index 4.
  ASSERT_TRUE(Parse(text, &fx, &error)) << error;
  ASSERT_EQ(fx.parameters.size(), 5u);
  EXPECT_EQ(fx.parameters[0].name, "tex0");
  EXPECT_EQ(fx.parameters[0].type, D3DXPT_TEXTURE);
  EXPECT_EQ(fx.parameters[1].name, "SpeedRatio");
  EXPECT_FLOAT_EQ(fx.parameters[1].defaults[0], 2.5f);
  EXPECT_TRUE(fx.parameters[2].shared);
  EXPECT_EQ(fx.parameters[3].elements, 3u);
  EXPECT_FLOAT_EQ(fx.parameters[3].defaults[2], 0.25f);
  ASSERT_EQ(fx.techniques.size(), 2u);
  ASSERT_EQ(fx.techniques[0].passes.size(), 2u);
  const CHEffectPass& a = fx.techniques[0].passes[0];
  // The five assignments keep the order they were written in; the pixelshader line is not one of
  // them and goes into pixelShader instead.
  ASSERT_EQ(a.states.size(), 5u);
  EXPECT_EQ(a.states[0].kind, CHStateAssignment::RenderState);
  EXPECT_EQ(a.states[0].state, D3DRS_ALPHABLENDENABLE);
  EXPECT_EQ(a.states[0].value, 1u);
  EXPECT_EQ(a.states[1].value, 0xFF808080u);
  EXPECT_EQ(a.states[2].kind, CHStateAssignment::StageState);
  EXPECT_EQ(a.states[2].stage, 1u);
  EXPECT_EQ(a.states[2].value, static_cast<DWORD>(D3DTOP_SELECTARG2));
  EXPECT_EQ(a.states[3].kind, CHStateAssignment::SamplerState);
  EXPECT_EQ(a.states[4].kind, CHStateAssignment::Texture);
  // A texture binding stores the index of the texture parameter it names as its value.
  EXPECT_EQ(a.states[4].value, 4u);  // index of tex1
  EXPECT_EQ(a.pixelShader, "ps");
  // Only 'endglsl' closes the block, so the line "end" inside it stays part of the code of ps.
  EXPECT_NE(fx.code.at("ps").find("end\n"), std::string::npos);
}

// Each error is matched as a substring, with 1-based line numbers. Values must fit in 32 unsigned
// bits, stage states need an index and render states refuse one, a binding must name a texture
// parameter, and 1e39 lies beyond float range.
TEST(EffectFormat, RejectsMalformedFilesWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", "no technique"},
      {"technique without pass", "technique t\nend\n", "line 2: technique without passes"},
      {"missing end", "technique t\n pass p\n", "missing 'end'"},
      {"unknown state", "technique t\n pass p\n D3DRS_NOPE = TRUE\n end\nend\n", "line 3: unknown state"},
      {"bad value", "technique t\n pass p\n D3DRS_ZENABLE = maybe\n end\nend\n", "line 3: bad value"},
      {"value too large", "technique t\n pass p\n D3DRS_AMBIENT = 0x1FFFFFFFF\n end\nend\n", "line 3: bad value"},
      {"negative value", "technique t\n pass p\n D3DRS_ALPHAREF = -1\n end\nend\n", "line 3: bad value"},
      {"stage out of range", "technique t\n pass p\n D3DTSS_COLOROP[8] = D3DTOP_DISABLE\n end\nend\n",
       "line 3: stage index out of range"},
      {"stage missing", "technique t\n pass p\n D3DTSS_COLOROP = D3DTOP_DISABLE\n end\nend\n",
       "line 3: D3DTSS_COLOROP needs a stage index"},
      {"index on render state", "technique t\n pass p\n D3DRS_ZENABLE[0] = TRUE\n end\nend\n",
       "line 3: D3DRS_ZENABLE takes no stage index"},
      {"unknown texture", "technique t\n pass p\n texture[0] = tex9\n end\nend\n", "line 3: unknown texture parameter"},
      {"float bound as texture", "float tex0\ntechnique t\n pass p\n texture[0] = tex0\n end\nend\n",
       "line 4: unknown texture parameter"},
      {"duplicate parameter", "texture tex0\nfloat tex0\n", "line 2: parameter tex0 declared twice"},
      {"too few values", "float4 v = 1 2 3\n", "line 1: expected 4 value(s)"},
      {"bad number", "float v = 1,5\n", "line 1: bad number"},
      {"missing shader", "technique t\n pass p\n pixelshader = ps\n end\nend\n", "no glsl block ps"},
      {"open glsl", "glsl ps\nvoid main() {}\n", "line 1: glsl block without endglsl"},
      {"stray word", "hello\n", "line 1: unknown declaration"},
      {"binary", std::string("tech\0nique", 10), "binary data"},
      // Lines of nothing but blanks the word splitter knows (vertical tab,
      // form feed) are empty lines, not lines with an empty word list.
      {"vertical tab line", "\x0b\n", "no technique"},
      {"form feed line", "\x0c\n", "no technique"},
      {"blank line in a pass", "technique t\n pass p\n \x0b \x0c\n", "missing 'end'"},
      {"number beyond float", "float v = 1e39\n", "line 1: bad number"},
  };
  // Each case parses into a fresh source and error string, so nothing carries over between cases.
  for (const auto& c : cases) {
    CHEffectSource fx;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &fx, &error)) << c.name;
    // The error's actual text is printed on a mismatch, next to the case name.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// For each index below its count, each state kind's name must look up back to the same index:
// every index has a name, and no two indices share one.
TEST(EffectFormat, NameTablesRoundTrip) {
  for (uint32_t s = 0; s < HRS_COUNT; ++s) {
    D3DRENDERSTATETYPE back;
    ASSERT_TRUE(HLookupRenderState(HRenderStateName(static_cast<D3DRENDERSTATETYPE>(s)), &back));
    EXPECT_EQ(back, s);
  }
  for (uint32_t s = 0; s < HTSS_COUNT; ++s) {
    D3DTEXTURESTAGESTATETYPE back;
    ASSERT_TRUE(HLookupStageState(HStageStateName(static_cast<D3DTEXTURESTAGESTATETYPE>(s)), &back));
    EXPECT_EQ(back, s);
  }
  for (uint32_t s = 0; s < HSAMP_COUNT; ++s) {
    D3DSAMPLERSTATETYPE back;
    ASSERT_TRUE(HLookupSamplerState(HSamplerStateName(static_cast<D3DSAMPLERSTATETYPE>(s)), &back));
    EXPECT_EQ(back, s);
  }
}

}  // namespace

namespace {

// The shared effect object, driven through the null device.
class EffectObjectTest : public nullgfx::Fixture {
 protected:
  // Builds an effect from the text on the fixture's null device, optionally in a pool; it returns
  // null on failure, with the messages printed, and the caller owns the reference.
  ID3DXEffect* Make(const std::string& text, ID3DXEffectPool* pool = nullptr) {
    ID3DXEffect* fx = nullptr;
    std::string messages;
    EXPECT_EQ(D3DXCreateEffect(m_Device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, pool, &fx,
                               &messages),
              S_OK)
        << messages;
    return fx;
  }
  // The device is made after the base fixture's setup and released before its teardown.
  void SetUp() override {
    nullgfx::Fixture::SetUp();
    m_Device = MakeDevice();
  }
  // m_Device may be null if MakeDevice failed, hence the check.
  void TearDown() override {
    if (m_Device) m_Device->Release();
    nullgfx::Fixture::TearDown();
  }
  IDirect3DDevice9* m_Device = nullptr;
};

// Index 2 is tex1, index 3 is past the end, and name lookup returns the same handle as index
// lookup; setters refuse a parameter of another type or an unknown name.
TEST_F(EffectObjectTest, ParametersByIndexAndNameAndHandles) {
  ID3DXEffect* fx = Make("texture tex0\nfloat a = 1\ntexture tex1\ntechnique t\n pass p\n end\nend\n");
  ASSERT_NE(fx, nullptr);
  D3DXEFFECT_DESC desc;
  fx->GetDesc(&desc);
  EXPECT_EQ(desc.Parameters, 3u);
  D3DXPARAMETER_DESC pd;
  ASSERT_EQ(fx->GetParameterDesc(fx->GetParameter(nullptr, 2), &pd), S_OK);
  EXPECT_STREQ(pd.Name, "tex1");
  EXPECT_EQ(pd.Type, D3DXPT_TEXTURE);
  // Three parameters, so index 3 is out of range and yields null.
  EXPECT_EQ(fx->GetParameter(nullptr, 3), nullptr);
  EXPECT_EQ(fx->GetParameterByName(nullptr, "tex2"), nullptr);
  EXPECT_EQ(fx->GetParameterByName(nullptr, "a"), fx->GetParameter(nullptr, 1));
  float value = 0;
  ASSERT_EQ(fx->GetFloat("a", &value), S_OK);
  EXPECT_EQ(value, 1.0f);
  // Setters are checked by type: a float goes to a texture parameter only with D3DERR_INVALIDCALL,
  // and the same holds for the reverse.
  EXPECT_EQ(fx->SetFloat("tex0", 2.0f), D3DERR_INVALIDCALL) << "a texture takes no float";
  EXPECT_EQ(fx->SetTexture("a", nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(fx->SetFloat("missing", 2.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(fx->GetTechnique(1), nullptr);
  EXPECT_EQ(fx->SetTechnique(fx->GetTechnique(0)), S_OK);
  fx->Release();
}

// a and b share one pool, so a value set on cnst through a is seen through b, while own stays per
// effect at its default of 1; loose, made without the pool, keeps its default 3.
TEST_F(EffectObjectTest, SharedParametersLiveInThePool) {
  ID3DXEffectPool* pool = nullptr;
  ASSERT_EQ(D3DXCreateEffectPool(&pool), S_OK);
  const std::string text = "shared float cnst = 3\nfloat own = 1\ntechnique t\n pass p\n end\nend\n";
  ID3DXEffect* a = Make(text, pool);
  ID3DXEffect* b = Make(text, pool);
  ID3DXEffect* loose = Make(text);
  // Released right after use, which shows that each effect holds its own reference to the pool.
  pool->Release();  // the effects keep it alive
  a->SetFloat("cnst", 7.0f);
  a->SetFloat("own", 5.0f);
  float v = 0;
  b->GetFloat("cnst", &v);
  EXPECT_EQ(v, 7.0f);
  b->GetFloat("own", &v);
  EXPECT_EQ(v, 1.0f);
  loose->GetFloat("cnst", &v);
  EXPECT_EQ(v, 3.0f) << "an effect made without the pool keeps its own value";
  a->Release();
  b->Release();
  loose->Release();
}

// BeginPass applies the pass's states, and End restores the device state captured at Begin:
// ZENABLE back to TRUE, SRCBLEND back to SRCALPHA, the earlier texture, and COLOROP, never set by
// the test, back to the stage-0 default D3DTOP_MODULATE.
TEST_F(EffectObjectTest, BeginPassSetsStatesAndEndRestoresThem) {
  ID3DXEffect* fx = Make(
      "texture tex0\ntechnique t\n pass p\n  D3DRS_ZENABLE = FALSE\n  D3DRS_SRCBLEND = D3DBLEND_ONE\n"
      "  D3DTSS_COLOROP[0] = D3DTOP_SELECTARG1\n  texture[0] = tex0\n end\n pass q\n  D3DRS_ZENABLE = TRUE\n end\nend\n");
  IDirect3DTexture9 *mine = nullptr, *before = nullptr;
  ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mine, nullptr), S_OK);
  ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &before, nullptr), S_OK);
  m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_Device->SetTexture(0, before);
  fx->SetTexture("tex0", mine);
  UINT passes = 0;
  // Begin reports the technique's two passes; a second Begin before End is refused.
  ASSERT_EQ(fx->Begin(&passes, 0), S_OK);
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(fx->Begin(&passes, 0), D3DERR_INVALIDCALL) << "no nested Begin";
  ASSERT_EQ(fx->BeginPass(0), S_OK);
  DWORD v = 0;
  m_Device->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, 0u);
  m_Device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_SELECTARG1));
  IDirect3DBaseTexture9* bound = nullptr;
  // GetTexture adds a reference to what it returns, hence the Release right after.
  m_Device->GetTexture(0, &bound);
  EXPECT_EQ(bound, mine);
  if (bound) bound->Release();
  EXPECT_EQ(fx->BeginPass(1), D3DERR_INVALIDCALL) << "a pass is still open";
  fx->EndPass();
  ASSERT_EQ(fx->End(), S_OK);
  m_Device->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, 1u);
  m_Device->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  m_Device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
  m_Device->GetTexture(0, &bound);
  EXPECT_EQ(bound, before);
  if (bound) bound->Release();
  // Unbinding first leaves the device without a reference, so each Release below returning 0 shows
  // the effect kept none after End and its own Release.
  m_Device->SetTexture(0, nullptr);
  fx->Release();
  // The effect held the textures only while it needed them.
  EXPECT_EQ(mine->Release(), 0u);
  EXPECT_EQ(before->Release(), 0u);
}

}  // namespace
