// pulsemire-presets over the product's preset database: scan, list,
// search, and the NKS export of one preset.

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_FileTypes.h"
#include "ZT_Files/Presets/ZT_NKSExport.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_OutputFiles.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "tools/Presets/ZT_PresetsTool.h"

namespace fs = boost::filesystem;

namespace ZT_PresetsTool {

namespace {

// The database of the main preset list with its roots, set up and ready.
struct ProductDatabase {
    std::unique_ptr<ZT_Presets::Database> database;
    std::string error;
    fs::path tagSet;

    explicit ProductDatabase(bool scan) {
        using Mode = ZT_FolderCreateMode;
        const ZT_OptionalPath folder =
            SFindDirectory(ZT_FolderType::PresetDatabase, ZT_FolderDomain::User, kMaker, kProduct,
                           kSub, Mode::CreateIfMissing);
        const ZT_OptionalPath data =
            SFindDirectory(ZT_FolderType::ProductData, ZT_FolderDomain::Local, kMaker, kProduct,
                           kSub, Mode::MustExist);
        ZT_OptionalPath local = SFindDirectory(ZT_FolderType::Presets, ZT_FolderDomain::Local,
                                               kMaker, kProduct, kSub, Mode::MustExist);
        const ZT_OptionalPath user = SFindDirectory(ZT_FolderType::Presets, ZT_FolderDomain::User,
                                                    kMaker, kProduct, kSub, Mode::CreateIfMissing);
        if (!folder) {
            error = "no folder for the preset database (is HOME set?)";
            return;
        }
        if (!data) {
            error =
                "the product's data (its tag set) is not installed: none of the places "
                "pulsemire-presets --help names holds it";
            return;
        }
        // A user install puts the factory presets into the user's own
        // folder: one root, as the editor's preset manager makes it.
        boost::system::error_code ec;
        if (local && user && fs::equivalent(*local, *user, ec)) local.reset();
        const fs::path scripts = *data / "Scripts";
        tagSet = scripts / (std::string(kSub) + "_Presets.tags");
        try {
            database = std::make_unique<ZT_Presets::Database>(
                (*folder / (std::string(kSub) + "_Presets.presetsdb")).string());
            if (local) database->addPresetRoot("/Local", local->string());
            if (user) database->addPresetRoot("/User", user->string());
            database->setup(tagSet.string(), (scripts / (std::string(kSub) + ".nksmap")).string(),
                            false, scan, false);
        } catch (const std::exception& e) {
            error = e.what();
            database.reset();
            return;
        }
        // Nothing can be scanned into a file this process may not write.
        if (scan && database->connection().isReadOnly()) {
            error = "the database cannot be written; nothing was scanned";
            return;
        }
        // The owner's scan, or the owner's in another process, runs to its
        // end; then the database is ready. An owner that goes before its
        // scan's end is recorded leaves the lock: this process takes it over
        // and scans again (tryToOwn). The lock is waited for only while a
        // process holds it: one that nobody can hold (something put at its
        // name meanwhile) leaves the scan to nobody.
        while (database->lastToldState() != ZT_Presets::kReady) {
            if (!database->isOwner()) database->tryToOwn();
            database->timerTick();
            if (database->state() == ZT_Presets::kSettingUp) {
                error = "the set-up did not complete";
                return;
            }
            if (const std::string problem = database->ownerLockProblem();
                !problem.empty() && !database->isOwner() &&
                database->lastToldState() != ZT_Presets::kReady &&
                database->getScanState() != ZT_Presets::kScanComplete) {
                error = "the database cannot be scanned: its lock " + problem;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (database->lastScanOutcome() == ZT_Presets::ScanOutcome::kFailed) {
            error = "the scan failed; the catalogue is kept as it was";
            return;
        }
        // The scan's outcome is known; the mark of its end that could not be
        // written is tried once more (the tick writes an owed mark).
        if (!database->unrecordedScanEnd().empty()) database->timerTick();
        if (const std::string why = database->unrecordedScanEnd(); !why.empty()) {
            error = "the scan's end could not be written into the database (" + why +
                    "); the next start scans again";
        }
    }

    // A failure of the set-up, or none.
    Failure failure() const {
        if (!database) return {1, error};
        if (!error.empty()) return {1, ZT_STD::quotedFileName(database->path()) + ": " + error};
        return {};
    }
};

// ---------------------------------------------------------------- search text

// Where the parentheses of free text go wrong (outside double quotes), or
// empty.
std::string parenthesisProblem(const std::string& text) {
    int depth = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0) return "a ')' closes no '('";
    }
    if (quoted) return "a double quote is not closed";
    if (depth > 0) return "a '(' is not closed";
    return {};
}

// The search a text asks for, read as the preset browser's field reads it
// (SearchItem::setSearch), or the reason it is refused: quotes and
// parentheses must pair up, and every '#' segment must name a tag or a
// group of the tag set (the field searches without such a segment).
Failure readSearchText(const std::string& text, const ZT_Tags::Description& tags,
                       const fs::path& tagSet, ZT_Presets::SearchItem& item) {
    std::vector<std::string> unread;
    item.setSearch(text, {}, {}, tags, &unread);
    const std::string& freeText = item.searchString;
    if (const std::string problem = parenthesisProblem(freeText); !problem.empty())
        return {2, "the search text '" + text + "' cannot be read: " + problem};
    const std::vector<std::string> tokens = ZT_Presets::tokenizeSearchText(freeText);
    if (!freeText.empty() && tokens.empty())
        return {2, "the search text '" + freeText +
                       "' cannot be read: a field key (such as name:) needs a word after it"};
    // A '#' with a blank or the end after it is no tag: the field reads it
    // as a word, which finds the presets whose texts hold the character,
    // never what a tag search means. A field key's value may be one.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool keyValue =
            i > 0 && (tokens[i - 1].ends_with(':') || tokens[i - 1].ends_with('='));
        if (tokens[i] == "#" && !keyValue)
            return {2, "the search text '" + text +
                           "' cannot be read: a '#' alone names no tag (#Soft does; \"#\" in "
                           "double quotes searches for the character)"};
    }
    if (const ZT_Presets::SearchTextLimit limit = ZT_Presets::searchTextLimit(tokens);
        limit != ZT_Presets::SearchTextLimit::kNone)
        return {2, "the search text is too complex: " + ZT_Presets::describeSearchTextLimit(limit)};
    if (!unread.empty())
        return {2, "unknown tag '#" + unread.front() + "' (the tags are those of " +
                       ZT_STD::quotedFileName(tagSet.string()) + ")"};
    return {};
}

// A folder of the command line as the database names its folders: "/" and
// the steps below it, without "." steps or slashes at the end; ".." steps
// taken back where the text allows it.
std::string databaseFolderNamed(const std::string& folder) {
    std::string named;
    for (const fs::path& step : fs::path(folder).lexically_normal()) {
        const std::string text = step.string();
        if (text.empty() || text == "/" || text == ".") continue;
        named += "/" + text;
    }
    return named.empty() ? "/" : named;
}

// A preset record's file.
std::string filePath(const ZT_Presets::PresetRecord& r) {
    return r.fileSystemFolder + "/" + r.name + r.extension;
}

}  // namespace

