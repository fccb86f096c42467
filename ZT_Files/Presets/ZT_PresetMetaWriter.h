// The meta header writer: replaces the "/*@Meta" block at the head of a
// text preset (".vpt") with a block built from the preset database's record
// (the master copy of meta data) and keeps the patch text behind it byte for
// byte.
//
// The block reads (\n a line feed):
//   "/*@Meta\n\n"
//   for bank, author, description, usage that are not empty:
//     "Bank:\n'<escaped text>'\n\n" (and "Author:", "Description:", "Usage:")
//   per top-level tag group with tags: "<group>:\n'<item>, <item>'\n\n",
//     an item being "<sub-group>:<tag>" where the group has sub-groups;
//   "*/\n"
// Texts are escaped (ZT_STD::escape: tab, line feed, carriage return, both
// quotes, backslash), so every value stays on one line between its quotes;
// group and tag names are written as they are. In every value and name
// "*/" is written "*\/", so that no text can end the block early.
//
// Keeping the file safe: the old file is read whole, the new content goes to
// a temporary file in the same folder, is flushed and then renamed over the
// preset (ZT_STD::replaceFile). Every failure leaves the preset as it was
// and no temporary file behind; no backup file is ever made, so there is
// none to clean up (or to retry removing) after success.
//
// The old block is dropped only when the file begins with an opening
// ("/*@Meta" or "/*@meta") and a "*/" follows it: up to that "*/" and one
// line end behind it. A preset without a block keeps its whole text behind
// the new block.
//
// Thread contract: the main thread (user actions), or a tool; nothing here
// is locked, and two writers of one file at once leave the later one's
// content.
#pragma once

#include <string>
#include <string_view>

#include "ZT_Files/Presets/ZT_PresetRecords.h"

namespace ZT_Tags {
class Description;
}

// Rewrites the block of the text preset at `path` from `meta`, naming the
// tags through `tags`. False (logged as "Error: failed to rewrite preset
// data: %s") when the file cannot be read or the new one not written (a
// file without write permission is refused); the file is then unchanged.
bool writePresetMetaData(const std::string& path, const ZT_Presets::MetaData& meta,
                         const ZT_Tags::Description& tags);

// The block for `meta` (what writePresetMetaData puts in front of the body).
std::string presetMetaBlock(const ZT_Presets::MetaData& meta, const ZT_Tags::Description& tags);

// Where the body of a text behind its leading block begins (0 without one).
size_t presetBodyStart(std::string_view text);

// A free-text meta value as the block writes it: escaped, "*/" broken.
std::string escapeMetaValue(std::string_view text);
