// pulsemire-presets: the product's preset database from the command line,
// over the folders the product uses (the user's presets and the machine's,
// ZT_LOCAL_DOMAIN_ROOT moving the latter, doc/files.md, "Where the product keeps
// its files on Linux").
//
//   pulsemire-presets scan          sets the database up and scans the
//                                   preset folders (or waits for the process
//                                   that owns the database to finish its scan)
//   pulsemire-presets list FOLDER   the preset files of a database folder
//                                   ("/Local/Factory/Bass") and below it
//   pulsemire-presets export-nks PRESET OUT
//                                   the text preset PRESET (".vpt") loaded
//                                   into the instrument and written as the
//                                   NKS file OUT, as the editor's NKS export
//                                   writes it (sound info from its meta
//                                   block and the installed tag set)
//   pulsemire-presets search TEXT   the preset files a search of the preset
//                                   browser finds (words, "phrases", field
//                                   keys such as name:, '#' tags) in every
//                                   folder, junk left out as the browser
//                                   leaves it by default
//   pulsemire-presets unpack PACKAGE FOLDER
//                                   the soundset package (a ".zip",
//                                   ".vorn-soundset" or ".vorn-locale" file)
//                                   unpacked into the new folder FOLDER, all
//                                   or nothing: a package with a member that
//                                   could lead outside FOLDER, a link, a
//                                   damaged member, too many or too large
//                                   members or too little free space writes
//                                   nothing and exits with 1
//   pulsemire-presets pack SOURCE...
//                                   each folder or package SOURCE packed into
//                                   a soundset package beside it
//                                   (SOURCE.vorn-soundset, dot-files left
//                                   out); an existing package is kept and
//                                   that source fails
//   pulsemire-presets pack FOLDER PACKAGE.vorn-soundset
//                                   FOLDER packed into the new package
//                                   PACKAGE; an existing one is kept and the
//                                   command fails
//   pulsemire-presets verify PATH...
//                                   each soundset source (a folder or a
//                                   package) checked against the rules of
//                                   the soundset format; every path's report
//                                   on standard output; exits with 1 when
//                                   any path has a problem
//
// Exits with 0 on success; 1 when a file is broken (the database or the tag
// set cannot be set up, the scan failed, the database cannot be written for
// a scan), with one line
// "pulsemire-presets: ..." on standard error; 2 for a command line it does
// not understand. The database's own log lines go to standard error too.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RenameNoReplace.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_Files/Archive/ZT_UnpackArchive.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_NKSExport.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_AudioMan.h"

