// A tags database in memory for the targets that build one from outside
// text (tag definitions, NKS mapping files), and the picture the preset
// database takes of it.
//
// One connection lives for the process: its main database is the tags
// database being built, and an attached in-memory "tagsDB" receives a copy
// of it for ZT_Tags::Description::load, which reads the tags database under
// that name as the preset database attaches it. Each input runs inside one
// transaction that is rolled back afterwards (TagsScratch), so that inputs
// start alike and cost no file I/O.
//
// Thread contract: the fuzzing engine's (or replay test's) thread only.
#pragma once

#include <functional>
#include <string>

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Fuzz {

// The connection; the first call attaches "tagsDB" and calls `prepare`
// (committed), which builds the state every input starts from.
const ZT_Sqlite::Database& tagsConnection(
    const std::function<void(const ZT_Sqlite::Database&)>& prepare);

// Runs `build` inside a transaction that is rolled back afterwards, copies
// what it built into "tagsDB" and loads a tag description from it, and
// checks the description's promises (groups and tags in ascending id order,
// each tag inside its group's id range). Exceptions of `build` and of the
// load are the readers' refusals and end the input quietly; a broken
// promise is a finding.
void buildAndDescribe(const ZT_Sqlite::Database& connection,
                      const std::function<void(const ZT_Sqlite::Database&)>& build);

// The product's own tag definition text (from the source tree's content).
const std::string& productTagDefinition();

}  // namespace ZT_Fuzz