Failure scan(std::ostream& out) {
    ProductDatabase product(true);
    if (const Failure f = product.failure(); f.code != 0) return f;
    ZT_Presets::Database& db = *product.database;
    out << ZT_STD::shownFileName(db.path()) << ": "
        << db.count("SELECT COUNT(*) FROM main.presets;") << " presets in "
        << db.count("SELECT COUNT(DISTINCT path) FROM main.presets;") << " folders"
        << (db.isOwner() ? "" : " (scanned by another process)") << "\n";
    return {};
}

Failure list(const std::string& folder, std::ostream& out) {
    ProductDatabase product(false);
    if (const Failure f = product.failure(); f.code != 0) return f;
    // The folder as the database names it ("/User/Factory/Bass/" is
    // /User/Factory/Bass: the query reads a name ending in '/' as the whole
    // library). It must be one of the database's: a root's folder on disk,
    // or one below it.
    const std::string named = databaseFolderNamed(folder);
    bool known = named == "/";
    std::string roots;
    for (const ZT_Presets::PresetRoot& root : product.database->roots()) {
        roots += (roots.empty() ? "" : ", ") + root.name;
        if (named != root.name && named.rfind(root.name + "/", 0) != 0) continue;
        boost::system::error_code ec;
        if (fs::is_directory(root.fileSystemPath + named.substr(root.name.size()), ec))
            known = true;
    }
    if (!known)
        return {1, "no folder " + ZT_STD::quotedFileName(folder) +
                       " in the preset database (its folders begin with " +
                       (roots.empty() ? std::string("nothing: no preset folder exists") : roots) +
                       ")"};
    const auto records = product.database->queryPresets(
        ZT_Presets::sqlPresets("", true, named),
        [](const std::string& a, const std::string& b) { return a.compare(b); });
    std::vector<std::string> paths;
    for (const auto& r : records) paths.push_back(filePath(*r));
    std::sort(paths.begin(), paths.end());
    for (const std::string& p : paths) out << ZT_STD::shownFileName(p) << "\n";
    return {};
}

