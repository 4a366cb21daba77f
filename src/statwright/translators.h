// The general item table and its translators; used by the converter's passes.
#pragma once

#include "statwright.h"

namespace statwright {

inline constexpr std::size_t npos = std::string_view::npos;

struct Ctx {
    std::string_view t; // the whole normalised text
    Finder& finder;
};

struct Item;
using TranslatorFn = Translation (*)(Ctx&, std::size_t lineStart, const Item&);

struct Item {
    std::string_view prefix; // what the line begins with
    TranslatorFn translate;
    std::string_view partner; // the item's partner key, marker or output key
};

// The first entry of the general item table whose text begins the line.
const Item* findItem(std::string_view t, std::size_t lineStart);

// The key copier: the line up to its first space, "(", "[" or LF.
Translation copyKey(std::string_view t, std::size_t lineStart);

} // namespace statwright
