/*
 * Packs a list of path and data pairs into one archive buffer. Paths are split on either slash and
 * inserted into a tree of folder and file nodes, rejecting empty names and collisions. The tree is
 * then walked depth first, with children in std::map name order, and each node gets an index entry
 * (length-prefixed name, offset, size, child count); file bytes are appended to a data area and
 * scrambled per file. AssembleArchive adds the magic and the index length and scrambles the index
 * as one block. File nodes point into the caller's HPackFile data, so `files` must stay alive
 * until Emit has run.
 */
#include "tools/HArchivePacker.h"

#include <cstdint>
#include <map>
#include <memory>

#include "Halvo/files/HFile.h"
#include "platform/HFileSystem.h"

namespace {

// Low byte first, e.g. 0x01020304 is pushed as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 24));
}

// A default node is a folder, which is what the unnamed root needs; the std::map keeps children
// sorted by name (case-sensitively), which gives equal input equal bytes.
struct Node {
  bool isFolder = true;
  const std::vector<uint8_t>* data = nullptr;  // files only
  std::map<std::string, std::unique_ptr<Node>> children;
};

// Every separator closes a part, so "a//b" gives {"a", "", "b"} and an empty path gives {""};
// Insert rejects these empty parts.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Folders along the path are reused or created, but the last part must be new: a file name hitting
// any existing node, or a folder step hitting a file, is reported as a clash.
bool Insert(Node& root, const HPackFile& file, std::string* error) {
  std::vector<std::string> parts = SplitPath(file.path);
  Node* folder = &root;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    if (name.empty()) return Fail(error, "empty name in path \"" + file.path + "\"");
    bool last = i + 1 == parts.size();
    auto it = folder->children.find(name);
    if (it == folder->children.end()) {
      auto node = std::make_unique<Node>();
      node->isFolder = !last;
      // Only a pointer to the caller's bytes is kept; nothing is copied until Emit.
      if (last) node->data = &file.data;
      it = folder->children.emplace(name, std::move(node)).first;
    } else if (last || !it->second->isFolder) {
      return Fail(error, "path \"" + file.path + "\" given twice or used as file and folder");
    }
    folder = it->second.get();
  }
  return true;
}

// Writes the entry of `node` and its subtree; file contents go to `dataArea`.
bool Emit(const std::string& name, const Node& node, std::vector<uint8_t>& index, std::vector<uint8_t>& dataArea,
          std::string* error) {
  if (!node.isFolder) {
    // The end is computed in 64 bits before narrowing, because the offset is stored as int32 and
    // must stay non-negative and distinct from the folder marker -1.
    uint64_t end = static_cast<uint64_t>(dataArea.size()) + node.data->size();
    if (end > INT32_MAX) return Fail(error, "archive data too large");
    AppendIndexEntry(index, name, static_cast<int32_t>(dataArea.size()), static_cast<uint32_t>(node.data->size()), 0);
    size_t start = dataArea.size();
    dataArea.insert(dataArea.end(), node.data->begin(), node.data->end());
    // Only this file's freshly appended bytes are scrambled, in place; earlier files are already
    // done.
    CHArchive::Scramble(dataArea.data() + start, node.data->size());
    return true;
  }
  // Folder entries carry offset -1, size 0 and their child count, and their children follow
  // directly, so the index is a pre-order walk.
  AppendIndexEntry(index, name, -1, 0, static_cast<uint32_t>(node.children.size()));
  for (const auto& [childName, child] : node.children)
    if (!Emit(childName, *child, index, dataArea, error)) return false;
  return true;
}

}  // namespace

void AppendIndexEntry(std::vector<uint8_t>& index, const std::string& name, int32_t offset, uint32_t size,
                      uint32_t childCount) {
  // Entry layout: u32 name length, name bytes without terminator, offset, size, child count.
  PutU32(index, static_cast<uint32_t>(name.size()));
  index.insert(index.end(), name.begin(), name.end());
  PutU32(index, static_cast<uint32_t>(offset));
  PutU32(index, size);
  PutU32(index, childCount);
}

std::vector<uint8_t> AssembleArchive(const std::vector<uint8_t>& plainIndex, const std::vector<uint8_t>& dataArea) {
  std::vector<uint8_t> archive;
  archive.reserve(8 + plainIndex.size() + dataArea.size());
  PutU32(archive, HARCHIVE_MAGIC);
  PutU32(archive, static_cast<uint32_t>(plainIndex.size()));
  size_t indexStart = archive.size();
  archive.insert(archive.end(), plainIndex.begin(), plainIndex.end());
  // The whole index is scrambled as one block; the data area is appended as given because Emit has
  // already scrambled each file.
  CHArchive::Scramble(archive.data() + indexStart, plainIndex.size());
  archive.insert(archive.end(), dataArea.begin(), dataArea.end());
  return archive;
}

std::vector<uint8_t> PackArchive(const std::vector<HPackFile>& files, const std::string& rootName, std::string* error) {
  // Checked before any tree is built, since the root name becomes the first index entry.
  if (rootName.empty()) {
    Fail(error, "empty root folder name");
    return {};
  }
  Node root;
  for (const HPackFile& file : files)
    if (!Insert(root, file, error)) return {};
  std::vector<uint8_t> index;
  std::vector<uint8_t> dataArea;
  // The unnamed root node is emitted under rootName, so every stored path sits below it.
  if (!Emit(rootName, root, index, dataArea, error)) return {};
  // Both the index length in the header and the whole archive must fit in 32 bits.
  if (index.size() > UINT32_MAX || 8 + index.size() + dataArea.size() > UINT32_MAX) {
    Fail(error, "archive too large");
    return {};
  }
  return AssembleArchive(index, dataArea);
}

bool WriteArchive(const std::string& path, const std::vector<HPackFile>& files, const std::string& rootName,
                  std::string* error) {
  std::vector<uint8_t> bytes = PackArchive(files, rootName, error);
  // A real archive always has at least its 8-byte header, so an empty vector can only mean
  // failure; *error was set by PackArchive.
  if (bytes.empty()) return false;
  if (!WriteFileAtomic(path, bytes.data(), bytes.size())) return Fail(error, "cannot write \"" + path + "\"");
  return true;
}
