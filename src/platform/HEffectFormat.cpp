/*
 * Reads a line-based text effect format into a CHEffectSource and runs the result on the device.
 * HParseEffect accepts float and texture parameters (optionally shared), techniques made of passes
 * that assign render, sampler, stage and texture states, and named glsl blocks that passes name as
 * shaders. Name tables turn state and value names into device enum values. CHEffectBase keeps
 * per-parameter values (taken from the pool for shared ones), saves every state a technique
 * assigns at Begin, applies a pass's states at BeginPass and restores them all at End.
 */
#include "platform/HEffectFormat.h"

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <unordered_map>

namespace {

// One name-to-number pair; each table below is searched linearly, by name or by value.
struct NameValue {
  const char* name;
  uint32_t value;
};

const NameValue kRenderStates[] = {
    {"D3DRS_ZENABLE", D3DRS_ZENABLE},
    {"D3DRS_ZWRITEENABLE", D3DRS_ZWRITEENABLE},
    {"D3DRS_ZFUNC", D3DRS_ZFUNC},
    {"D3DRS_ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE},
    {"D3DRS_SRCBLEND", D3DRS_SRCBLEND},
    {"D3DRS_DESTBLEND", D3DRS_DESTBLEND},
    {"D3DRS_BLENDOP", D3DRS_BLENDOP},
    {"D3DRS_ALPHATESTENABLE", D3DRS_ALPHATESTENABLE},
    {"D3DRS_ALPHAREF", D3DRS_ALPHAREF},
    {"D3DRS_ALPHAFUNC", D3DRS_ALPHAFUNC},
    {"D3DRS_CULLMODE", D3DRS_CULLMODE},
    {"D3DRS_LIGHTING", D3DRS_LIGHTING},
    {"D3DRS_AMBIENT", D3DRS_AMBIENT},
    {"D3DRS_LOCALVIEWER", D3DRS_LOCALVIEWER},
    {"D3DRS_NORMALIZENORMALS", D3DRS_NORMALIZENORMALS},
    {"D3DRS_SPECULARENABLE", D3DRS_SPECULARENABLE},
    {"D3DRS_DITHERENABLE", D3DRS_DITHERENABLE},
    {"D3DRS_CLIPPING", D3DRS_CLIPPING},
    {"D3DRS_FOGENABLE", D3DRS_FOGENABLE},
    {"D3DRS_MULTISAMPLEANTIALIAS", D3DRS_MULTISAMPLEANTIALIAS},
    {"D3DRS_DIFFUSEMATERIALSOURCE", D3DRS_DIFFUSEMATERIALSOURCE},
    {"D3DRS_SPECULARMATERIALSOURCE", D3DRS_SPECULARMATERIALSOURCE},
    {"D3DRS_AMBIENTMATERIALSOURCE", D3DRS_AMBIENTMATERIALSOURCE},
    {"D3DRS_EMISSIVEMATERIALSOURCE", D3DRS_EMISSIVEMATERIALSOURCE},
    {"D3DRS_COLORWRITEENABLE", D3DRS_COLORWRITEENABLE},
};
// The count must equal HRS_COUNT, so a table that grows or shrinks without HRS_COUNT changing
// stops the build; the two asserts below do the same for sampler and stage states.
static_assert(sizeof(kRenderStates) / sizeof(kRenderStates[0]) == HRS_COUNT);

const NameValue kSamplerStates[] = {
    {"D3DSAMP_ADDRESSU", D3DSAMP_ADDRESSU},   {"D3DSAMP_ADDRESSV", D3DSAMP_ADDRESSV},
    {"D3DSAMP_MAGFILTER", D3DSAMP_MAGFILTER}, {"D3DSAMP_MINFILTER", D3DSAMP_MINFILTER},
    {"D3DSAMP_MIPFILTER", D3DSAMP_MIPFILTER}, {"D3DSAMP_MAXANISOTROPY", D3DSAMP_MAXANISOTROPY},
};
static_assert(sizeof(kSamplerStates) / sizeof(kSamplerStates[0]) == HSAMP_COUNT);

const NameValue kStageStates[] = {
    {"D3DTSS_COLOROP", D3DTSS_COLOROP},     {"D3DTSS_COLORARG1", D3DTSS_COLORARG1},
    {"D3DTSS_COLORARG2", D3DTSS_COLORARG2}, {"D3DTSS_ALPHAOP", D3DTSS_ALPHAOP},
    {"D3DTSS_ALPHAARG1", D3DTSS_ALPHAARG1}, {"D3DTSS_ALPHAARG2", D3DTSS_ALPHAARG2},
    {"D3DTSS_TEXCOORDINDEX", D3DTSS_TEXCOORDINDEX},
};
static_assert(sizeof(kStageStates) / sizeof(kStageStates[0]) == HTSS_COUNT);

// Names accepted on the right of '='. This table is used only for name-to-value lookup, so several
// names sharing one number do no harm.
const NameValue kValues[] = {
    {"TRUE", 1},
    {"FALSE", 0},
    {"D3DZB_TRUE", D3DZB_TRUE},
    {"D3DZB_FALSE", D3DZB_FALSE},
    {"D3DBLEND_ZERO", D3DBLEND_ZERO},
    {"D3DBLEND_ONE", D3DBLEND_ONE},
    {"D3DBLEND_SRCCOLOR", D3DBLEND_SRCCOLOR},
    {"D3DBLEND_INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {"D3DBLEND_SRCALPHA", D3DBLEND_SRCALPHA},
    {"D3DBLEND_INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {"D3DBLEND_DESTALPHA", D3DBLEND_DESTALPHA},
    {"D3DBLEND_INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {"D3DBLEND_DESTCOLOR", D3DBLEND_DESTCOLOR},
    {"D3DBLEND_INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
    {"D3DBLENDOP_ADD", D3DBLENDOP_ADD},
    {"D3DBLENDOP_SUBTRACT", D3DBLENDOP_SUBTRACT},
    {"D3DBLENDOP_REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
    {"D3DBLENDOP_MIN", D3DBLENDOP_MIN},
    {"D3DBLENDOP_MAX", D3DBLENDOP_MAX},
    {"D3DCULL_NONE", D3DCULL_NONE},
    {"D3DCULL_CW", D3DCULL_CW},
    {"D3DCULL_CCW", D3DCULL_CCW},
    {"D3DCMP_NEVER", D3DCMP_NEVER},
    {"D3DCMP_LESS", D3DCMP_LESS},
    {"D3DCMP_EQUAL", D3DCMP_EQUAL},
    {"D3DCMP_LESSEQUAL", D3DCMP_LESSEQUAL},
    {"D3DCMP_GREATER", D3DCMP_GREATER},
    {"D3DCMP_NOTEQUAL", D3DCMP_NOTEQUAL},
    {"D3DCMP_GREATEREQUAL", D3DCMP_GREATEREQUAL},
    {"D3DCMP_ALWAYS", D3DCMP_ALWAYS},
    {"D3DMCS_MATERIAL", D3DMCS_MATERIAL},
    {"D3DMCS_COLOR1", D3DMCS_COLOR1},
    {"D3DMCS_COLOR2", D3DMCS_COLOR2},
    {"D3DTOP_DISABLE", D3DTOP_DISABLE},
    {"D3DTOP_SELECTARG1", D3DTOP_SELECTARG1},
    {"D3DTOP_SELECTARG2", D3DTOP_SELECTARG2},
    {"D3DTOP_MODULATE", D3DTOP_MODULATE},
    {"D3DTA_DIFFUSE", D3DTA_DIFFUSE},
    {"D3DTA_CURRENT", D3DTA_CURRENT},
    {"D3DTA_TEXTURE", D3DTA_TEXTURE},
    {"D3DTEXF_NONE", D3DTEXF_NONE},
    {"D3DTEXF_POINT", D3DTEXF_POINT},
    {"D3DTEXF_LINEAR", D3DTEXF_LINEAR},
    {"D3DTEXF_ANISOTROPIC", D3DTEXF_ANISOTROPIC},
    {"D3DTADDRESS_WRAP", D3DTADDRESS_WRAP},
    {"D3DTADDRESS_MIRROR", D3DTADDRESS_MIRROR},
    {"D3DTADDRESS_CLAMP", D3DTADDRESS_CLAMP},
};

// Returns the first entry whose name matches exactly, case included; out is left untouched on a
// miss.
bool Lookup(const NameValue* table, size_t count, const std::string& name, uint32_t* out) {
  for (size_t i = 0; i < count; ++i) {
    if (name == table[i].name) {
      *out = table[i].value;
      return true;
    }
  }
  return false;
}

const char* NameOf(const NameValue* table, size_t count, uint32_t value) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].value == value) return table[i].name;
  // Unknown values print as "?", and a value listed under two names gives the first.
  return "?";
}

// Valid only on arrays, not on pointers.
#define HCOUNT(t) (sizeof(t) / sizeof((t)[0]))

// The blanks of the word splitter below (the "C" locale's isspace): a line
// trimmed of them is empty exactly when it holds no word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Strips blanks from both ends; an all-blank string gives "".
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Splits on runs of blanks: " a \tb " gives "a" and "b", and a blank-only string gives no words.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool IsIdentifier(const std::string& s) {
  // A letter or underscore first, then letters, digits or underscores: "_t2" passes, while "2t"
  // and "" fail.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A float in the "C" locale; the whole word must be consumed.
bool ParseFloat(const std::string& s, float* out) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  float v = 0;
  in >> v;
  // The eof test rejects trailing characters, so "1.5x" fails; values that fail to convert or are
  // not finite are refused too.
  if (in.fail() || !in.eof() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// A state value: a name of the table, or a decimal or 0x hexadecimal integer.
bool ParseValue(const std::string& s, DWORD* out) {
  uint32_t v;
  // Table names are tried before numbers.
  if (Lookup(kValues, HCOUNT(kValues), s, &v)) {
    *out = v;
    return true;
  }
  // Signs are refused because strtoull would accept "-1" and wrap it to a huge value.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 reads "16", "0x10" and the octal "020" all as 16.
  unsigned long long n = std::strtoull(s.c_str(), &end, 0);
  // The whole word must be consumed and the result must fit 32 bits, so "0x100000000" fails.
  if (errno != 0 || end == s.c_str() || *end != '\0' || n > 0xFFFFFFFFull) return false;
  *out = static_cast<DWORD>(n);
  return true;
}

// "NAME[3]" -> NAME and 3; "NAME" -> NAME and -1.
bool SplitIndex(const std::string& s, std::string* name, int* index) {
  // Only the first '[' counts: in "A[1][2]" the text between the brackets is "1][2", which holds
  // non-digits and fails.
  size_t open = s.find('[');
  if (open == std::string::npos) {
    *name = s;
    *index = -1;
    return true;
  }
  // At least one character must sit between the brackets and ']' must end the word, so "A[]" and
  // "A[1]x" fail.
  if (s.back() != ']' || open + 2 > s.size() - 1) return false;
  std::string digits = s.substr(open + 1, s.size() - open - 2);
  // One or two digits, so indices run from 0 to 99 here; the caller checks them against
  // HMAX_STAGES.
  if (digits.empty() || digits.size() > 2) return false;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *name = s.substr(0, open);
  *index = std::atoi(digits.c_str());
  return true;
}

}  // namespace

// Each state lookup fails on names outside its own table, which lets the parser try the three in
// turn.
bool HLookupRenderState(const std::string& name, D3DRENDERSTATETYPE* state) {
  uint32_t v;
  if (!Lookup(kRenderStates, HCOUNT(kRenderStates), name, &v)) return false;
  *state = static_cast<D3DRENDERSTATETYPE>(v);
  return true;
}
bool HLookupSamplerState(const std::string& name, D3DSAMPLERSTATETYPE* state) {
  uint32_t v;
  if (!Lookup(kSamplerStates, HCOUNT(kSamplerStates), name, &v)) return false;
  *state = static_cast<D3DSAMPLERSTATETYPE>(v);
  return true;
}
bool HLookupStageState(const std::string& name, D3DTEXTURESTAGESTATETYPE* state) {
  uint32_t v;
  if (!Lookup(kStageStates, HCOUNT(kStageStates), name, &v)) return false;
  *state = static_cast<D3DTEXTURESTAGESTATETYPE>(v);
  return true;
}
// Accepts numbers as well as names, unlike the three state lookups.
bool HLookupStateValue(const std::string& name, DWORD* value) { return ParseValue(name, value); }
const char* HRenderStateName(D3DRENDERSTATETYPE s) { return NameOf(kRenderStates, HCOUNT(kRenderStates), s); }
const char* HSamplerStateName(D3DSAMPLERSTATETYPE s) { return NameOf(kSamplerStates, HCOUNT(kSamplerStates), s); }
const char* HStageStateName(D3DTEXTURESTAGESTATETYPE s) { return NameOf(kStageStates, HCOUNT(kStageStates), s); }

// Builds a local source and assigns out only on success, so a failure leaves out unchanged.
bool HParseEffect(const char* data, size_t size, CHEffectSource* out, std::string* error) {
  CHEffectSource fx;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    // Messages read "line N: why", where N is the line being read when the problem was found.
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // Null data with size 0 is parsed as empty text, which ends at "no technique".
  if (!data && size > 0) return fail("no data");
  std::string text(data ? data : "", size);
  // Text holding a zero byte is refused before it is split into lines.
  if (text.find('\0') != std::string::npos) return fail("binary data");

  // Parameter names to their index, so that a long list is checked and
  // looked up in constant time per name.
  std::unordered_map<std::string, size_t> parameterIndex;
  auto addParameter = [&](const CHEffectParameter& p) {
    // emplace fails on a duplicate name. The stored index is the parameter's position in
    // fx.parameters, which texture assignments keep as their value.
    if (!parameterIndex.emplace(p.name, fx.parameters.size()).second) return false;
    fx.parameters.push_back(p);
    return true;
  };

  // Top holds declarations; technique and pass bodies each close with their own "end"; InCode
  // copies lines until "endglsl".
  enum { Top, InTechnique, InPass, InCode } where = Top;
  std::string codeName, codeText;
  int codeStart = 0;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (where == InCode) {
      // Code lines are kept raw, untrimmed and including "//" lines, each followed by a newline;
      // only a line that trims to "endglsl" closes the block.
      if (Trim(raw) == "endglsl") {
        fx.code[codeName] = codeText;
        where = Top;
      } else {
        codeText += raw;
        codeText += '\n';
      }
      continue;
    }
    std::string line = Trim(raw);
    // Only whole-line comments are skipped; a "//" after other words is read as a word.
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    // Normalise "a=b" to "a = b".
    std::string spaced;
    // "ZENABLE=TRUE" and "ZENABLE = TRUE" both split into the three words ZENABLE, =, TRUE.
    for (char c : line) {
      if (c == '=') spaced += " = ";
      else spaced += c;
    }
    std::vector<std::string> w = Words(spaced);
    if (w.empty()) continue;

    if (where == Top) {
      bool shared = false;
      size_t at = 0;
      // "shared" may prefix only a texture or float declaration; anything else after it fails
      // further down.
      if (w[0] == "shared") {
        shared = true;
        at = 1;
      }
      if (at < w.size() && w[at] == "texture") {
        if (w.size() != at + 2 || !IsIdentifier(w[at + 1])) return fail("expected: texture NAME");
        CHEffectParameter p;
        p.name = w[at + 1];
        p.type = D3DXPT_TEXTURE;
        p.shared = shared;
        if (!addParameter(p)) return fail("parameter " + p.name + " declared twice");
        continue;
      }
      if (at < w.size() && (w[at] == "float" || w[at] == "float2" || w[at] == "float3" || w[at] == "float4")) {
        CHEffectParameter p;
        p.type = D3DXPT_FLOAT;
        // The digit after "float" gives the size: in "float3", character 5 is '3', so the
        // parameter has 3 elements.
        p.elements = w[at] == "float" ? 1 : static_cast<UINT>(w[at][5] - '0');
        p.shared = shared;
        if (w.size() < at + 2 || !IsIdentifier(w[at + 1])) return fail("expected: " + w[at] + " NAME [= values]");
        p.name = w[at + 1];
        size_t v = at + 2;
        if (v < w.size()) {
          // With '=' there must be exactly one value per element: "float2 v = 1 2" passes, "float2
          // v = 1" fails.
          if (w[v] != "=" || w.size() != v + 1 + p.elements)
            return fail("expected " + std::to_string(p.elements) + " value(s) after '='");
          for (UINT i = 0; i < p.elements; ++i)
            if (!ParseFloat(w[v + 1 + i], &p.defaults[i])) return fail("bad number '" + w[v + 1 + i] + "'");
        }
        if (!addParameter(p)) return fail("parameter " + p.name + " declared twice");
        continue;
      }
      // Reached only when "shared" prefixes something that is not a parameter.
      if (shared) return fail("'shared' must precede a parameter");
      if (w[0] == "technique") {
        if (w.size() != 2 || !IsIdentifier(w[1])) return fail("expected: technique NAME");
        // A technique opens; passes are added to the last technique in the list.
        fx.techniques.push_back(CHEffectTechnique{w[1], {}});
        where = InTechnique;
        continue;
      }
      if (w[0] == "glsl") {
        if (w.size() != 2 || !IsIdentifier(w[1])) return fail("expected: glsl NAME");
        // Code block names are unique; shader references to them are checked only after the whole
        // file has been read.
        if (fx.code.count(w[1])) return fail("code block " + w[1] + " declared twice");
        codeName = w[1];
        codeText.clear();
        // Kept so that an unclosed block reports its opening line rather than the last line.
        codeStart = lineNo;
        where = InCode;
        continue;
      }
      return fail("unknown declaration '" + w[0] + "'");
    }

    if (where == InTechnique) {
      if (w[0] == "end" && w.size() == 1) {
        // A technique must hold at least one pass before its "end".
        if (fx.techniques.back().passes.empty()) return fail("technique without passes");
        where = Top;
        continue;
      }
      if (w[0] == "pass") {
        if (w.size() != 2 || !IsIdentifier(w[1])) return fail("expected: pass NAME");
        // Each pass starts with no states and no shaders; assignment lines fill it until its
        // "end".
        fx.techniques.back().passes.push_back(CHEffectPass{w[1], {}, {}, {}});
        where = InPass;
        continue;
      }
      return fail("expected 'pass' or 'end' in a technique");
    }

    // In a pass.
    if (w[0] == "end" && w.size() == 1) {
      where = InTechnique;
      continue;
    }
    // After spacing, every assignment must be exactly STATE = VALUE, so "a = b c" fails.
    if (w.size() != 3 || w[1] != "=") return fail("expected: STATE = VALUE");
    CHEffectPass& pass = fx.techniques.back().passes.back();
    if (w[0] == "vertexshader" || w[0] == "pixelshader") {
      if (!IsIdentifier(w[2])) return fail("bad shader name");
      (w[0] == "vertexshader" ? pass.vertexShader : pass.pixelShader) = w[2];
      continue;
    }
    std::string name;
    int index = -1;
    // "texture[0]" splits into "texture" and 0; a word without brackets gets index -1.
    if (!SplitIndex(w[0], &name, &index)) return fail("bad stage index in '" + w[0] + "'");
    // Index -1 means no index; anything from HMAX_STAGES up is refused.
    if (index >= static_cast<int>(HMAX_STAGES)) return fail("stage index out of range in '" + w[0] + "'");
    CHStateAssignment a;
    // A texture assignment stores the parameter's index rather than a state value, so
    // ApplyTextures reads whatever texture that parameter holds when the pass is applied.
    if (name == "texture") {
      if (index < 0) return fail("texture needs a stage: texture[N]");
      auto found = parameterIndex.find(w[2]);
      // The name must belong to a declared texture parameter; a float parameter of that name is
      // refused.
      if (found == parameterIndex.end() || fx.parameters[found->second].type != D3DXPT_TEXTURE)
        return fail("unknown texture parameter '" + w[2] + "'");
      a.kind = CHStateAssignment::Texture;
      a.stage = static_cast<UINT>(index);
      a.value = static_cast<DWORD>(found->second);
      pass.states.push_back(a);
      continue;
    }
    D3DRENDERSTATETYPE rs;
    D3DSAMPLERSTATETYPE ss;
    D3DTEXTURESTAGESTATETYPE ts;
    // Names are tried as render, then sampler, then stage states; render states must have no
    // index, while the other two must have one.
    if (HLookupRenderState(name, &rs)) {
      if (index >= 0) return fail(name + " takes no stage index");
      a.kind = CHStateAssignment::RenderState;
      a.state = rs;
    } else if (HLookupSamplerState(name, &ss)) {
      if (index < 0) return fail(name + " needs a sampler index");
      a.kind = CHStateAssignment::SamplerState;
      a.state = ss;
      a.stage = static_cast<UINT>(index);
    } else if (HLookupStageState(name, &ts)) {
      if (index < 0) return fail(name + " needs a stage index");
      a.kind = CHStateAssignment::StageState;
      a.state = ts;
      a.stage = static_cast<UINT>(index);
    } else {
      return fail("unknown state '" + name + "'");
    }
    // The value is checked only for syntax and range, not against the state it is assigned to.
    if (!ParseValue(w[2], &a.value)) return fail("bad value '" + w[2] + "'");
    pass.states.push_back(a);
  }
  if (where == InCode) {
    lineNo = codeStart;
    return fail("glsl block without endglsl");
  }
  // Reaching the end of the text inside a technique or a pass fails.
  if (where != Top) return fail("missing 'end' at end of file");
  if (fx.techniques.empty()) return fail("no technique");
  // Shader references are checked last, so glsl blocks may come before or after the passes that
  // name them.
  for (auto& t : fx.techniques)
    for (auto& p : t.passes) {
      if (!p.vertexShader.empty() && !fx.code.count(p.vertexShader))
        return fail("pass " + p.name + ": no glsl block " + p.vertexShader);
      if (!p.pixelShader.empty() && !fx.code.count(p.pixelShader))
        return fail("pass " + p.name + ": no glsl block " + p.pixelShader);
    }
  *out = std::move(fx);
  return true;
}

// ---------------------------------------------------------------------------
// CHEffectBase

CHEffectBase::CHEffectBase(IDirect3DDevice9* device, const CHEffectSource& source, ID3DXEffectPool* pool)
    : m_Device(device), m_Source(source) {
  // Only a CHEffectPool is used; with any other pool every parameter gets its own value. The pool
  // reference is held until the destructor.
  auto* shared = dynamic_cast<CHEffectPool*>(pool);
  if (shared) {
    m_Pool = shared;
    m_Pool->AddRef();
  }
  for (auto& p : m_Source.parameters) {
    // Shared parameters look up one value by name in the pool, so effects on the same pool read
    // and write the same floats and texture.
    std::shared_ptr<CHEffectPool::Value> v =
        (p.shared && shared) ? shared->Get(p.name) : std::make_shared<CHEffectPool::Value>();
    // The first effect to create a shared value gives it its defaults; later effects keep whatever
    // it holds.
    if (!v->initialised) {
      std::memcpy(v->f, p.defaults, sizeof v->f);
      v->initialised = true;
    }
    m_Values.push_back(std::move(v));
  }
}

CHEffectBase::~CHEffectBase() {
  // Textures saved by a Begin that never reached End still hold references, which are released
  // here.
  for (auto& s : m_Saved)
    if (s.texture) s.texture->Release();
  m_Values.clear();
  if (m_Pool) m_Pool->Release();
}

int CHEffectBase::FindParameter(D3DXHANDLE handle) const {
  if (!handle) return -1;
  // Handles are the c_str pointers that GetParameter and GetParameterByName return, so they are
  // matched by address first; a plain name string falls through to the comparison by text.
  for (size_t i = 0; i < m_Source.parameters.size(); ++i)
    if (m_Source.parameters[i].name.c_str() == handle) return static_cast<int>(i);
  for (size_t i = 0; i < m_Source.parameters.size(); ++i)
    if (m_Source.parameters[i].name == handle) return static_cast<int>(i);
  return -1;
}

HRESULT CHEffectBase::GetDesc(D3DXEFFECT_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Parameters = static_cast<UINT>(m_Source.parameters.size());
  desc->Techniques = static_cast<UINT>(m_Source.techniques.size());
  return S_OK;
}

D3DXHANDLE CHEffectBase::GetParameter(D3DXHANDLE parent, UINT index) {
  // Parameters have no children: a non-null parent or an index past the end gives null.
  if (parent || index >= m_Source.parameters.size()) return nullptr;
  return m_Source.parameters[index].name.c_str();
}

D3DXHANDLE CHEffectBase::GetParameterByName(D3DXHANDLE parent, const char* name) {
  if (parent || !name) return nullptr;
  for (auto& p : m_Source.parameters)
    if (p.name == name) return p.name.c_str();
  return nullptr;
}

HRESULT CHEffectBase::GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) {
  int i = FindParameter(parameter);
  if (i < 0 || !desc) return D3DERR_INVALIDCALL;
  const CHEffectParameter& p = m_Source.parameters[i];
  desc->Name = p.name.c_str();
  desc->Type = p.type;
  // Textures are objects; floats are scalars when they have one element and vectors otherwise.
  desc->Class = p.type == D3DXPT_TEXTURE ? D3DXPC_OBJECT : (p.elements == 1 ? D3DXPC_SCALAR : D3DXPC_VECTOR);
  desc->Elements = p.elements;
  desc->Flags = p.shared ? D3DX_PARAMETER_SHARED : 0;
  return S_OK;
}

D3DXHANDLE CHEffectBase::GetTechnique(UINT index) {
  if (index >= m_Source.techniques.size()) return nullptr;
  return m_Source.techniques[index].name.c_str();
}

D3DXHANDLE CHEffectBase::GetTechniqueByName(const char* name) {
  if (!name) return nullptr;
  for (auto& t : m_Source.techniques)
    if (t.name == name) return t.name.c_str();
  return nullptr;
}

HRESULT CHEffectBase::SetTechnique(D3DXHANDLE technique) {
  // The technique cannot change between Begin and End, because the saved states belong to the
  // technique that was begun.
  if (!technique || m_InBegin) return D3DERR_INVALIDCALL;
  for (size_t i = 0; i < m_Source.techniques.size(); ++i)
    if (m_Source.techniques[i].name.c_str() == technique || m_Source.techniques[i].name == technique) {
      m_Technique = static_cast<int>(i);
      return S_OK;
    }
  return D3DERR_INVALIDCALL;
}

// Sources from HParseEffect always have at least one technique.
D3DXHANDLE CHEffectBase::GetCurrentTechnique() { return m_Source.techniques[m_Technique].name.c_str(); }

HRESULT CHEffectBase::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) {
  int i = FindParameter(parameter);
  if (i < 0 || m_Source.parameters[i].type != D3DXPT_TEXTURE) return D3DERR_INVALIDCALL;
  // The new texture is referenced before the old one is released, so setting the same texture
  // again cannot drop its count to zero.
  if (texture) texture->AddRef();
  if (m_Values[i]->texture) m_Values[i]->texture->Release();
  m_Values[i]->texture = texture;
  return S_OK;
}

HRESULT CHEffectBase::SetFloat(D3DXHANDLE parameter, float value) {
  int i = FindParameter(parameter);
  if (i < 0 || m_Source.parameters[i].type != D3DXPT_FLOAT) return D3DERR_INVALIDCALL;
  // Only element 0 is written; the rest of a vector keeps its values.
  m_Values[i]->f[0] = value;
  return S_OK;
}

HRESULT CHEffectBase::GetFloat(D3DXHANDLE parameter, float* value) {
  int i = FindParameter(parameter);
  if (i < 0 || !value || m_Source.parameters[i].type != D3DXPT_FLOAT) return D3DERR_INVALIDCALL;
  *value = m_Values[i]->f[0];
  return S_OK;
}

HRESULT CHEffectBase::SetVector(D3DXHANDLE parameter, const float* xyzw) {
  int i = FindParameter(parameter);
  if (i < 0 || !xyzw || m_Source.parameters[i].type != D3DXPT_FLOAT) return D3DERR_INVALIDCALL;
  // Copies as many floats as the parameter has elements, so a float4 parameter reads four floats
  // from xyzw.
  for (UINT k = 0; k < m_Source.parameters[i].elements; ++k) m_Values[i]->f[k] = xyzw[k];
  return S_OK;
}

const CHEffectPass* CHEffectBase::ActivePassRecord() const {
  if (m_ActivePass < 0) return nullptr;
  return &m_Source.techniques[m_Technique].passes[m_ActivePass];
}

HRESULT CHEffectBase::Begin(UINT* passes, DWORD flags) {
  // A second Begin before End is refused.
  if (m_InBegin || !m_Device) return D3DERR_INVALIDCALL;
  const CHEffectTechnique& t = m_Source.techniques[m_Technique];
  // Save every state any pass assigns, once.
  for (auto& s : m_Saved)
    if (s.texture) s.texture->Release();
  // References left by a Begin that never reached End are given back before saving again.
  m_Saved.clear();
  for (auto& pass : t.passes) {
    for (auto& a : pass.states) {
      bool seen = false;
      // Each state is saved once, at its value before any pass, so two passes that both set
      // ZENABLE save it once; textures match on stage alone.
      for (auto& s : m_Saved)
        if (s.kind == a.kind && s.stage == a.stage && (a.kind == CHStateAssignment::Texture || s.state == a.state))
          seen = true;
      if (seen) continue;
      Saved s{a.kind, a.stage, a.state, 0, nullptr};
      switch (a.kind) {
        case CHStateAssignment::RenderState:
          m_Device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), &s.value);
          break;
        case CHStateAssignment::SamplerState:
          m_Device->GetSamplerState(a.stage, static_cast<D3DSAMPLERSTATETYPE>(a.state), &s.value);
          break;
        case CHStateAssignment::StageState:
          m_Device->GetTextureStageState(a.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(a.state), &s.value);
          break;
        case CHStateAssignment::Texture:
          // The texture reference received here is kept until End sets the texture back.
          m_Device->GetTexture(a.stage, &s.texture);
          break;
      }
      m_Saved.push_back(s);
    }
  }
  m_InBegin = true;
  // The caller runs BeginPass and EndPass over this many passes.
  if (passes) *passes = static_cast<UINT>(t.passes.size());
  return S_OK;
}

