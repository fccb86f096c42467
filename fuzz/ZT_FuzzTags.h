// A tags database in memory for the targets that build one from outside
// text (tag definitions, NKS mapping files), and the picture the preset
// database takes of it.
//
// One connection lives for the process, with the tags database attached in
// memory as "tagsDB", the name under which the preset database attaches it
// and ZT_Tags::Description::load reads it. The builders name its tables
// without a schema, as they do on a tags database of its own; here the
// names find the tables in "tagsDB", since the main database holds none.
// Each input runs inside one transaction that is rolled back afterwards, so
// that inputs start alike and cost no file I/O. (A build into the main
// database copied into "tagsDB" for every input took a third of the time:
// nine tables made and rolled back, each a schema change SQLite reloads.)
//
// Thread contract: the fuzzing engine's (or replay test's) thread only.
#pragma once

#include <functional>
#include <string>

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Fuzz {

// The connection; the first call calls `prepare` (committed), which builds
// the state every input starts from, and moves what it built into
// "tagsDB".
const ZT_Sqlite::Database& tagsConnection(
    const std::function<void(const ZT_Sqlite::Database&)>& prepare);

// Runs `build` inside a transaction that is rolled back afterwards, loads
// a tag description from what it built, and
// checks the description's promises (groups and tags in ascending id order,
// each tag inside its group's id range). Exceptions of `build` and of the
// load are the readers' refusals and end the input quietly; a broken
// promise is a finding.
void buildAndDescribe(const ZT_Sqlite::Database& connection,
                      const std::function<void(const ZT_Sqlite::Database&)>& build);

// Runs `build` as buildAndDescribe does, then reloads the NKS part (the
// kind, version and mapping) of a description of the committed groups and
// tags, loaded once: a build that changes only the NKS tables and globals
// (an NKS mapping file) leaves the groups and tags as they are, and loading
// them again for every input took half of an input's time. The reload
// starts from the description's defaults, so no input sees another's.
void buildAndReloadNKS(const ZT_Sqlite::Database& connection,
                       const std::function<void(const ZT_Sqlite::Database&)>& build);

// The product's own tag definition text (from the source tree's content).
const std::string& productTagDefinition();

}  // namespace ZT_Fuzz
