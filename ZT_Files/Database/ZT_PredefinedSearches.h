// Predefined searches: ready-made searches shipped beside a module's NKS
// mapping file ("<mapping stem>_PredefinedSearches.json": an object whose
// array "predefinedSearches" holds objects with the strings "id", "name" and
// "search"). Building the tags database copies them into its table
// predefinedSearches; setting up the saved searches adds each one not yet
// installed and records its id in main.installedSearches, so a search the
// user renamed or deleted never comes back, while new ids do.
//
// The file is outside input: a file that is no JSON, or an entry without the
// three strings, is logged and left out; it never stops the set-up.
//
// Thread contract: the thread that sets the database up (the main thread).
#pragma once

#include <boost/filesystem/path.hpp>

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Presets {

class SavedSearches;

// On the tags database's own connection: drops and (when the file exists)
// recreates and fills predefinedSearches.
void importPredefinedSearches(const ZT_Sqlite::Database& tagsConnection,
                              const boost::filesystem::path& mappingFile);

// On the preset database's connection (tags database attached as tagsDB).
// Throws when main.installedSearches cannot be created.
void installPredefinedSearches(SavedSearches& savedSearches, const ZT_Sqlite::Database& connection);

}  // namespace ZT_Presets