HRESULT CHEffectBase::ApplyTextures(const CHEffectPass& pass) {
  HRESULT result = S_OK;
  // All texture assignments are attempted; a failure does not stop the rest, and the last failing
  // result is returned.
  for (auto& a : pass.states)
    if (a.kind == CHStateAssignment::Texture) {
      HRESULT hr = m_Device->SetTexture(a.stage, m_Values[a.value]->texture);
      if (FAILED(hr)) result = hr;
    }
  return result;
}

HRESULT CHEffectBase::BeginPass(UINT pass) {
  const CHEffectTechnique& t = m_Source.techniques[m_Technique];
  // Needs an open Begin, no pass already open, and a pass number within the technique.
  if (!m_InBegin || m_ActivePass >= 0 || pass >= t.passes.size()) return D3DERR_INVALIDCALL;
  const CHEffectPass& p = t.passes[pass];
  // States are set in file order, so a later line for the same state wins.
  for (auto& a : p.states) {
    switch (a.kind) {
      case CHStateAssignment::RenderState:
        m_Device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), a.value);
        break;
      case CHStateAssignment::SamplerState:
        m_Device->SetSamplerState(a.stage, static_cast<D3DSAMPLERSTATETYPE>(a.state), a.value);
        break;
      case CHStateAssignment::StageState:
        m_Device->SetTextureStageState(a.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(a.state), a.value);
        break;
      case CHStateAssignment::Texture:
        break;
    }
  }
  HRESULT hr = ApplyTextures(p);
  // If a texture fails, the states above stay set but the pass is not marked open.
  if (FAILED(hr)) return hr;
  m_ActivePass = static_cast<int>(pass);
  // The pass is marked open before OnApplyPass runs, and the hook's result is what the caller
  // gets.
  return OnApplyPass(p);
}

