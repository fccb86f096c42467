#include "ZT_Files/Presets/ZT_NKSMapFile.h"

#include <sqlite3.h>

#include <deque>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZT_Files/NKS/NKS_NameTables.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Tags {

namespace {

using Arguments = std::vector<std::string>;

// An argument without its enclosing quotes (what they are is not checked;
// the caller made sure there are at least two characters).
std::string withoutEnclosingQuotes(const std::string& field) {
    return field.substr(1, field.size() - 2);
}

// The inserts of one file, each prepared at its first use and made ready
// again for every later line: a mapping file repeats a handful of inserts
// over its lines, and preparing one costs more than running it. A text
// SQLite refuses is tried again on its next line (which logs it again).
class Inserts {
public:
    explicit Inserts(const ZT_Sqlite::Database& db) : m_db(db) {}

    ZT_Sqlite::Statement& get(const char* sql) {
        for (auto& [text, statement] : m_prepared) {
            if (text == sql) {
                statement.reset();
                return statement;
            }
        }
        // A deque keeps the statements handed out where they are.
        return m_prepared.emplace_back(sql, ZT_Sqlite::Statement(m_db, sql)).second;
    }

private:
    const ZT_Sqlite::Database& m_db;
    std::deque<std::pair<std::string_view, ZT_Sqlite::Statement>> m_prepared;
};

// Runs one prepared insert; 1 when the line counts as an error.
int32_t finish(ZT_Sqlite::Statement& insert, int32_t line, const char* unfinished) {
    const int32_t result = insert.step();
    if (result == SQLITE_DONE) return 0;
    ZT_STD::printv(unfinished, line, result);
    return 1;
}

int32_t createTypeMap(int32_t line, int32_t maptype, const Arguments& a, Inserts& inserts,
                      int32_t kind, int32_t version) {
    try {
        ZT_Sqlite::Statement& insert = inserts.get(
            "INSERT INTO NKSTypes(maptype,category,subcategory,type,subtype) VALUES(?,?,?,?,?);");
        const std::string category = withoutEnclosingQuotes(a[0]),
                          subCategory = withoutEnclosingQuotes(a[1]),
                          type = withoutEnclosingQuotes(a[2]);
        const std::string subType = a.size() > 3 ? withoutEnclosingQuotes(a[3]) : std::string();
        if (!lookupNKSName(type, subType, kind, version)) {
            ZT_STD::printv(
                "ERROR(%d): '%s':'%s' is not a correct NKS type! (mapped from '%s':'%s')", line,
                type.c_str(), subType.c_str(), category.c_str(), subCategory.c_str());
            return 1;
        }
        insert.bindInt64(1, maptype);
        insert.bindText(2, category);
        insert.bindText(3, subCategory);
        insert.bindText(4, type);
        insert.bindText(5, subType);
        return finish(insert, line, "ERROR(line %d): createTypeMap - query returned %d");
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("ERROR(line %d): createTypeMap - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

// Feature, Application and Character rows: a name and a mode.
struct ModeTable {
    const char* insert;
    const char* source;  // "feature" or "character", for the check's message
    const char* unfinished;
    const char* sqliteError;
};

constexpr ModeTable kFeatureTable = {
    "INSERT INTO NKSFeatureApplicationModes(feature,mode) VALUES(?,?);", "feature",
    "ERROR(line %d): createFeatureOrApplicationMap - query returned %d",
    "ERROR(line %d): createFeatureApplicationMap - sqlite error:%s\n"};
constexpr ModeTable kCharacterTable = {"INSERT INTO NKSCharacterModes(character,mode) VALUES(?,?);",
                                       "character",
                                       "ERROR(line %d): createCharacterMap - query returned %d",
                                       "ERROR(line %d): createCharacterMap - sqlite error:%s\n"};

int32_t createModeMap(const ModeTable& table, int32_t line, const Arguments& a, Inserts& inserts,
                      int32_t kind, int32_t version) {
    try {
        ZT_Sqlite::Statement& insert = inserts.get(table.insert);
        const std::string name = withoutEnclosingQuotes(a[0]), mode = withoutEnclosingQuotes(a[1]);
        if (!lookupNKSModeName(mode, kind, version)) {
            ZT_STD::printv("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from %s:'%s')",
                           line, mode.c_str(), table.source, name.c_str());
            return 1;
        }
        insert.bindText(1, name);
        insert.bindText(2, mode);
        return finish(insert, line, table.unfinished);
    } catch (const std::runtime_error& e) {
        ZT_STD::printv(table.sqliteError, line, e.what());
        return 1;
    }
}

int32_t createCategoryModeMap(int32_t line, const Arguments& a, Inserts& inserts, int32_t kind,
                              int32_t version) {
    try {
        ZT_Sqlite::Statement& insert =
            inserts.get("INSERT INTO NKSCategoryModes(category,subcategory,mode) VALUES(?,?,?);");
        const std::string category = withoutEnclosingQuotes(a[0]),
                          subCategory = withoutEnclosingQuotes(a[1]),
                          mode = withoutEnclosingQuotes(a[2]);
        if (!lookupNKSModeName(mode, kind, version)) {
            ZT_STD::printv(
                "ERROR(line %d): '%s' is not a correct NKS mode! (mapped from '%s':'%s')", line,
                mode.c_str(), category.c_str(), subCategory.c_str());
            return 1;
        }
        insert.bindText(1, category);
        insert.bindText(2, subCategory);
        insert.bindText(3, mode);
        return finish(insert, line, "ERROR(line %d): createCategoryModeMap - query returned %d");
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("ERROR(line %d): createCategoryModeMap - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

int32_t addPreDefinedType(int32_t line, const Arguments& a, Inserts& inserts, int32_t kind,
                          int32_t version) {
    try {
        ZT_Sqlite::Statement& insert =
            inserts.get("INSERT INTO NKSPreDefinedTypes(type,subtype) VALUES(?,?);");
        const std::string type = withoutEnclosingQuotes(a[0]),
                          subType = withoutEnclosingQuotes(a[1]);
        if (!lookupNKSName(type, subType, kind, version)) {
            ZT_STD::printv("ERROR(line %d):  '%s':'%s' is not a correct predefined NKS type!", line,
                           type.c_str(), subType.c_str());
            return 1;
        }
        insert.bindText(1, type);
        insert.bindText(2, subType);
        return finish(insert, line, "ERROR(line %d): addPreDefinedType - query returned %d");
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("ERROR(line %d): addPreDefinedType - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

int32_t addPreDefinedMode(int32_t line, const Arguments& a, Inserts& inserts, int32_t kind,
                          int32_t version) {
    try {
        ZT_Sqlite::Statement& insert =
            inserts.get("INSERT INTO NKSPreDefinedModes(mode) VALUES(?);");
        const std::string mode = withoutEnclosingQuotes(a[0]);
        if (!lookupNKSModeName(mode, kind, version)) {
            ZT_STD::printv("ERROR(line %d): '%s' is not a correct predefinded NKS mode!", line,
                           a[0].c_str());
            return 1;
        }
        insert.bindText(1, mode);
        return finish(insert, line, "ERROR(line %d): addPreDefinedMode - query returned %d\n");
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("Tags::addPreDefinedMode - sqlite error:%s\n", e.what());
        return 1;
    }
}

// The map keywords and the number of arguments each takes ("Category" also
// takes 3: a one-level NKS type).
struct MapKeyword {
    const char* keyword;
    size_t arguments;
};
constexpr MapKeyword kMapKeywords[] = {
    {"Category", 4},  {"MonoCategory", 4}, {"PolyCategory", 4}, {"Feature", 2}, {"Application", 2},
    {"Character", 2}, {"CategoryMode", 3}, {"Type", 2},         {"Mode", 1},
};

const MapKeyword* findMapKeyword(const std::string& keyword) {
    for (const MapKeyword& k : kMapKeywords) {
        if (keyword == k.keyword) return &k;
    }
    return nullptr;
}

// The reader's state for one file.
struct Reader {
    const ZT_Sqlite::Database& db;
    Inserts inserts{db};
    int32_t kind = 0;
    bool kindDeclared = false;
    int32_t version = 1;
    bool versionDeclared = false;
    bool declarationsTested = false;
    int32_t errors = 0;

    void setKind(int32_t k) {
        db.exec(k == 0 ? "UPDATE tagGlobals SET NKSKind=0;" : "UPDATE tagGlobals SET NKSKind=1;");
        kind = k;
        kindDeclared = true;
    }
    void setVersion(int32_t v) {
        version = v;
        versionDeclared = true;
        db.exec(v == 0 ? "UPDATE tagGlobals SET NKSVersion=0;"
                       : "UPDATE tagGlobals SET NKSVersion=1;");
    }
    void mapLine(int32_t line, const MapKeyword& k, const std::vector<std::string>& fields);
    void readLine(int32_t line, const std::string& text);
};

void Reader::mapLine(int32_t line, const MapKeyword& k, const std::vector<std::string>& fields) {
    if (!declarationsTested) {
        declarationsTested = true;
        if (!kindDeclared) {
            ZT_STD::printv("ERROR: NKSMap needs 'Synth' or 'FX' before map keywords.");
            ++errors;
        }
        if (!versionDeclared) {
            ZT_STD::printv(
                "ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords.");
            ++errors;
        }
    }
    const std::string keyword = k.keyword;
    if (keyword == "Feature" && kind == 1) {
        ZT_STD::printv("ERROR(line %d): used keyword %s in an effect! use 'Application' instead.",
                       line, k.keyword);
        ++errors;
        return;
    }
    if (keyword == "Application" && kind == 0) {
        ZT_STD::printv("ERROR(line %d): used keyword %s in an instrument! use 'Feature' instead.",
                       line, k.keyword);
        ++errors;
        return;
    }
    const Arguments arguments(fields.begin() + 1, fields.end());
    const bool countOk =
        arguments.size() == k.arguments || (keyword == "Category" && arguments.size() == 3);
    if (!countOk) {
        ZT_STD::printv("ERROR(line %d): keyword %s expects %d arguments.", line, k.keyword,
                       int32_t(k.arguments));
        ++errors;
        return;
    }
    // An argument is its text between two quote characters: one of fewer
    // than two characters has no text to take.
    for (const std::string& argument : arguments) {
        if (argument.size() < 2) {
            ZT_STD::printv("ERROR(line %d): keyword %s has an argument without its quotes.", line,
                           k.keyword);
            ++errors;
            return;
        }
    }
    if (keyword == "Category" || keyword == "MonoCategory" || keyword == "PolyCategory") {
        const int32_t maptype = keyword == "Category" ? 0 : keyword == "MonoCategory" ? 1 : 2;
        errors += createTypeMap(line, maptype, arguments, inserts, kind, version);
    } else if (keyword == "Feature" || keyword == "Application") {
        errors += createModeMap(kFeatureTable, line, arguments, inserts, kind, version);
    } else if (keyword == "Character") {
        errors += createModeMap(kCharacterTable, line, arguments, inserts, kind, version);
    } else if (keyword == "CategoryMode") {
        errors += createCategoryModeMap(line, arguments, inserts, kind, version);
    } else if (keyword == "Type") {
        errors += addPreDefinedType(line, arguments, inserts, kind, version);
    } else {
        errors += addPreDefinedMode(line, arguments, inserts, kind, version);
    }
}

void Reader::readLine(int32_t line, const std::string& text) {
    if (text.empty() || text[0] == '/') return;
    const std::vector<std::string> fields = splitNames(text, ',');
    const std::string& keyword = fields.front();
    if (keyword == "Synth") {
        ZT_STD::printv("NKSMapping: Synth");
        setKind(0);
    } else if (keyword == "FX") {
        ZT_STD::printv("NKSMapping: FX");
        setKind(1);
    } else if (keyword == "NKSVersion=1.0") {
        ZT_STD::printv("NKSMapping: NKS Version 1.0");
        setVersion(0);
    } else if (keyword == "NKSVersion=1.5") {
        ZT_STD::printv("NKSMapping: NKS Version 1.5");
        setVersion(1);
    } else if (const MapKeyword* k = findMapKeyword(keyword)) {
        mapLine(line, *k, fields);
    } else {
        ZT_STD::printv("ERROR(line %d): keyword %s not recognized.", line, keyword.c_str());
        ++errors;
    }
}

}  // namespace

void parseNKSMap(const std::string& path, const ZT_Sqlite::Database& connection) {
    std::string text;
    if (!ZT_STD::readWholeFile(path, text)) {
        throw std::runtime_error("cannot read NKS mapping file " + path);
    }
    connection.exec("UPDATE tagGlobals SET NKSVersion=1;");
    Reader reader{connection};
    int32_t line = 1;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", start);
        const std::string piece = ZT_STD::trim(
            std::string_view(text).substr(start, end == std::string::npos ? end : end - start));
        reader.readLine(line, piece);
        if (end == std::string::npos) break;
        start = end + 1;
        ++line;
    }
    ZT_STD::printv("nksmap file '%s' parsed with %d errors.", path.c_str(), reader.errors);
}

}  // namespace ZT_Tags
