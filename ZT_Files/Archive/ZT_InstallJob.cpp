#include "ZT_Files/Archive/ZT_InstallJob.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_FolderMap.h"
#include "ZT_Files/Archive/ZT_InstallStaging.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_HeaderTables.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

namespace fs = boost::filesystem;

namespace ZT_FileArchive {

using detail::logf;
using detail::logText;

namespace {

enum Answer : int { Stop = 0, Skip = 1, Delete = 2, ReplaceWithBackup = 3, Ask = 4 };

bool existsThroughLinks(const fs::path& path) {
    boost::system::error_code ec;
    return fs::exists(fs::status(path, ec));
}

std::pair<fs::path, fs::path> firstTwoElements(const fs::path& path) {
    auto it = path.begin();
    fs::path first = it != path.end() ? *it++ : fs::path();
    fs::path second = it != path.end() ? *it : fs::path();
    return {first, second};
}

// An entry of the package's "Presets" folder. Named apart from
// ZT_PresetFileNames.h's isPresetFile(std::string_view): under that name, a
// file later in a unity unit that sees this namespace (PresetUnzip.cpp's
// using-directive) took this one as the better match for a std::string, and
// dropped preset files were no longer registered.
bool isPackagePresetEntry(const std::string& entryPath) {
    const fs::path path(entryPath);
    return path.begin() != path.end() && *path.begin() == "Presets";
}

// "Y2021M3D7h9m5s0-install-Factory Extras": local time, no leading zeros.
std::string backupFolderName(const std::string& title) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return fmt::format("Y{}M{}D{}h{}m{}s{}-{}-{}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, "install",
                       asFileNameElement(title));
}

class InstallRun {
public:
    InstallRun(std::vector<std::unique_ptr<Reader>>& readers, Verbose verbose, Progress& progress,
               InstallThreadContext& context)
        : m_readers(readers), m_verbose(verbose), m_progress(progress), m_context(context) {}

    // False when the job was stopped.
    bool run(const InstallDoneFunction& onDone) {
        for (const std::unique_ptr<Reader>& reader : m_readers) plan(*reader);
        for (size_t i = 0; i < m_readers.size() && m_refusal.empty(); ++i)
            m_refusal = checkMembers(*m_readers[i], m_plans[i]);
        if (!m_refusal.empty()) {
            countError(m_refusal);
            logText("ERROR: " + m_refusal);
            m_progress.addMessage(m_refusal);
            return false;
        }
        if (m_totalModified > 0) {
            m_context.modifiedFilesFound = true;
            if (m_context.answer == Ask) askOverwrite();
            if (m_context.answer == Stop) return false;
        }
        installAll();
        m_progress.setTotal(0);
        m_progress.setCurrent(0);
        if (onDone) onDone(&m_context, &m_progress);
        m_progress.addMessage(finalMessage());
        return true;
    }

private:
    template <class... Args>
    void note(fmt::format_string<Args...> format, Args&&... args) {
        if (m_verbose == 0) logf(format, std::forward<Args>(args)...);
    }

