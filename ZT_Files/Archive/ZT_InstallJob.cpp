#include "ZT_Files/Archive/ZT_InstallJob.h"

#include "Platform/ZT_RenameNoReplace.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_FolderMap.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"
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

bool somethingAt(const fs::path& path) {
    boost::system::error_code ec;
    return fs::exists(fs::status(path, ec));
}

std::pair<fs::path, fs::path> firstTwoElements(const fs::path& path) {
    auto it = path.begin();
    fs::path first = it != path.end() ? *it++ : fs::path();
    fs::path second = it != path.end() ? *it : fs::path();
    return {first, second};
}

bool isPresetFile(const std::string& entryPath) {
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
                if (somethingAt(destination)) {
                    note("nothing to do for {} - directory already exists.", destination.string());
                    continue;
                }
                note("marking directory {} for creation.", destination.string());
                plan.items.push_back(std::move(item));
                continue;
            }
            const char* ending = ".";
            if (!somethingAt(destination)) {
                ++plan.writeCount;
            } else {
                item.exists = true;
                const std::int64_t time = fs::last_write_time(destination);
                if (hasWindow && started <= time && time <= finished) {
                    item.identical = true;
                } else {
                    const Buffer bytes = ZT_FileView::FileMap::Impl::load(destination.string());
                    const std::uint32_t crc = bytes ? detail::crc32Of(bytes->data(), bytes->size())
                                                    : detail::crc32Of(nullptr, 0);
                    item.identical = entry.hasCrc && crc == entry.crc32;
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
            if (row && somethingAt(row->destination)) return true;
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

            std::optional<fs::path> backupFolder;
            if (backupRoot && m_totalModified > 0 && m_context.answer == ReplaceWithBackup)
                backupFolder = makeBackupFolder(*backupRoot, title);

            const int answer = m_context.answer;
            const std::vector<InstallItem>& items = m_plans[i].items;
            for (size_t k = 0; k < items.size(); ++k) {
                installItem(reader, items[k], answer, backupFolder);
                // One item is all of the package: 100 %, not 0 / 0.
                const float percent =
                    items.size() > 1 ? float(k) / float(items.size() - 1) * 100.0f : 100.0f;
                m_progress.setProgress(percent);
            }
            const std::int64_t finished = std::time(nullptr);
            writeReceipt(m_context.makerName, m_context.productName, m_context.alternativeName,
                         reader, started, finished);
            m_progress.addMessage(fmt::format("'{}' installed", title));
        }
    }

    static std::optional<fs::path> makeBackupFolder(const fs::path& root,
                                                    const std::string& title) {
        const std::string name = backupFolderName(title);
        fs::path folder = root / name;
        if (somethingAt(folder) || fs::is_symlink(folder))
            ZT_STD::nextNumberedName(folder, root, name, std::numeric_limits<size_t>::max(), "");
        boost::system::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return std::nullopt;
        return folder;
    }

    void installItem(Reader& reader, const InstallItem& item, int answer,
                     const std::optional<fs::path>& backupFolder) {
        const fs::path destination = fs::path(item.destinationFolder) / item.relativePath;
        const bool preset = isPresetFile(item.entryPath);
        if (item.identical) {
            note("skipping identical file {}.", item.entryPath);
            return;
        }
        if (item.isFolder) return makeFolder(destination);
        if (!item.exists) {
            if (preset) m_context.newPresetFiles.push_back(destination.string());
            return write(reader, item, destination);
        }
        switch (answer) {
            case Skip:
                note("skipping file {}.", item.entryPath);
                return;
            case Delete: {
                note("deleting file {}.", destination.string());
                fs::path doomed = destination;
                doomed += "_delete";
                // Never in place of a file the user keeps under that name.
                if (const int error =
                        ZT_Platform::renameNoReplace(destination.c_str(), doomed.c_str()))
                    throw std::runtime_error(fmt::format("ERROR: could not rename {} to {} - {}",
                                                         destination.string(), doomed.string(),
                                                         std::strerror(error)));
                fs::remove(doomed);
                if (preset) m_context.replacedPresetFiles.push_back(destination.string());
                return write(reader, item, destination);
            }
            case ReplaceWithBackup:
                if (backupFolder) {
                    const fs::path backup = *backupFolder / item.entryPath;
                    note("moving old file {} to {}.", destination.string(), backup.string());
                    fs::create_directories(backup.parent_path());
                    // The backups may lie on another file system than the
                    // presets (the machine's folders against the user's home):
                    // moveFile copies across and never replaces.
                    if (!moveFile(destination, backup))
                        throw std::runtime_error(fmt::format("ERROR: could not move {} to {}",
                                                             destination.string(),
                                                             backup.string()));
                    if (preset) m_context.replacedPresetFiles.push_back(destination.string());
                }
                // Without a backup folder the old file is still there, so the
                // extraction refuses it and the item counts as an error.
                return write(reader, item, destination);
            default:
                throw std::runtime_error("ERROR: overwrite mode invalid.");
        }
    }

    void countError(const std::string& text) {
        ++m_context.errorCount;
        if (m_context.firstError.empty()) m_context.firstError = text;
    }

    void write(Reader& reader, const InstallItem& item, const fs::path& destination) {
        const fs::path parent = destination.parent_path();
        if (!somethingAt(parent)) {
            boost::system::error_code ec;
            fs::create_directories(parent, ec);
            if (ec) {
                const std::string text = fmt::format(
                    "Destination parent directory '{}' could not be created. Could not copy "
                    "'{}', error: '{}'",
                    parent.string(), item.entryPath, ec.message());
                countError(text);
                logText("Error: " + text);
                return;
            }
        }
        fixPermissions(parent);
        if (!reader.extractEntry(item.entryPath, destination)) countError(reader.lastError());
    }

    void makeFolder(const fs::path& destination) {
        if (somethingAt(destination)) return;
        const fs::path parent = destination.parent_path();
        if (somethingAt(parent)) fixPermissions(parent);
        boost::system::error_code ec;
        fs::create_directories(destination, ec);
        if (ec) {
            countError(ec.message());
            logf("Error: Could not create directory at '{}', error: '{}'.", destination.string(),
                 ec.message());
        }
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
