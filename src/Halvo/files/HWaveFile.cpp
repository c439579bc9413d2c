/*
 * Loads a whole RIFF WAVE file into memory, decodes its format chunk into a CHWaveFormat and then
 * hands out the bytes of its data chunk in order. Open reads the file. ReadFormat bounds the RIFF
 * chunk and decodes the format. ResetFile finds the data chunk and sets the read cursor, and Read
 * copies forward from that cursor. FindChunk is the one walker over chunk headers that both use,
 * and Close frees the buffer but keeps the format record and the size.
 */
#include "Halvo/files/HWaveFile.h"

#include <cstring>
#include <string>

#include "platform/HFileSystem.h"

namespace {

// Assembles a little-endian value: the bytes 10 00 00 00 give 16.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

CHWaveFile::CHWaveFile() = default;

CHWaveFile::~CHWaveFile() { Close(); }

HRESULT CHWaveFile::Open(const char* name) {
  if (!name) return E_INVALIDARG;
  // The format is dropped first because Close leaves it alone; otherwise a failed Open would still
  // show the previous file's format.
  m_Format.reset();
  Close();
  m_Size = 0;

  if (ReadWholeFile(name, &m_File) != HReadStatus::Ok) {
    m_File.clear();
    return E_FAIL;
  }
  m_Open = true;
  if (FAILED(ReadFormat())) {
    Close();
    return E_FAIL;
  }
  HRESULT hr = ResetFile();
  if (FAILED(hr)) {
    m_Format.reset();
    Close();
    return hr;
  }
  // ResetFile has just set m_DataLeft to the data chunk's full size, and that becomes the size
  // GetSize reports.
  m_Size = m_DataLeft;
  return S_OK;
}

HRESULT CHWaveFile::ReadFormat() {
  // The first chunk must be "RIFF" of form type "WAVE".
  if (m_File.size() < 12 || std::memcmp(m_File.data(), "RIFF", 4) != 0 ||
      std::memcmp(m_File.data() + 8, "WAVE", 4) != 0)
    return E_FAIL;
  // The RIFF chunk ends where it says, or where the file ends when it is cut.
  uint64_t riffEnd = 8 + static_cast<uint64_t>(ReadU32(m_File.data() + 4));
  // The sum is formed in 64 bits so that a size field near the 32-bit limit cannot wrap; a
  // 100-byte file that claims 200 bytes gets an end of 100.
  m_RiffEnd = static_cast<uint32_t>(riffEnd < m_File.size() ? riffEnd : m_File.size());

  uint32_t offset = 0, size = 0;
  if (!FindChunk("fmt ", &offset, &size) || size < 16) return E_FAIL;
  const uint8_t* p = m_File.data() + offset;
  auto format = std::make_unique<CHWaveFormat>();
  format->formatTag = ReadU16(p);
  format->channels = ReadU16(p + 2);
  format->samplesPerSec = ReadU32(p + 4);
  format->avgBytesPerSec = ReadU32(p + 8);
  format->blockAlign = ReadU16(p + 12);
  format->bitsPerSample = ReadU16(p + 14);
  if (format->formatTag != 1) {
    // Other formats carry a count of extra bytes and those bytes.
    if (size < 18) return E_FAIL;
    format->extraSize = ReadU16(p + 16);
    // size is at least 18 here, so this subtraction cannot wrap.
    if (format->extraSize > size - 18) return E_FAIL;
    format->extra.assign(p + 18, p + 18 + format->extraSize);
  }
  m_Format = std::move(format);
  return S_OK;
}

bool CHWaveFile::FindChunk(const char id[4], uint32_t* offset, uint32_t* size) const {
  uint64_t position = 12;  // after "RIFF", its size and "WAVE"
  // The loop stops once fewer than 8 header bytes remain, and the first chunk with a matching id
  // decides the result, even when that chunk is refused.
  while (position + 8 <= m_RiffEnd) {
    const uint8_t* header = m_File.data() + position;
    uint64_t chunkSize = ReadU32(header + 4);
    uint64_t dataOffset = position + 8;
    if (std::memcmp(header, id, 4) == 0) {
      // A chunk that runs past the end of the file is cut: refuse it.
      if (dataOffset + chunkSize > m_RiffEnd) return false;
      *offset = static_cast<uint32_t>(dataOffset);
      *size = static_cast<uint32_t>(chunkSize);
      return true;
    }
    // Chunks are padded to an even size.
    position = dataOffset + chunkSize + (chunkSize & 1);
  }
  return false;
}

HRESULT CHWaveFile::ResetFile() {
  if (!m_Open) return HWAVE_NOT_OPEN;
  uint32_t offset = 0, size = 0;
  if (!FindChunk("data", &offset, &size)) return E_FAIL;
  m_DataOffset = offset;
  m_DataLeft = size;
  return S_OK;
}

HRESULT CHWaveFile::Read(uint8_t* buffer, uint32_t count, uint32_t* read) {
  if (!m_Open) return HWAVE_NOT_OPEN;
  if (!buffer || !read) return E_INVALIDARG;
  *read = 0;
  uint32_t n = count < m_DataLeft ? count : m_DataLeft;
  if (n > 0) std::memcpy(buffer, m_File.data() + m_DataOffset, n);
  m_DataOffset += n;
  m_DataLeft -= n;
  *read = n;
  return S_OK;
}

HRESULT CHWaveFile::Close() {
  m_Open = false;
  m_File.clear();
  m_File.shrink_to_fit();
  m_DataOffset = 0;
  m_DataLeft = 0;
  m_RiffEnd = 0;
  return S_OK;
}
