// Named-command menus: the engine hands a control a whole menu as data, a
// complex parameter holding records of 32 bytes (a 32-bit command word in
// the host's byte order, then a name of at most 27 characters terminated
// inside its 28 bytes). The builder turns the records into a ZT_Menu tree;
// a chosen action hands its record's whole word and name to a callback
// (the multi XY pad writes the word into a 4-byte command parameter).
// Nothing interprets the commands on the editor's side.
//
// Word bits the builder reads: 8..10 submenus to close after the entry,
// 11 the entry opens a submenu, 13 separator, 15 end of the list (the
// entry itself unused); 0..7 and 16..31 travel back unread.
//
// Lists that break the format's limits are read safely: a name without
// its terminator ends at the record's edge, a close count beyond the open
// submenus closes only those (logged), and the bytes of a partial record
// at the end of the block are ignored.
//
// Thread contract: main (GUI) thread (menus are built while a control
// handles a press).
#pragma once

#include "ZT_View/ZT_Menu.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ZT_Commands {

using Command = uint32_t;

struct NamedCommand {
    Command command;
    char name[28];
};
static_assert(sizeof(NamedCommand) == 32, "a record is 32 bytes");

constexpr Command kCloseMask = 0x700;
constexpr int kCloseShift = 8;
constexpr Command kOpensSubmenu = 0x800;
constexpr Command kSeparator = 0x2000;
constexpr Command kMark = 0x4000;
constexpr Command kEndOfList = 0x8000;

using Callback = std::function<void(Command, const std::string&)>;

// The complete records in a block of `bytes` bytes.
int32_t recordCount(int32_t bytes);
// Record `index` of the block, read byte-wise (the block may be unaligned).
NamedCommand readRecord(const uint8_t* block, int32_t index);
// The record's name: at most 27 characters, and never past its 28 bytes.
std::string recordName(const NamedCommand& record);
// Appends the entries of `count` records to `menu`.
void addMenusFromNamedCommands(ZT_Menu::Menu& menu, const uint8_t* block, int32_t count,
                               const Callback& callback);

}  // namespace ZT_Commands
