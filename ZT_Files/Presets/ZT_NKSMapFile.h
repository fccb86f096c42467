// NKS mapping files ("<sub>.nksmap", beside the tag definition file): how the
// product's own tags translate into the NKS vocabulary. The reader checks
// every NKS name against the built-in vocabulary (NKS_NameTables.h) and
// writes the accepted rows into the NKS tables of a freshly created tags
// database (ZT_TagsDatabase.h).
//
// The file is plain text, cut into lines at every carriage return and line
// feed (so CR LF counts two lines in messages) and trimmed. Empty lines and
// lines beginning with "/" are ignored. Other lines are comma-separated
// fields: a keyword, then arguments, each enclosed in a pair of quote
// characters:
//   Synth | FX                          the product's kind (instrument 0, effect 1)
//   NKSVersion=1.0 | NKSVersion=1.5     the vocabulary (0, 1; 1.5 until said)
//   Category, cat, sub, type[, subtype] NKSTypes, maptype 0
//   MonoCategory / PolyCategory, cat, sub, type, subtype    maptype 1 / 2
//   Feature (instruments) / Application (effects), feature, mode
//   Character, character, mode
//   CategoryMode, cat, sub, mode
//   Type, type, subtype                 a predefined type
//   Mode, mode                          a predefined mode
// Every problem of a line is logged with its line number and counted; the
// file is always read to its end and nothing inserted is undone.
//
// Thread contract: the thread that sets the preset database up, on the tags
// database's own connection. Never the audio thread.
#pragma once

#include <string>

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Tags {

// Reads and applies the file; logs "nksmap file '%s' parsed with %d errors."
// at the end. Throws a std::runtime_error when the file cannot be read, and
// the SQLite layer's exception when an update of tagGlobals fails.
void parseNKSMap(const std::string& path, const ZT_Sqlite::Database& connection);

}  // namespace ZT_Tags
