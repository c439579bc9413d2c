// Mesh files (.a3d): a little-endian tree of named nodes, each with its
// vertices (48-byte records), 16-bit triangle-list indices, bounding volumes
// and children. The whole file is checked before anything is built, so a
// damaged file yields a log line and no object, and no mesh record of it is
// left in the renderer's cache.
#include <cstring>
#include <memory>

#include "Halvo/files/HFile.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTransform.h"

namespace {

constexpr uint32_t kHeaderBlockBytes = 28;
constexpr uint32_t kNameBytes = 260;
constexpr uint32_t kVolumeBytes = 96;
// Node word, name and the four counts: the least a node can take.
constexpr uint32_t kMinNodeBytes = 4 + kNameBytes + 4 + 4 + 4 + 4;
// Deeper trees than this are no model anyone builds; the limit keeps the
// recursive reading and building of a crafted file off the end of the stack.
constexpr int kMaxDepth = 64;

struct MeshNode {
  std::string name;
  std::vector<Vertex48> vertices;
  std::vector<uint16_t> indices;
  std::vector<CHTransform> volumes;
  std::vector<MeshNode> children;
};

class MeshReader {
 public:
  explicit MeshReader(CHFile& file) : m_File(file) {}

  // Reads a count that must be 0 or more and leave room for `count` records
  // of at least `recordBytes` each in what is left of the file.
  bool ReadCount(uint32_t recordBytes, const char* what, uint32_t* count) {
    if (m_File.Remaining() < 4) return Fail("the file ends early");
    const int32_t value = m_File.ReadInt();
    if (value < 0) return Fail(std::string("negative ") + what);
    if (static_cast<uint64_t>(value) * recordBytes > m_File.Remaining()) {
      return Fail(std::string(what) + " larger than the file");
    }
    *count = static_cast<uint32_t>(value);
    return true;
  }

  bool ReadNode(MeshNode* node, int depth) {
    if (depth > kMaxDepth) return Fail("nodes nested too deeply");
    if (m_File.Remaining() < kMinNodeBytes) return Fail("the file ends early");
    m_File.ReadInt();  // node word, unused

    char name[kNameBytes];
    if (FAILED(m_File.Read(name, kNameBytes))) return Fail("the file ends early");
    node->name.assign(name, strnlen(name, kNameBytes));
    ToLower(node->name);

    uint32_t vertexCount = 0;
    if (!ReadCount(sizeof(Vertex48), "vertex count", &vertexCount)) return false;
    node->vertices.resize(vertexCount);
    if (vertexCount && FAILED(m_File.Read(node->vertices.data(), vertexCount * sizeof(Vertex48)))) {
      return Fail("the file ends early");
    }

    uint32_t indexCount = 0;
    if (!ReadCount(sizeof(uint16_t), "index count", &indexCount)) return false;
    if (indexCount % 3 != 0) return Fail("index count not divisible by three");
    node->indices.resize(indexCount);
    if (indexCount && FAILED(m_File.Read(node->indices.data(), indexCount * sizeof(uint16_t)))) {
      return Fail("the file ends early");
    }
    for (uint16_t index : node->indices) {
      if (index >= vertexCount) return Fail("index beyond the vertex count");
    }

    uint32_t volumeCount = 0;
    if (!ReadCount(kVolumeBytes, "volume count", &volumeCount)) return false;
    node->volumes.reserve(volumeCount);
    for (uint32_t i = 0; i < volumeCount; ++i) {
      float block[kVolumeBytes / sizeof(float)];
      if (FAILED(m_File.Read(block, kVolumeBytes))) return Fail("the file ends early");
      node->volumes.emplace_back(D3DXVECTOR4(block[0], block[1], block[2], block[3]),
                                 D3DXVECTOR4(block[4], block[5], block[6], block[7]));
    }

    uint32_t childCount = 0;
    if (!ReadCount(kMinNodeBytes, "child count", &childCount)) return false;
    node->children.resize(childCount);
    for (MeshNode& child : node->children) {
      if (!ReadNode(&child, depth + 1)) return false;
    }
    return true;
  }

  bool ReadHeader() {
    if (m_File.Remaining() < 4) return Fail("the file ends early");
    if (m_File.ReadInt() > 0) {
      uint8_t header[kHeaderBlockBytes];
      if (FAILED(m_File.Read(header, kHeaderBlockBytes))) return Fail("the file ends early");
    }
    return true;
  }

  const std::string& Problem() const { return m_Problem; }

 private:
  bool Fail(const std::string& problem) {
    if (m_Problem.empty()) m_Problem = problem;
    return false;
  }

  CHFile& m_File;
  std::string m_Problem;
};

// Makes the part of one node and, below it, the parts of its children.
void BuildNode(const MeshNode& node, const std::string& loaderName, CHGameObject* object,
               std::vector<CHSceneObject*>* parentChildren) {
  CHSceneObject* part = object->AddPart(node.name, parentChildren, node.vertices, node.indices,
                                        node.volumes.empty() ? nullptr : &node.volumes);
  if (!part) return;
  part->m_MeshKey = loaderName + node.name;
  if (g_Graphics) {
    part->m_MeshHandle =
        g_Graphics->AddMesh(part->m_MeshKey, node.vertices.data(), node.indices.data(),
                            static_cast<uint32_t>(node.vertices.size()), static_cast<uint32_t>(node.indices.size()));
  }
  part->m_pOwner = object;
  for (const MeshNode& child : node.children) BuildNode(child, loaderName, object, &part->m_Children);
}

}  // namespace

CHGameObject* CHLoader::LoadMesh(const std::string& name) {
  const std::string path = std::string("Halvo\\Objects\\") + name;
  m_LoaderName = name;
  ToLower(m_LoaderName);

  CHFile file(path, false);
  if (FAILED(file.Load())) {
    HLog("can't find \"%s\" mesh or i/o error\n", name.c_str());
    return nullptr;
  }

  // The header flag; when positive, a header block the reader skips.
  MeshReader reader(file);
  std::vector<MeshNode> nodes;
  bool ok = reader.ReadHeader();
  uint32_t nodeCount = 0;
  ok = ok && reader.ReadCount(kMinNodeBytes, "node count", &nodeCount);
  if (ok) {
    nodes.resize(nodeCount);
    for (MeshNode& node : nodes) {
      if (!reader.ReadNode(&node, 0)) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    HLog("mesh \"%s\" is damaged: %s\n", name.c_str(), reader.Problem().c_str());
    HLog("can't find \"%s\" mesh or i/o error\n", name.c_str());
    return nullptr;
  }

  auto* object = new CHGameObject(name);
  for (const MeshNode& node : nodes) BuildNode(node, m_LoaderName, object, nullptr);
  return object;
}
