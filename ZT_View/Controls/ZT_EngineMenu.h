// The menu an engine offers through a complex parameter of type 0x804:
// the parameter's value block starts with a pointer to this record, a
// menu model and the flag the engine sets when it put a new menu there.
// A control shows the menu once per new flag: it clears the flag and moves
// the items out (the record keeps an empty menu).
//
// The block is bytes the editor cannot vouch for: a patch text (a preset,
// a host's saved state) restores a complex block like any other, so it
// may hold the address of a record of another session, or anything at
// all. Every record registers itself while it lives, and the editor
// follows a block's pointer only to a record that lives now.
//
// Thread contract: main (GUI) thread; the engine fills the record from the
// main thread too (its GUI messages). The registry is locked, so records
// of instances a host makes on other threads may come and go meanwhile.
#pragma once

#include "ZT_View/ZT_Menu.h"

#include <cstdint>
#include <memory>

class ZT_View_Interface;
struct ZT_parameter;

struct ZT_EngineMenuRecord {
    ZT_EngineMenuRecord();
    ~ZT_EngineMenuRecord();
    ZT_EngineMenuRecord(const ZT_EngineMenuRecord&) = delete;
    ZT_EngineMenuRecord& operator=(const ZT_EngineMenuRecord&) = delete;

    ZT_Menu::Menu menu;
    uint8_t pending = 0;
};

// The new menu behind `parameter` (a 0x804 block, read through `door`),
// taken once: its flag cleared and its items moved out. Null when the
// parameter is no menu block or too small for a pointer, when the block
// holds no pointer or one to no living record (logged), and when no new
// menu is pending.
std::unique_ptr<ZT_Menu::Menu> takeEngineMenu(ZT_View_Interface* door,
                                              const ZT_parameter* parameter);
