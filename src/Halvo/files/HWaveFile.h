// A RIFF WAVE sound file: its format record and its sample data, read from
// disk. The sound buffers read their samples through it and rewind it to fill
// themselves again.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/HResult.h"

// Result of an operation on a wave file that is not open.
constexpr HRESULT HWAVE_NOT_OPEN = static_cast<HRESULT>(0x800401F0u);

// The wave format record: the fields of the "fmt " chunk; extra bytes only
// for formats other than PCM.
struct CHWaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
  std::vector<uint8_t> extra;
};

class CHWaveFile {
 public:
  CHWaveFile();
  ~CHWaveFile();
  CHWaveFile(const CHWaveFile&) = delete;
  CHWaveFile& operator=(const CHWaveFile&) = delete;

  // Opens a file (an engine path) for reading: finds the "fmt " and "data"
  // chunks inside the "RIFF"/"WAVE" chunk, in any order. E_INVALIDARG for a
  // null name, E_FAIL for a missing, truncated or malformed file.
  HRESULT Open(const char* name);
  // Size of the sample data in bytes as found by Open; 0 before.
  uint32_t GetSize() const { return m_Size; }
  // The format record; null until a format was read.
  const CHWaveFormat* GetFormat() const { return m_Format.get(); }
  // Back to the first sample.
  HRESULT ResetFile();
  // Copies up to count bytes of sample data from the current position; read
  // receives the number copied (fewer at the end of the data, then 0).
  HRESULT Read(uint8_t* buffer, uint32_t count, uint32_t* read);
  HRESULT Close();

 private:
  HRESULT ReadFormat();
  // Looks for a chunk inside the RIFF chunk; offset and size of its data.
  bool FindChunk(const char id[4], uint32_t* offset, uint32_t* size) const;

  std::unique_ptr<CHWaveFormat> m_Format;
  std::vector<uint8_t> m_File;  // the whole file
  bool m_Open = false;
  uint32_t m_RiffEnd = 0;    // end of the RIFF chunk's data within the file
  uint32_t m_DataOffset = 0;
  uint32_t m_DataLeft = 0;   // bytes of sample data not yet read
  uint32_t m_Size = 0;
};
