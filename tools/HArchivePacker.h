// Packs files into a game archive (see HFile.h for the layout), scrambled
// with the engine's key. The root entry is a folder named like the data
// folder, so a file "objects\\x.adf" gets the key "halvo\\objects\\x.adf".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HPackFile {
  std::string path;  // below the root folder; '/' or '\\' between names
  std::vector<uint8_t> data;
};

// The archive's bytes. Names are stored as given (the reader lower-cases the
// keys); folders and files are ordered by name, so equal input gives equal
// bytes. Returns an empty vector and sets *error on a bad set of files (an
// empty name, a path given twice, a name used as file and folder, more data
// than the format can address).
std::vector<uint8_t> PackArchive(const std::vector<HPackFile>& files, const std::string& rootName = "Halvo",
                                 std::string* error = nullptr);

// Packs and writes the archive atomically. False with *error set on failure.
bool WriteArchive(const std::string& path, const std::vector<HPackFile>& files, const std::string& rootName = "Halvo",
                  std::string* error = nullptr);

// An archive from a plain (not yet scrambled) index and a data area taken as
// is: magic, index length, the scrambled index, the data area. Lets tests
// build archives with damaged indexes.
std::vector<uint8_t> AssembleArchive(const std::vector<uint8_t>& plainIndex, const std::vector<uint8_t>& dataArea);

// Appends one index entry header (name, offset, size, child count) to `index`.
void AppendIndexEntry(std::vector<uint8_t>& index, const std::string& name, int32_t offset, uint32_t size,
                      uint32_t childCount);
