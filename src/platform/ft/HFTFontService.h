// The real font service: fontconfig resolves a face name and weight to an
// installed font file, FreeType renders its glyphs with anti-aliasing.
#pragma once
#include <memory>

#include "platform/HFontService.h"

// Null when FreeType or fontconfig cannot be started (the caller keeps the
// null service then).
std::unique_ptr<IHFontService> CreateFreeTypeFontService();
