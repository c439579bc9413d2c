// Interface layout files (".int" in "Halvo\\Interface\\1024x768\\"): blocks
// "[window]", "[cursor]", "[button]" or "[textbox]" of "key=value" lines,
// each closed by a tag repeating the opening one. The loader's operations
// live in HInterfaceLoader.cpp; this header holds the element record.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

// One element while its block is read: the tag and its parameters, each
// stored as the value's comma-separated list (lower-cased).
struct CHInterfaceElement {
  std::string tag;
  std::unordered_map<std::string, std::vector<std::string>> params;
};

// The index-th value of key; empty when the key is absent or has fewer values.
std::string GetInterfaceParam(const std::unordered_map<std::string, std::vector<std::string>>& params,
                              const std::string& key, int index);
