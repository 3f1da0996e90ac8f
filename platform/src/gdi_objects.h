// The records behind font and brush handles.
#pragma once

#include <string>

#include "platform/paint.h"

namespace plat {

struct GdiObjectRecord {
    enum class Kind { Font, Brush };
    Kind kind = Kind::Brush;   // what the handle is
    std::string faceName;      // fonts: the face name
    int pointSize = 0;         // fonts: the size in points
    COLORREF colour = 0;       // brushes: the fill colour
    bool stock = false;        // owned by the platform for the whole process
};

// True for a live font or brush handle.
bool IsGdiObject(HGDIOBJ object);

}  // namespace plat
