// Shared set-up of the fuzzing harnesses: each harness writes the fuzzer's
// bytes to the file its reader opens and runs the reader on the null
// backends, in a private working folder that holds a copy of the generated
// data set's archive (so files the input names, such as meshes, textures and
// effects, are there to be loaded).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Runs once per process: private folder, null backends, engine globals with
// the renderer on the null device, archive scanned, log silenced. With
// withArchive false the folder holds no archive (for the archive harness).
void HFuzzSetUp(bool withArchive = true);

// Writes bytes to a path below the private folder ("Halvo/Objects/f.adf").
void HFuzzWrite(const std::string& path, const uint8_t* data, size_t size);

// Reads bytes from the input in order; past the end every read gives 0.
class CHFuzzInput {
 public:
  CHFuzzInput(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
  uint8_t Byte() { return m_Pos < m_Size ? m_Data[m_Pos++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  float Float() {
    uint32_t bits = U32();
    float f;
    static_assert(sizeof f == sizeof bits);
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
  }
  // The rest of the input.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(m_Data + m_Pos), m_Size - m_Pos);
    m_Pos = m_Size;
    return rest;
  }
  bool Empty() const { return m_Pos >= m_Size; }

 private:
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_Pos = 0;
};