    void plan(Reader& reader) {
        const boost::any* subProductValue =
            reader.findUserData(std::string(ZT_SoundsetKey::subProduct));
        if (!subProductValue) throw boost::bad_any_cast();
        const auto& subProducts = Reader::userDataAs<std::vector<std::string>>(*subProductValue);
        const FolderMap map =
            buildFolderMap(m_context.makerName, m_context.productName, subProducts);
        recoverStagedInstalls(map);
        const bool installNks = installsNksContent(reader, map, subProducts);
        if (m_refusal.empty()) m_refusal = judgePackage(reader, map);
        if (!m_refusal.empty()) {
            // Nothing will be installed: no plan is needed, and a package of
            // 100,000 members is not walked.
            m_plans.emplace_back();
            return;
        }
        const std::string title = getTitle(reader);
        const auto [started, finished] =
            readReceiptTimes(m_context.makerName, m_context.productName, title);
        // Without a receipt every existing file is compared by content (a
        // file dated 1970-01-01 00:00:00 must not pass for untouched).
        const bool hasWindow = started != 0 || finished != 0;

        ArchivePlan plan;
        for (const Entry& entry : reader.getEntries()) {
            const fs::path entryPath(entry.path);
            if (isIgnoredEntry(entryPath)) {
                note("note: skipping {} by name filter.", entry.path);
                continue;
            }
            if (entryPath.extension() == ".plist" || entryPath.extension() == ".xml") continue;
            const auto [first, second] = firstTwoElements(entryPath);
            if (!installNks && (first == "NKS Presets" || first == "NKS Previews")) continue;
            const FolderMapRow* row = findFolderMapRow(map, first, second);
            if (!row) continue;
            const bool isFolder = entry.size == 0;
            const std::optional<fs::path> relative =
                relativeDestinationPath(*row, entryPath, subProducts, isFolder);
            if (!relative) continue;
            if (first == "Modules" && !second.empty())
                m_context.moduleFolders.insert(second.string());

            const fs::path destination = fs::path(row->destination) / *relative;
            InstallItem item{entry.path, row->destination, relative->string(), isFolder, false,
                             false};
            if (isFolder) {
                if (existsThroughLinks(destination)) {
                    note("nothing to do for {} - directory already exists.", destination.string());
                    continue;
                }
                note("marking directory {} for creation.", destination.string());
                plan.items.push_back(std::move(item));
                continue;
            }
            const char* ending = ".";
            if (!existsThroughLinks(destination)) {
                ++plan.writeCount;
            } else {
                item.exists = true;
                const std::int64_t time = fs::last_write_time(destination);
                if (hasWindow && started <= time && time <= finished) {
                    item.identical = true;
                } else {
                    const std::optional<detail::FileCrc> read = detail::crc32OfFile(destination);
                    item.identical = entry.hasCrc && read && read->size == entry.size &&
                                     read->crc == entry.crc32;
                }
                if (item.identical) {
                    ending = ", file already exists, but is identical.";
                } else {
                    ending = ", file already exists.";
                    ++plan.modifiedCount;
                    ++plan.writeCount;
                }
            }
            note("marking file {} to install{}", destination.string(), ending);
            plan.items.push_back(std::move(item));
        }
        m_totalModified += plan.modifiedCount;
        m_totalWrite += plan.writeCount;
        m_totalItems += static_cast<int>(plan.items.size());
        m_plans.push_back(std::move(plan));
        m_context.titles.push_back(title);
    }

    // An install that a killed process left staged in one of the package's
    // destination folders is completed (it had moved files in) or removed,
    // before the plan looks at what is there.
    void recoverStagedInstalls(const FolderMap& map) const {
        const ZT_OptionalPath backupRoot = SFindDirectory(
            ZT_FolderType::Backups, ZT_FolderDomain::Local, m_context.makerName,
            m_context.productName, m_context.alternativeName, ZT_FolderCreateMode::AsIs);
        for (const FolderMapRow& row : map)
            ZT_FileArchive::recoverStagedInstalls(row.destination, backupRoot);
    }

    // Empty when the package may be installed; else why not. Judged for the
    // whole package before anything is written, so a package with one
    // hostile member installs nothing at all. Free space is asked for
    // where the presets go.
    std::string judgePackage(const Reader& reader, const FolderMap& map) const {
        fs::path target;
        for (const FolderMapRow& row : map)
            if (row.subFolder == "Presets" || target.empty()) target = row.destination;
        return checkPackage(reader, target, m_context.limits, m_context.freeSpace);
    }

    // Every ZIP member the plan writes is read to its end once before the
    // first write: a member whose bytes differ from its recorded size or
    // CRC-32 refuses the whole package, instead of being found half way
    // through an install that has already replaced other files. Costs one
    // extra inflate per member, one member in memory at a time.
    std::string checkMembers(Reader& reader, const ArchivePlan& plan) const {
        if (getArchiveType(reader.getPath()) == FolderPackage) return {};
        for (const InstallItem& item : plan.items) {
            if (item.isFolder || item.identical) continue;
            if (!reader.loadEntry(item.entryPath))
                return fmt::format(
                    "'{}' holds the member '{}', which is damaged: its bytes do not match its "
                    "recorded size or CRC-32.",
                    reader.getPath().filename().string(), item.entryPath);
        }
        return {};
    }

    bool installsNksContent(const Reader& reader, const FolderMap& map,
                            const std::vector<std::string>& subProducts) const {
        if (reader.findUserData(std::string(ZT_SoundsetKey::installNksContent))) return true;
        for (const std::string& subProduct : subProducts) {
            const FolderMapRow* row = findFolderMapRow(map, "NKS Presets", subProduct);
            if (row && existsThroughLinks(row->destination)) return true;
        }
        return false;
    }

    void askOverwrite() {
        InstallThreadContext* context = &m_context;
        const int modified = m_totalModified;
        const int items = m_totalItems;
        m_context.ask([context, modified, items] {
            std::string clicked;
            runAlert(clicked, "Items already exist in the location. Do you want to replace them?",
                     "Replaced files will loose all user defined edits and tags.",
                     {"Replace", "Skip", "Stop"}, ZT_Alert::kInformational);
            if (clicked == "Replace") {
                logf("installing soundset overwriting {} of {} files.", modified, items);
                context->answer = ReplaceWithBackup;
            } else if (clicked == "Skip") {
                logf("installing soundset skipping {} of {} files, that already exist.", modified,
                     items);
                context->answer = Skip;
            } else {
                logf("installing soundset aborted by user. {} of {} files already exist.", modified,
                     items);
                context->answer = Stop;
            }
        });
    }

