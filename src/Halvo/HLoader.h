// The loader: a short-lived object made on the caller's stack, through which
// the text and binary data files of the engine are read (and the settings
// file written). Each file format implements its operations in the source
// file of its component.
#pragma once
#include <string>

#include "HResult.h"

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
};