Failure search(const std::string& text, std::ostream& out) {
    ProductDatabase product(false);
    if (const Failure f = product.failure(); f.code != 0) return f;
    ZT_Presets::Database& db = *product.database;
    ZT_Presets::SearchItem item;
    if (const Failure f = readSearchText(text, db.tagDescription(), product.tagSet, item);
        f.code != 0)
        return f;
    ZT_Presets::SearchScope scope;
    scope.form = db.searchTextIndexed() ? ZT_Presets::SearchTextForm::kSearchText
                                        : ZT_Presets::SearchTextForm::kLike;
    scope.indexed = db.searchIndexed();
    try {
        const auto records = ZT_Presets::runSearchList(
            db.connection(), ZT_Presets::buildSearchQuery(item, db.tagDescription(), scope),
            db.roots());
        for (const auto& r : records) out << ZT_STD::shownFileName(filePath(*r)) << "\n";
    } catch (const std::exception& e) {
        return {1, std::string("the search failed: ") + e.what()};
    }
    return {};
}

// The preset through the instrument (as the editor would have it loaded)
// into an NKS file.
Failure exportNKS(const std::string& presetPath, const std::string& outPath, std::ostream& out) {
    // Everything the command line names is checked before the engine runs.
    if (std::string same =
            ZT_STD::sameFileProblem({{"the preset", presetPath}}, {{"the NKS file", outPath}});
        !same.empty())
        return {2, same};
    if (std::string problem = ZT_STD::inputFileProblem(presetPath, "preset", kMaxPatchTextBytes);
        !problem.empty())
        return {1, problem};
    std::string text;
    const std::string preset = ZT_STD::quotedFileName(presetPath);
    const std::string output = ZT_STD::quotedFileName(outPath);
    if (!ZT_STD::readWholeFile(presetPath, text)) return {1, "cannot read " + preset};
    const ZT_Parser::ScanFileResult kind =
        ZT_Parser::scanFileType(presetPath, text, kSub, "main", false, false);
    if (kind.code == ZT_Parser::kOtherProduct)
        return {1, preset + " is a preset of '" + kind.detail + "', not of " + kSub};
    if (kind.code != ZT_Parser::kAccepted)
        return {1, preset + " is not a " + std::string(kSub) + " preset (a .vpt patch text)"};
    // Opened before the engine runs, as the render opens its outputs: the
    // reason a file cannot be made there is the writer's own.
    ZT_STD::WholeFileWriter file;
    if (!file.open(outPath, ZT_STD::NonRegularFile::WriteInPlace, ZT_STD::kOutputFileMode))
        return {1, "cannot write " + output + ": " + file.failure()};

    ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    const std::unique_ptr<ZT_AudioMan> engine =
        Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
    engine->setRunLoop(&loop);
    engine->setPresetReader(&ZT_PresetFileReader::instance());
    engine->engage();
    engine->setStateInfo(text.data(), int32_t(text.size()), 0);
    int32_t length = 0;
    const char* state = engine->getStateInfo(&length, 0, nullptr);

    // The installed tag set's NKS mapping, when there is one.
    std::optional<ZT_Tags::Description> tags;
    const ZT_OptionalPath data =
        SFindDirectory(ZT_FolderType::ProductData, ZT_FolderDomain::Local, kMaker, kProduct, kSub,
                       ZT_FolderCreateMode::MustExist);
    const fs::path tagsDatabase =
        data ? *data / "Scripts" / (std::string(kSub) + "_Presets.tagsdb") : fs::path();
    boost::system::error_code ec;
    if (data && fs::exists(tagsDatabase, ec)) {
        try {
            // Read as the preset database reads it: attached as "tagsDB".
            ZT_Sqlite::Database connection(":memory:");
            ZT_Sqlite::Statement attach(connection, "ATTACH DATABASE ? AS tagsDB;");
            attach.bindText(1, tagsDatabase.string());
            attach.nextRow();
            tags.emplace();
            ZT_Tags::Description::load(*tags, connection);
        } catch (const std::exception& e) {
            ZT_STD::printv("%s", ("NOTE: the tag set " + tagsDatabase.string() + ": " + e.what() +
                                  "; the NKS file gets no tags")
                                     .c_str());
            tags.reset();
        }
    }
    ZT_NKSExport input;
    input.name = fs::path(presetPath).stem().string();
    input.patchText.assign(state ? state : "", state ? size_t(length) : 0);
    input.description = engine->getProcessDescription();
    input.tags = tags ? &*tags : nullptr;
    engine->getControllerLayout(5, 8, input.layout);
    input.parameters = engine.get();
    std::string error, bytes;
    const bool made = nksPresetBytes(input, bytes, &error);
    engine->stopTimer();
    if (!made) return {1, output + ": " + error};
    if (!file.write(bytes) || !file.commit())
        return {1, "cannot write " + output + ": " + file.failure()};
    out << ZT_STD::shownFileName(outPath) << "\n";
    return {};
}

}  // namespace ZT_PresetsTool
