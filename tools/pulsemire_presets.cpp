// pulsemire-presets: the product's preset database from the command line,
// over the folders the product uses (the user's presets and the machine's,
// ZT_LOCAL_DOMAIN_ROOT moving the latter, README "Where the product keeps
// its files on Linux").
//
//   pulsemire-presets scan          sets the database up and scans the
//                                   preset folders (or waits for the process
//                                   that owns the database to finish its scan)
//   pulsemire-presets list FOLDER   the preset files of a database folder
//                                   ("/Local/Factory/Bass") and below it
//   pulsemire-presets search TEXT   the preset files a search of the preset
//                                   browser finds (words, "phrases", field
//                                   keys such as name:, '#' tags) in every
//                                   folder, junk left out as the browser
//                                   leaves it by default
//
// Exits with 0 on success; 1 when a file is broken (the database or the tag
// set cannot be set up, the scan failed), with one line
// "pulsemire-presets: ..." on standard error; 2 for a command line it does
// not understand. The database's own log lines go to standard error too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"

namespace {

// The names of the product's description (the engine's ZT_ProcessDescription:
// maker, product, alternative product), which name its folders and files.
constexpr const char* kMaker = "Vorn";
constexpr const char* kProduct = "Pulsemire";
constexpr const char* kSub = "Pulsemire";

int usage() {
    std::fprintf(stderr,
                 "usage: pulsemire-presets scan\n"
                 "       pulsemire-presets list FOLDER   (a database folder such as "
                 "/Local/Factory/Bass)\n"
                 "       pulsemire-presets search TEXT\n");
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "pulsemire-presets: %s\n", message.c_str());
    return 1;
}

// The database of the main preset list with its roots, set up and ready.
struct ProductDatabase {
    std::unique_ptr<ZT_Presets::Database> database;
    std::string error;

    explicit ProductDatabase(bool scan) {
        using Mode = ZT_FolderCreateMode;
        const ZT_OptionalPath folder = SFindDirectory(ZT_FolderType::PresetDatabase, ZT_FolderDomain::User,
                                                      kMaker, kProduct, kSub, Mode::CreateIfMissing);
        const ZT_OptionalPath data = SFindDirectory(ZT_FolderType::ProductData, ZT_FolderDomain::Local,
                                                    kMaker, kProduct, kSub, Mode::MustExist);
        const ZT_OptionalPath local = SFindDirectory(ZT_FolderType::Presets, ZT_FolderDomain::Local,
                                                     kMaker, kProduct, kSub, Mode::MustExist);
        const ZT_OptionalPath user = SFindDirectory(ZT_FolderType::Presets, ZT_FolderDomain::User,
                                                    kMaker, kProduct, kSub, Mode::CreateIfMissing);
        if (!folder) {
            error = "no folder for the preset database";
            return;
        }
        if (!data) {
            error = "the product's data folder (the tag set) is not installed";
            return;
        }
        const std::string scripts = (*data / "Scripts").string();
        try {
            database = std::make_unique<ZT_Presets::Database>(
                (*folder / (std::string(kSub) + "_Presets.presetsdb")).string());
            if (local) database->addPresetRoot("/Local", local->string());
            if (user) database->addPresetRoot("/User", user->string());
            database->setup(scripts + "/" + kSub + "_Presets.tags", scripts + "/" + kSub + ".nksmap",
                            false, scan, false);
        } catch (const std::exception& e) {
            error = e.what();
            database.reset();
            return;
        }
        // The owner's scan, or the owner's in another process, runs to its
        // end; then the database is ready.
        while (database->lastToldState() != ZT_Presets::kReady) {
            database->timerTick();
            if (database->state() == ZT_Presets::kSettingUp) {
                error = "the set-up did not complete";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (database->lastScanOutcome() == ZT_Presets::ScanOutcome::kFailed) {
            error = "the scan failed; the catalogue is kept as it was";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args[0] == "scan" && args.size() == 1) {
        ProductDatabase product(true);
        if (!product.database) return fail(product.error);
        if (!product.error.empty()) return fail(product.database->path() + ": " + product.error);
        ZT_Presets::Database& db = *product.database;
        std::printf("%s: %d presets in %d folders%s\n", db.path().c_str(),
                    db.count("SELECT COUNT(*) FROM main.presets;"),
                    db.count("SELECT COUNT(DISTINCT path) FROM main.presets;"),
                    db.isOwner() ? "" : " (scanned by another process)");
        return 0;
    }
    if (args[0] == "list" && args.size() == 2 && !args[1].empty() && args[1].front() == '/') {
        ProductDatabase product(false);
        if (!product.database) return fail(product.error);
        if (!product.error.empty()) return fail(product.database->path() + ": " + product.error);
        const auto records = product.database->queryPresets(
            ZT_Presets::sqlPresets("", true, args[1]),
            [](const std::string& a, const std::string& b) { return a.compare(b); });
        std::vector<std::string> paths;
        for (const auto& r : records) paths.push_back(r->fileSystemFolder + "/" + r->name + r->extension);
        std::sort(paths.begin(), paths.end());
        for (const std::string& p : paths) std::printf("%s\n", p.c_str());
        return 0;
    }
    if (args[0] == "search" && args.size() == 2) {
        ProductDatabase product(false);
        if (!product.database) return fail(product.error);
        if (!product.error.empty()) return fail(product.database->path() + ": " + product.error);
        ZT_Presets::Database& db = *product.database;
        ZT_Presets::SearchItem item;
        item.setSearch(args[1], {}, {}, db.tagDescription());
        ZT_Presets::SearchScope scope;
        scope.form = db.searchTextIndexed() ? ZT_Presets::SearchTextForm::kSearchText
                                            : ZT_Presets::SearchTextForm::kLike;
        try {
            const auto records = ZT_Presets::runSearchList(
                db.connection(), ZT_Presets::buildSearchQuery(item, db.tagDescription(), scope),
                db.roots());
            for (const auto& r : records) {
                std::printf("%s/%s%s\n", r->fileSystemFolder.c_str(), r->name.c_str(),
                            r->extension.c_str());
            }
        } catch (const std::exception& e) {
            return fail(std::string("the search failed: ") + e.what());
        }
        return 0;
    }
    return usage();
}
