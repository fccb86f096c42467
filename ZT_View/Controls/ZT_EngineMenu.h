// The menu an engine offers through a complex parameter of type 0x804:
// the parameter's value block starts with a pointer to this record, a
// menu model and the flag the engine sets when it put a new menu there.
// A control shows the menu once per new flag: it clears the flag and moves
// the items out (the record keeps an empty menu).
//
// Thread contract: main (GUI) thread; the engine fills the record from the
// main thread too (its GUI messages).
#pragma once

#include "ZT_View/ZT_Menu.h"

#include <cstdint>

struct ZT_EngineMenuRecord {
    ZT_Menu::Menu menu;
    uint8_t pending = 0;
};

// The record a value block points at, or null (no block, no pointer).
inline ZT_EngineMenuRecord* engineMenuRecord(void* valueBlock) {
    if (valueBlock == nullptr) return nullptr;
    return *static_cast<ZT_EngineMenuRecord**>(valueBlock);
}
