#include "platform/HFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToSlashes(const std::string& path) {
  std::string result = path;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

// Folder listings, so that finding a name without regard to case does not
// read the folder again for every file: keyed by the folder's device and
// inode (the same folder by any path, and "." follows the working folder),
// checked against the folder's modification time at every use. A listing
// read while the folder's time is too recent to tell a later change apart
// (file times are taken from a coarse clock) is not kept. The game's own
// writes drop every listing.
class CHFolderCache {
 public:
  enum class Lookup { Found, Missing, Unreadable };

  // The entry of the folder `folder` (whose stat is `st`) named `name`
  // exactly, else the first in byte order that matches without regard to case.
  Lookup Find(const std::string& folder, const struct stat& st, const std::string& name, std::string* match) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Key key{st.st_dev, st.st_ino};
    auto it = m_Folders.find(key);
    if (it == m_Folders.end() || it->second.mtime.tv_sec != st.st_mtim.tv_sec ||
        it->second.mtime.tv_nsec != st.st_mtim.tv_nsec) {
      Listing listing;
      listing.mtime = st.st_mtim;
      if (!Read(folder, &listing)) {
        if (it != m_Folders.end()) m_Folders.erase(it);
        return Lookup::Unreadable;
      }
      if (!Settled(st.st_mtim)) return Search(listing, name, match);
      if (m_Folders.size() >= kMaxFolders) m_Folders.clear();
      it = m_Folders.insert_or_assign(key, std::move(listing)).first;
    }
    return Search(it->second, name, match);
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Folders.clear();
  }

 private:
  static constexpr size_t kMaxFolders = 512;
  using Key = std::pair<dev_t, ino_t>;
  struct Listing {
    struct timespec mtime;
    std::vector<std::string> names;  // in byte order
    std::vector<std::string> lower;  // the same names lower-cased, in the same order
  };

  static bool Read(const std::string& folder, Listing* listing) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      listing->names.push_back(std::move(name));
    }
    closedir(dir);
    std::sort(listing->names.begin(), listing->names.end());
    listing->lower.reserve(listing->names.size());
    for (const std::string& name : listing->names) {
      std::string lower = name;
      for (char& c : lower) c = LowerAscii(c);
      listing->lower.push_back(std::move(lower));
    }
    return true;
  }

  // True when a change made from now on gives the folder another time.
  static bool Settled(const struct timespec& mtime) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const int64_t age = (static_cast<int64_t>(now.tv_sec) - mtime.tv_sec) * 1000000000LL + (now.tv_nsec - mtime.tv_nsec);
    return age > 50000000LL;  // 50 ms: well above the coarse clock's tick
  }

  static Lookup Search(const Listing& listing, const std::string& name, std::string* match) {
    if (std::binary_search(listing.names.begin(), listing.names.end(), name)) {
      *match = name;
      return Lookup::Found;
    }
    std::string lower = name;
    for (char& c : lower) c = LowerAscii(c);
    // Names in byte order: the first that matches is the one to take.
    for (size_t i = 0; i < listing.lower.size(); ++i)
      if (listing.lower[i] == lower) {
        *match = listing.names[i];
        return Lookup::Found;
      }
    return Lookup::Missing;
  }

  std::mutex m_Mutex;
  std::map<Key, Listing> m_Folders;
};

CHFolderCache& FolderCache() {
  static CHFolderCache cache;
  return cache;
}

// ResolvePath, and whether every component was found.
std::string Resolve(const std::string& path, bool* exists) {
  std::string input = ToSlashes(path);
  *exists = false;
  if (input.empty()) return input;

  std::string result;
  size_t pos = 0;
  if (input[0] == '/') {
    result = "/";
    pos = 1;
  }
  // Once a component is missing nothing below it can exist: the rest is kept
  // as written without further look-ups.
  bool missing = false;
  bool first = true;
  while (pos <= input.size()) {
    size_t slash = input.find('/', pos);
    if (slash == std::string::npos) slash = input.size();
    std::string component = input.substr(pos, slash - pos);
    std::string prefix = result;
    if (!first && !(result.size() == 1 && result[0] == '/')) prefix += '/';
    std::string chosen = component;
    if (!missing && !component.empty() && component != "." && component != "..") {
      const std::string folder = result.empty() ? std::string(".") : result;
      struct stat st;
      if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        missing = true;
      } else {
        std::string match;
        switch (FolderCache().Find(folder, st, component, &match)) {
          case CHFolderCache::Lookup::Found: chosen = match; break;
          case CHFolderCache::Lookup::Missing: missing = true; break;
          case CHFolderCache::Lookup::Unreadable:
            // A folder that can be searched but not listed: the name as written or nothing.
            if (lstat((prefix + component).c_str(), &st) != 0) missing = true;
            break;
        }
      }
    }
    result = prefix + chosen;
    first = false;
    if (slash == input.size()) break;
    pos = slash + 1;
  }
  *exists = !missing;
  return result;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string ResolvePath(const std::string& path) {
  bool exists = false;
  return Resolve(path, &exists);
}

