// The loader: a short-lived object made on the caller's stack, through which
// the text and binary data files of the engine are read (and the settings
// file written). Each file format implements its operations in the source
// file of its component.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/HResult.h"

class CHGameObject;
class CHLineReader;
class CHSceneObject;

// The parsed sections of an object definition: section name (lower-case) ->
// key (lower-case) -> value (as written).
using HSectionMap = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

struct LensFlareRecord;
class CHScreen;
class CHWindow;
class CHLineReader;
struct CHInterfaceElement;

class CHLoader {
 public:
  CHLoader() = default;
  virtual ~CHLoader() = default;

  // Settings file (HSettings.cpp).
  HRESULT LoadSettings(const std::string& path);
  // Writes the settings; returns false when the file could not be written
  // (the previous file then stays as it was).
  bool SaveSettings(const std::string& path);

  // String table "Halvo\\Halvo.str" (HStringTable.cpp).
  HRESULT LoadStringTable();

  // Mesh files "Halvo\\Objects\\" + name (HMeshLoader.cpp): a new object,
  // owned by the caller, with one part per node of the file and every node's
  // geometry registered as a shared mesh; null (with a log line) when the
  // file cannot be read or is not a sound mesh file.
  CHGameObject* LoadMesh(const std::string& name);
  // The lower-cased name of the mesh file loaded last: the prefix of the
  // mesh keys of its nodes.
  std::string m_LoaderName;

  // Object definition files (HDefinitionLoader.cpp): on success *out holds a
  // new object owned by the caller; null when none could be made.
  HRESULT LoadDefinition(const std::string& file, CHGameObject** out, bool flag);
  // One sprite block (two lines) or camera-facing sprite block (three lines)
  // of a definition: the new object is appended to list and named after its
  // default name and its place in the list; line receives that name.
  void LoadSpriteList(CHLineReader& reader, std::vector<CHSceneObject*>& list, std::string& line);
  void LoadAutoSpriteList(CHLineReader& reader, std::vector<CHSceneObject*>& list, std::string& line);
  // Material blocks (HMaterial.cpp): applies the section named like the part
  // (textures, effect, flags, texture animation), then goes on down its
  // children. file names the definition in log lines.
  void LoadMaterial(const std::string& file, CHSceneObject* part, const HSectionMap& sections);

  // Font list "Halvo\\Interface\\" + fileName into the renderer's font table
  // (HFont.cpp). A missing list leaves the table empty.
  void LoadFonts(const std::string& fileName);
  // Lens-flare list "Halvo\\Interface\\" + fileName (HLensFlareList.cpp):
  // appends one record per line to out.
  HRESULT LoadLensFlares(const std::string& fileName, std::vector<LensFlareRecord>& out);

  // Interface layouts "Halvo\\Interface\\1024x768\\" + fileName
  // (HInterfaceLoader.cpp): a new screen, owned by the caller, holding the
  // elements read; empty when the file is missing.
  CHScreen* LoadInterface(const std::string& fileName);
  // Reads one element block after its opening tag and adds the element.
  void ParseInterfaceBlock(CHLineReader& reader, const std::string& tag, CHScreen* screen);
  // Stores one "key=value" line of an element; always true.
  bool ParseInterfaceParams(CHInterfaceElement& element, std::string line, int lineNumber);
  // Builds one element from its record; null for an unknown tag.
  CHWindow* CreateInterfaceElement(CHInterfaceElement& element);
  // The layout file being read and the number of its lines read so far.
  std::string m_InterfaceFile;
  int m_InterfaceLine = 0;
};