namespace {

// The names of the product's description (the engine's ZT_ProcessDescription:
// maker, product, alternative product), which name its folders and files.
constexpr const char* kMaker = "Vorn";
constexpr const char* kProduct = "Pulsemire";
constexpr const char* kSub = "Pulsemire";
constexpr std::string_view kSoundsetExtension = ".vorn-soundset";

int usage() {
    std::fprintf(stderr,
                 "usage: pulsemire-presets scan\n"
                 "       pulsemire-presets list FOLDER   (a database folder such as "
                 "/Local/Factory/Bass)\n"
                 "       pulsemire-presets export-nks PRESET.vpt OUT.nksf\n"
                 "       pulsemire-presets search TEXT\n"
                 "       pulsemire-presets unpack PACKAGE FOLDER\n"
                 "       pulsemire-presets pack SOURCE...\n"
                 "       pulsemire-presets pack FOLDER PACKAGE.vorn-soundset\n"
                 "       pulsemire-presets verify PATH...\n");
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
        // Nothing can be scanned into a file this process may not write.
        if (scan && database->connection().isReadOnly()) {
            error = "the database cannot be written; nothing was scanned";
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

// The preset through the instrument (as the editor would have it loaded)
// into an NKS file.
int exportNKS(const std::string& presetPath, const std::string& outPath) {
    std::string text;
    if (!ZT_STD::readWholeFile(presetPath, text)) return fail("cannot read " + presetPath);
    if (text.empty()) return fail(presetPath + " is empty");
    ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    const std::unique_ptr<ZT_AudioMan> engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
    engine->setRunLoop(&loop);
    engine->setPresetReader(&ZT_PresetFileReader::instance());
    engine->engage();
    engine->setStateInfo(text.data(), int32_t(text.size()), 0);
    int32_t length = 0;
    const char* state = engine->getStateInfo(&length, 0, nullptr);

    // The installed tag set's NKS mapping, when there is one.
    std::optional<ZT_Tags::Description> tags;
    const ZT_OptionalPath data = SFindDirectory(ZT_FolderType::ProductData, ZT_FolderDomain::Local,
                                                kMaker, kProduct, kSub, ZT_FolderCreateMode::MustExist);
    const boost::filesystem::path tagsDatabase =
        data ? *data / "Scripts" / (std::string(kSub) + "_Presets.tagsdb") : boost::filesystem::path();
    boost::system::error_code ec;
    if (data && boost::filesystem::exists(tagsDatabase, ec)) {
        try {
            // Read as the preset database reads it: attached as "tagsDB".
            ZT_Sqlite::Database connection(":memory:");
            ZT_Sqlite::Statement attach(connection, "ATTACH DATABASE ? AS tagsDB;");
            attach.bindText(1, tagsDatabase.string());
            attach.nextRow();
            tags.emplace();
            ZT_Tags::Description::load(*tags, connection);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pulsemire-presets: NOTE: the tag set %s: %s\n",
                         tagsDatabase.c_str(), e.what());
            tags.reset();
        }
    }
    ZT_NKSExport input;
    input.name = boost::filesystem::path(presetPath).stem().string();
    input.patchText.assign(state ? state : "", state ? size_t(length) : 0);
    input.description = engine->getProcessDescription();
    input.tags = tags ? &*tags : nullptr;
    engine->getControllerLayout(5, 8, input.layout);
    input.parameters = engine.get();
    std::string error;
    const bool written = writeNKSPreset(outPath, input, &error);
    engine->stopTimer();
    if (!written) return fail(outPath + ": " + error);
    std::printf("%s\n", outPath.c_str());
    return 0;
}

int unpack(const std::string& package, const std::string& folder) {
    const ZT_FileArchive::Type type = ZT_FileArchive::getArchiveType(package);
    std::unique_ptr<ZT_FileArchive::Reader> reader =
        type == ZT_FileArchive::FolderPackage ? nullptr : ZT_FileArchive::createReader(type);
    if (!reader) return fail(package + ": not a soundset package");
    if (!reader->load(package)) return fail(package + ": the package could not be read");
    const std::string error = ZT_FileArchive::unpackArchive(*reader, folder);
    if (!error.empty()) return fail(package + ": " + error);
    std::printf("%s\n", folder.c_str());
    return 0;
}

// The pack job's last text per source: "soundset '...' packed" or the
// reason it failed.
class PackToolProgress final : public ZT_FileArchive::Progress {
public:
    std::vector<std::string> outcome;

    void addMessage(const std::string& message) override {
        if (m_current >= 1 && size_t(m_current) <= outcome.size()) outcome[m_current - 1] = message;
    }
    void setProgress(float) override {}
    void finish() override {}
    void setCurrent(int item) override { m_current = item; }
    void setTotal(int items) override { outcome.assign(size_t(std::max(items, 0)), ""); }
    const char* getMessage() const override { return ""; }
    float getProgress() const override { return 0; }
    bool isFinished() const override { return false; }
    int getCurrent() const override { return m_current; }
    int getTotal() const override { return int(outcome.size()); }

private:
    int m_current = 0;
};

// The pack job on a thread of its own (it names its thread, which must not
// be the process's). Nobody can be asked, so an existing package is
// skipped (answer 1) rather than replaced.
int pack(const std::vector<std::string>& sources) {
    const std::vector<boost::filesystem::path> paths(sources.begin(), sources.end());
    const auto progress = std::make_shared<PackToolProgress>();
    const auto context = std::make_shared<ZT_FileArchive::PackThreadContext>();
    context->answer = 1;
    std::thread job([&] {
        ZT_FileArchive::pack(ZT_FileArchive::SoundsetPackage, paths, std::nullopt, 1, progress,
                             context);
    });
    job.join();
    int status = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& said = i < progress->outcome.size() ? progress->outcome[i] : "";
        if (said.starts_with("soundset '") && said.ends_with("' packed")) continue;
        status = fail(sources[i] + ": " + (said.empty() ? "not packed" : said));
    }
    return status;
}

// FOLDER into the named new package: the job packs it beside itself into a
// hidden folder next to the package, and the result is renamed into place
// without replacing anything, so no half package ever has the name.
int packInto(const std::string& folder, const std::string& package) {
    namespace bfs = boost::filesystem;
    const bfs::path target = bfs::absolute(package);
    if (bfs::exists(bfs::symlink_status(target))) return fail(package + ": exists already");
    const ZT_WorkFolder work(target.parent_path(), ".pulsemire-pack");
    if (work.path().empty())
        return fail(package + ": cannot write in " + work.parent().string() + ": " +
                    std::strerror(work.errorNumber()));
    const auto progress = std::make_shared<PackToolProgress>();
    const auto context = std::make_shared<ZT_FileArchive::PackThreadContext>();
    context->answer = 1;
    const std::vector<boost::filesystem::path> sources{folder};
    std::thread job([&] {
        ZT_FileArchive::pack(ZT_FileArchive::SoundsetPackage, sources, work.path(), 1, progress,
                             context);
    });
    job.join();
    const std::string said = progress->outcome.empty() ? "" : progress->outcome[0];
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const bfs::path made =
        work.path() / (bfs::path(name).filename().string() + std::string(kSoundsetExtension));
    if (!(said.starts_with("soundset '") && said.ends_with("' packed")) || !bfs::exists(made))
        return fail(folder + ": " + (said.empty() ? "not packed" : said));
    if (const int error = ZT_Platform::renameNoReplace(made.c_str(), target.c_str()))
        return fail(package + ": " + std::strerror(error));
    return 0;
}

// The verify job on a thread of its own (it names its thread, which must
// not be the process's), then every report on standard output.
int verify(const std::vector<std::string>& paths) {
    auto context = std::make_shared<ZT_FileArchive::VerifyThreadContext>();
    context->makerName = kMaker;
    context->productName = kProduct;
    context->alternativeName = kSub;
    auto progress = std::make_shared<ZT_FileArchive::SharedProgress>();
    const std::vector<boost::filesystem::path> sources(paths.begin(), paths.end());
    bool passed = false;
    std::thread job([&] { passed = ZT_FileArchive::verifyArchive(sources, 1, progress, context); });
    job.join();
    for (const ZT_FileArchive::VerifyRecord& record : context->records) {
        ZT_FileArchive::writeVerifyReport(record, stdout);
        std::fputs("\n", stdout);
    }
    std::fflush(stdout);
    return passed ? 0 : 1;
}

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
    if (args[0] == "export-nks" && args.size() == 3) return exportNKS(args[1], args[2]);
    if (args[0] == "unpack" && args.size() == 3) return unpack(args[1], args[2]);
    if (args[0] == "pack" && args.size() == 3 && args[2].ends_with(kSoundsetExtension) &&
        boost::filesystem::is_directory(args[1]))
        return packInto(args[1], args[2]);
    if (args[0] == "pack" && args.size() >= 2) return pack({args.begin() + 1, args.end()});
    if (args[0] == "verify" && args.size() >= 2)
        return verify(std::vector<std::string>(args.begin() + 1, args.end()));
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
