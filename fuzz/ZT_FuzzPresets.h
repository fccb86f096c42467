// A preset database of the real schema for the targets whose readers work
// on one (favourites files, search texts): made once per process in the
// scratch home with the product's tag definition, NKS mapping and
// predefined searches and a few factory presets indexed in its "/Local"
// root, set up and scanned as the product does, then kept for every input.
//
// Thread contract: the fuzzing engine's (or replay test's) thread, which
// is the database's main thread.
#pragma once

namespace ZT_Presets {
class Database;
}

namespace ZT_Fuzz {

// The database, ready to be queried (made on the first call; aborts when
// it does not become ready within a minute).
ZT_Presets::Database& presetDatabase();

}  // namespace ZT_Fuzz
