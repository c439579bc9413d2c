// Helpers shared by the tests: a private working folder, file fixtures and a
// log capture.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/HLog.h"

namespace testutil {

// Makes a fresh folder, changes into it, and on destruction changes back and
// removes it. The engine resolves every data path from the working folder.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvo-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    m_Path = mkdtemp(buffer.data());
    m_Previous = std::filesystem::current_path();
    std::filesystem::current_path(m_Path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(m_Previous, ec);
    std::filesystem::remove_all(m_Path, ec);
  }
  const std::filesystem::path& Path() const { return m_Path; }

 private:
  std::filesystem::path m_Path;
  std::filesystem::path m_Previous;
};

// Writes bytes to a path relative to the working folder, creating folders.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects every log text while it lives.
class LogCapture {
 public:
  LogCapture() {
    HLogSetSink([this](const std::string& text) { m_Lines.push_back(text); });
  }
  ~LogCapture() { HLogSetSink(nullptr); }
  const std::vector<std::string>& Lines() const { return m_Lines; }
  bool Contains(const std::string& text) const {
    for (const auto& line : m_Lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::vector<std::string> m_Lines;
};

}  // namespace testutil