    void installAll() {
        const ZT_OptionalPath backupRoot = SFindDirectory(
            ZT_FolderType::Backups, ZT_FolderDomain::Local, m_context.makerName,
            m_context.productName, m_context.alternativeName, ZT_FolderCreateMode::CreateIfMissing);
        m_progress.setTotal(static_cast<int>(m_readers.size()));
        for (size_t i = 0; i < m_readers.size(); ++i) {
            Reader& reader = *m_readers[i];
            const std::string title = getTitle(reader);
            const std::int64_t started = std::time(nullptr);
            m_progress.setCurrent(static_cast<int>(i + 1));
            m_progress.addMessage(fmt::format("installing '{}'", title));
            if (!installArchive(reader, m_plans[i].items, backupRoot, title)) continue;
            const std::int64_t finished = std::time(nullptr);
            writeReceipt(m_context.makerName, m_context.productName, m_context.alternativeName,
                         reader, started, finished);
            m_progress.addMessage(fmt::format("'{}' installed", title));
        }
    }

    // Stages every file of the package, then moves them all in
    // (ZT_InstallStaging.h). False when the package could not be staged:
    // then nothing of it is in the library, and no receipt is written.
    bool installArchive(Reader& reader, const std::vector<InstallItem>& items,
                        const ZT_OptionalPath& backupRoot, const std::string& title) {
        const int answer = m_context.answer;
        const bool backups = backupRoot && m_totalModified > 0 && answer == ReplaceWithBackup;
        InstallStaging staging(backupRoot ? std::optional<fs::path>(*backupRoot) : std::nullopt);
        std::vector<fs::path> backupPaths;  // of the staged items to back up
        for (size_t k = 0; k < items.size(); ++k) {
            if (const std::string failure = stageItem(reader, items[k], answer, backups, staging);
                !failure.empty()) {
                staging.abandon();
                countError(failure);
                logf("Error: '{}' was not installed: {}", title, failure);
                return false;
            }
            // One item is all of the package: 100 %, not 0 / 0.
            const float percent =
                items.size() > 1 ? float(k) / float(items.size() - 1) * 100.0f : 100.0f;
            m_progress.setProgress(percent);
        }
        // The backup folder is made only now that the package is staged: a
        // package that fails leaves no empty dated folder behind.
        std::optional<fs::path> backupFolder;
        if (backups) backupFolder = makeBackupFolder(*backupRoot, title);
        std::string failure;
        const bool committed = staging.commit(
            [&](const fs::path& destination, const StagedItem& staged,
                const StagedItemOutcome* outcome) { noteCommit(destination, staged, outcome); },
            failure, backupFolder);
        if (!committed) {
            countError(failure);
            logText("Error: " + failure);
        }
        return committed;
    }

    // Empty when the item is staged (or needs none), else why the package
    // cannot be installed.
    std::string stageItem(Reader& reader, const InstallItem& item, int answer, bool backups,
                          InstallStaging& staging) {
        const fs::path root(item.destinationFolder);
        const fs::path destination = root / item.relativePath;
        if (item.identical) {
            note("skipping identical file {}.", item.entryPath);
            return {};
        }
        StagedItem staged;
        staged.relativePath = item.relativePath;
        staged.entryPath = item.entryPath;
        if (item.isFolder) {
            staged.isFolder = true;
            staging.add(root, std::move(staged));
            return {};
        }
        if (item.exists) {
            switch (answer) {
                case Skip:
                    note("skipping file {}.", item.entryPath);
                    return {};
                case Delete:
                    staged.old = OldFile::Delete;
                    break;
                case ReplaceWithBackup:
                    if (!backups) {
                        // Nothing can keep the old file, so it stays and the
                        // item counts as an error, as a refused copy would.
                        countError(std::strerror(EEXIST));
                        logf("Error: {} already exists and no backup can be made.",
                             destination.string());
                        return {};
                    }
                    staged.old = OldFile::Backup;
                    break;
                default:
                    throw std::runtime_error("ERROR: overwrite mode invalid.");
            }
        }
        std::string error;
        const std::optional<fs::path> file = staging.newStagedFile(root, error);
        if (!file) return error;
        if (!reader.extractEntry(item.entryPath, *file)) return reader.lastError();
        staged.stagedName = file->filename().string();
        staging.add(root, std::move(staged));
        return {};
    }