void ForgetFolderListings() { FolderCache().Clear(); }

HFileReader::~HFileReader() { Close(); }

void HFileReader::Close() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
  m_Size = 0;
  m_Real.clear();
}

HReadStatus HFileReader::Open(const std::string& path) {
  Close();
  bool exists = false;
  std::string real = Resolve(path, &exists);
  if (real.empty() || !exists) return HReadStatus::NotFound;
  // Non-blocking so that a pipe of that name cannot stall the open; the
  // descriptor is refused below unless it is a regular file.
  int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return HReadStatus::NotFound;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return HReadStatus::NotFound;
  }
  m_Fd = fd;
  m_Size = static_cast<uint64_t>(st.st_size);
  m_Real = real;
  m_Device = static_cast<uint64_t>(st.st_dev);
  m_Inode = static_cast<uint64_t>(st.st_ino);
  m_ModifiedSec = st.st_mtim.tv_sec;
  m_ModifiedNsec = st.st_mtim.tv_nsec;
  return HReadStatus::Ok;
}

bool HFileReader::StillCurrent() const {
  if (m_Fd < 0) return false;
  struct stat st;
  return stat(m_Real.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == m_Device &&
         static_cast<uint64_t>(st.st_ino) == m_Inode && static_cast<uint64_t>(st.st_size) == m_Size &&
         st.st_mtim.tv_sec == m_ModifiedSec && st.st_mtim.tv_nsec == m_ModifiedNsec;
}

bool HFileReader::ReadAt(uint64_t offset, void* destination, size_t n) {
  if (m_Fd < 0) return false;
  uint8_t* out = static_cast<uint8_t*>(destination);
  while (n > 0) {
    ssize_t got = pread(m_Fd, out, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return false;  // the file ends early
    out += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

HReadStatus ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  HFileReader reader;
  HReadStatus status = reader.Open(path);
  if (status != HReadStatus::Ok) return status;
  try {
    out->resize(static_cast<size_t>(reader.Size()));
  } catch (const std::bad_alloc&) {
    return HReadStatus::ReadError;
  } catch (const std::length_error&) {
    return HReadStatus::ReadError;
  }
  if (!reader.ReadAt(0, out->data(), out->size())) {
    out->clear();
    return HReadStatus::ReadError;
  }
  return HReadStatus::Ok;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  static std::atomic<unsigned> s_Counter{0};
  std::string target = ResolvePath(path);
  // The folder changes: no listing read before is trusted afterwards.
  struct Forget {
    ~Forget() { ForgetFolderListings(); }
  } forget;
  if (target.empty() || target.back() == '/') return false;

  // The temporary file lives beside the target so that the rename stays on
  // one file system and replaces the target in one step.
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(s_Counter++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  // Keep the permissions of the file being replaced.
  struct stat old;
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

  bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size);
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }

  // Make the rename itself durable; a failure here no longer affects the data.
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : target.substr(0, slash));
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

bool MatchFindPattern(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  // Greedy match with one backtracking point for the last '*'.
  size_t p = 0, n = 0;
  size_t starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<HFindEntry> FindFiles(const std::string& pattern) {
  std::vector<HFindEntry> result;
  std::string input = ToSlashes(pattern);
  size_t slash = input.rfind('/');
  std::string folder;
  std::string namePattern;
  if (slash == std::string::npos) {
    folder = ".";
    namePattern = input;
  } else {
    folder = slash == 0 ? std::string("/") : ResolvePath(input.substr(0, slash));
    namePattern = input.substr(slash + 1);
  }
  if (namePattern.empty()) return result;

  DIR* dir = opendir(folder.c_str());
  if (!dir) return result;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchFindPattern(namePattern, name)) continue;
    bool isFolder = false;
    if (entry->d_type == DT_DIR) {
      isFolder = true;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      isFolder = stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    result.push_back({name, isFolder});
  }
  closedir(dir);
  std::sort(result.begin(), result.end(), [](const HFindEntry& a, const HFindEntry& b) { return a.name < b.name; });
  return result;
}
