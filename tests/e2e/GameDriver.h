// Drives the real game binary from outside, as a player would: a private X
// server, the game process, real X key and mouse events sent with xdotool,
// and screenshots of the root window read back as pixels.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace gamedriver {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs a program (looked up in PATH) with fixed arguments, waits for it and
// returns its exit status (-1 when it could not run).
inline int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveProgram(const std::string& name) {
  return Run({"sh", "-c", "command -v " + name + " >/dev/null"}) == 0;
}

// Runs a fixed command line of the test and returns its standard output.
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A private Xvfb server on the first free display number, with a screen of
// the given size ("1024x768x24": the game's window then covers the root
// window).
class PrivateDisplay {
 public:
  ~PrivateDisplay() {
    if (m_Pid > 0) {
      kill(m_Pid, SIGTERM);
      waitpid(m_Pid, nullptr, 0);
    }
  }

  bool Start(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&m_Pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) m_Pid = -1;
    close(fds[1]);
    std::string number;
    char c = 0;
    while (m_Pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (m_Pid <= 0 || number.empty()) return false;
    m_Name = ":" + number;
    return true;
  }
  const std::string& Name() const { return m_Name; }

 private:
  pid_t m_Pid = -1;
  std::string m_Name;
};

struct Rect {
  int x, y, w, h;
};

// A screenshot: 8-bit RGB rows, top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  bool Empty() const { return width <= 0 || height <= 0; }
  int Luma(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
  }
  Rect Clip(Rect r) const {
    const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
    const int x1 = std::clamp(r.x + r.w, 0, width), y1 = std::clamp(r.y + r.h, 0, height);
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Rect Whole() const { return {0, 0, width, height}; }
  // The share of the area's pixels brighter than the threshold.
  double LitShare(Rect r, int threshold = 24) const {
    r = Clip(r);
    if (r.w <= 0 || r.h <= 0) return 0.0;
    size_t lit = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) lit += Luma(x, y) > threshold;
    return static_cast<double>(lit) / (static_cast<double>(r.w) * r.h);
  }
};

// The share of the area's pixels whose brightness differs by more than the
// threshold between two pictures of one size.
inline double Changed(const Image& a, const Image& b, Rect r, int threshold = 40) {
  if (a.Empty() || a.width != b.width || a.height != b.height) return 1.0;
  r = a.Clip(r);
  if (r.w <= 0 || r.h <= 0) return 0.0;
  size_t changed = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) changed += std::abs(a.Luma(x, y) - b.Luma(x, y)) > threshold;
  return static_cast<double>(changed) / (static_cast<double>(r.w) * r.h);
}

// The part of a picture inside the rectangle, resampled (nearest pixel) to
// the given size: a picture that the game drew scaled, at the game's size.
inline Image Resample(const Image& image, Rect from, int width, int height) {
  Image out;
  from = image.Clip(from);
  if (from.w <= 0 || from.h <= 0 || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    const int sy = from.y + static_cast<int>((static_cast<int64_t>(y) * 2 + 1) * from.h / (2 * height));
    for (int x = 0; x < width; ++x) {
      const int sx = from.x + static_cast<int>((static_cast<int64_t>(x) * 2 + 1) * from.w / (2 * width));
      const uint8_t* p = &image.rgb[(static_cast<size_t>(sy) * static_cast<size_t>(image.width) + sx) * 3];
      std::copy(p, p + 3, &out.rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3]);
    }
  }
  return out;
}

// Reads a binary PPM (P6, maxval 255) as xwdtopnm writes it.
inline Image ParsePpm(const std::string& data) {
  Image image;
  size_t pos = 0;
  auto token = [&]() {
    std::string t;
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (isspace(static_cast<unsigned char>(data[pos]))) {
        if (!t.empty()) break;
        ++pos;
      } else {
        t += data[pos++];
      }
    }
    return t;
  };
  if (token() != "P6") return image;
  const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str()), max = std::atoi(token().c_str());
  ++pos;  // the single white space before the pixels
  if (w <= 0 || h <= 0 || max != 255 || w > 8192 || h > 8192) return image;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  if (pos > data.size() || data.size() - pos < bytes) return image;
  image.width = w;
  image.height = h;
  image.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + bytes));
  return image;
}

// The root window of the display of the environment, as pixels.
inline Image Screenshot() { return ParsePpm(Capture("xwd -root -silent | xwdtopnm 2>/dev/null")); }

// Writes a screenshot as a PPM file (kept for a failed run's diagnosis).
inline void SavePpm(const Image& image, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
  std::fwrite(image.rgb.data(), 1, image.rgb.size(), f);
  std::fclose(f);
}

// A started game process; its exit status is kept once it has ended.
class GameProcess {
 public:
  GameProcess() = default;
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  ~GameProcess() { Stop(); }

  // Starts the program with the environment of the test plus the given
  // entries (which replace entries of the same name).
  bool Start(const std::string& program, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const auto& x : extra) replaced |= x.rfind(name, 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    return posix_spawn(&m_Pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
  }

  pid_t Pid() const { return m_Pid; }
  // The exit status once Running has seen the end.
  int Status() const { return m_Status; }

  // Ends the program (if it runs) so that Start may start it again.
  void Stop() {
    if (Running()) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
    m_Pid = -1;
    m_Status = kRunning;
  }

  bool Running() {
    if (m_Pid <= 0 || m_Status != kRunning) return false;
    int status = 0;
    if (waitpid(m_Pid, &status, WNOHANG) != m_Pid) return true;
    m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }

  // The exit status once the process ended within the timeout, else -1.
  int WaitExit(milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (Running() && Clock::now() < until) std::this_thread::sleep_for(milliseconds(50));
    return m_Status == kRunning ? -1 : m_Status;
  }

 private:
  static constexpr int kRunning = -1000;
  pid_t m_Pid = -1;
  int m_Status = kRunning;
};

// Takes screenshots until one satisfies the test (or the timeout passes, or
// the game is gone); each round may first do something (a key, a click).
// Returns the last screenshot and whether it satisfied the test.
struct Waited {
  bool ok = false;
  Image image;
};
inline Waited WaitForPicture(GameProcess& game, const std::function<bool(const Image&)>& test, milliseconds timeout,
                             const std::function<void()>& each = {}, milliseconds period = milliseconds(150)) {
  Waited result;
  const auto until = Clock::now() + timeout;
  for (;;) {
    if (each) each();
    result.image = Screenshot();
    if (!result.image.Empty() && test(result.image)) {
      result.ok = true;
      return result;
    }
    if (Clock::now() >= until || !game.Running()) return result;
    std::this_thread::sleep_for(period);
  }
}

}  // namespace gamedriver