// Re-sends the textures and calls OnApplyPass again, so parameter changes made inside a pass reach
// the device; fixed states are not set again.
HRESULT CHEffectBase::CommitChanges() {
  const CHEffectPass* p = ActivePassRecord();
  if (!p) return D3DERR_INVALIDCALL;
  HRESULT hr = ApplyTextures(*p);
  if (FAILED(hr)) return hr;
  return OnApplyPass(*p);
}

HRESULT CHEffectBase::EndPass() {
  if (m_ActivePass < 0) return D3DERR_INVALIDCALL;
  // The pass is marked closed before OnEndPass runs.
  m_ActivePass = -1;
  OnEndPass();
  return S_OK;
}

HRESULT CHEffectBase::End() {
  if (!m_InBegin) return D3DERR_INVALIDCALL;
  // End also closes a pass left open.
  if (m_ActivePass >= 0) {
    m_ActivePass = -1;
    OnEndPass();
  }
  // Every saved state is set back, so the device ends as it was before Begin, even for states that
  // only later passes set.
  for (auto& s : m_Saved) {
    switch (s.kind) {
      case CHStateAssignment::RenderState:
        m_Device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.value);
        break;
      case CHStateAssignment::SamplerState:
        m_Device->SetSamplerState(s.stage, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
        break;
      case CHStateAssignment::StageState:
        m_Device->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), s.value);
        break;
      case CHStateAssignment::Texture:
        m_Device->SetTexture(s.stage, s.texture);
        // Drops the reference Begin took.
        if (s.texture) s.texture->Release();
        s.texture = nullptr;
        break;
    }
  }
  m_Saved.clear();
  m_InBegin = false;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Utilities

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool) {
  // A pool shares parameter values by name among effects created with it.
  if (!pool) return D3DERR_INVALIDCALL;
  *pool = new CHEffectPool();
  return S_OK;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT size, const void* defines,
                         const void* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         std::string* messages) {
  // The out pointer is cleared first, so every early return leaves it null.
  if (effect) *effect = nullptr;
  // Defines, include handlers and flags are not supported: any non-null or non-zero one is
  // refused.
  if (!device || !effect || (!data && size) || defines || include || flags) return D3DERR_INVALIDCALL;
  CHEffectSource source;
  std::string error;
  if (!HParseEffect(static_cast<const char*>(data), size, &source, &error)) {
    // A parse failure returns D3DXERR_INVALIDDATA with the "line N: why" text in messages.
    if (messages) *messages = error;
    return D3DXERR_INVALIDDATA;
  }
  // The device builds the effect object from the parsed source.
  return device->CreateEffect(source, pool, effect, messages);
}