    // The notes, result lists and errors of one item moved in: `outcome` is
    // null before the move.
    void noteCommit(const fs::path& destination, const StagedItem& item,
                    const StagedItemOutcome* outcome) {
        const bool preset = isPackagePresetEntry(item.entryPath);
        if (!outcome) {
            if (item.isFolder) return;
            if (item.old == OldFile::None && preset)
                m_context.newPresetFiles.push_back(destination.string());
            if (item.old == OldFile::Delete) note("deleting file {}.", destination.string());
            if (item.old == OldFile::Backup && !item.backupPath.empty())
                note("moving old file {} to {}.", destination.string(), item.backupPath.string());
            return;
        }
        if (outcome->oldRemoved && preset)
            m_context.replacedPresetFiles.push_back(destination.string());
        if (outcome->error.empty()) return;
        if (item.isFolder) {
            countError(outcome->error);
            logf("Error: Could not create directory at '{}', error: '{}'.", destination.string(),
                 outcome->error);
        } else if (outcome->parentFailed) {
            const std::string text = fmt::format(
                "Destination parent directory '{}' could not be created. Could not copy '{}', "
                "error: '{}'",
                destination.parent_path().string(), item.entryPath, outcome->error);
            countError(text);
            logText("Error: " + text);
        } else {
            countError(outcome->error);
            logf("Error: could not install {} - {}", destination.string(), outcome->error);
        }
    }

    static std::optional<fs::path> makeBackupFolder(const fs::path& root,
                                                    const std::string& title) {
        const std::string name = backupFolderName(title);
        fs::path folder = root / name;
        if (existsThroughLinks(folder) || fs::is_symlink(folder))
            ZT_STD::nextNumberedName(folder, root, name, std::numeric_limits<size_t>::max(), "");
        boost::system::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return std::nullopt;
        return folder;
    }

    void countError(const std::string& text) {
        ++m_context.errorCount;
        if (m_context.firstError.empty()) m_context.firstError = text;
    }

    std::string finalMessage() const {
        if (m_context.answer == Stop) return "soundset installation aborted";
        if (m_totalItems == 0 && m_totalModified == 0 && m_totalWrite == 0)
            return "could not install soundset";
        if (m_totalWrite == 0) return "soundset already installed";
        return "soundsets installed";
    }

    std::vector<std::unique_ptr<Reader>>& m_readers;
    const Verbose m_verbose;
    Progress& m_progress;
    InstallThreadContext& m_context;
    std::vector<ArchivePlan> m_plans;
    int m_totalModified = 0;
    int m_totalWrite = 0;
    int m_totalItems = 0;
    std::string m_refusal;  // the first package's reason not to install
};

// Ends a job exactly once: the progress is finished, then the context's
// state becomes 3, after which the job touches neither again.
struct JobFinisher {
    Progress& progress;
    InstallThreadContext& context;
    ~JobFinisher() {
        progress.finish();
        context.setFinished();
    }
};

}  // namespace

bool install(std::vector<std::unique_ptr<Reader>>& readers, Verbose verbose,
             const std::shared_ptr<Progress>& progress,
             const std::shared_ptr<InstallThreadContext>& context,
             const InstallDoneFunction& onDone) {
    nameJobThread(kInstallThreadSuffix);
    const JobFinisher finisher{*progress, *context};
    progress->addMessage("preparing installation");
    try {
        return InstallRun(readers, verbose, *progress, *context).run(onDone);
    } catch (const std::exception& e) {
        logText(e.what());
        return false;
    }
}

void installJob(std::unique_ptr<InstallJobArguments> arguments) {
    std::vector<std::unique_ptr<Reader>> readers;
    bool ready = false;
    try {
        ready = true;
        for (const fs::path& path : arguments->paths) {
            std::unique_ptr<Reader> reader = createReader(getArchiveType(path));
            if (!reader) {
                logf("ERROR: install failed, archive path '{}' has no reader.", path.string());
                ready = false;
                break;
            }
            if (!reader->load(path)) {
                logf("ERROR: install failed to load archive at path '{}'.", path.string());
                ready = false;
                break;
            }
            readers.push_back(std::move(reader));
        }
    } catch (const std::exception& e) {
        logText(e.what());
        ready = false;
    }
    if (!ready) {
        // Nothing is installed, not even the packages that could be read.
        arguments->progress->finish();
        arguments->context->setFinished();
        return;
    }
    install(readers, arguments->verbose, arguments->progress, arguments->context,
            arguments->onDone);
}

void startInstallJob(std::unique_ptr<InstallJobArguments> arguments) {
    const std::shared_ptr<ThreadContext> context = arguments->context;
    std::shared_ptr<InstallJobArguments> shared(std::move(arguments));
    startJobThread(context, [shared]() mutable {
        installJob(std::make_unique<InstallJobArguments>(std::move(*shared)));
        shared.reset();
    });
}

}  // namespace ZT_FileArchive
