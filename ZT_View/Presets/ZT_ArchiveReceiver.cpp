// ZT_ArchiveReceiver: judging dragged soundsets, the drop feedback, the
// drop, the timer tick, the install and its end, the compatibility rule and
// the open panel's install. The unpack and verify-then-pack starts are in
// ZT_ArchiveReceiverJobs.cpp.
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Archive/ZT_ArchiveLog.h"
#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZT_Files/Archive/ZT_InstallJob.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <thread>

namespace fs = boost::filesystem;
using ZT_FileArchive::detail::logf;
using ZT_FileArchive::detail::logText;

namespace {

// The list of the main preset browser, whose database an install feeds.
constexpr const char* kPresetsList = "Presets";

ModulePresetList* presetsListOf(ZT_ViewMan* viewManager) {
    ZT_View_Interface* door = viewManager != nullptr ? viewManager->getViewInterface() : nullptr;
    return door != nullptr ? door->findModulePresetList(kPresetsList) : nullptr;
}

bool presetsDatabaseReady(ZT_ViewMan* viewManager) {
    ModulePresetList* list = presetsListOf(viewManager);
    return list != nullptr && list->database && list->database->state() == ZT_Presets::kReady;
}

// The first item of the drag that lists paths of `type`, or null.
const ZT_Clipboard::Item* firstPathItem(const ZT_DragDrop::Session& session,
                                        ZT_Clipboard::Type type) {
    for (const ZT_Clipboard::Item& item : session.mClipboard.items)
        if (item.kind == ZT_Clipboard::kFileItem &&
            item.content == ZT_Clipboard::Item::Content::kPaths && item.contentType == type)
            return &item;
    return nullptr;
}

std::string nameOf(const char* field, size_t capacity) {
    return std::string(ZT_FolderLocatorDetail::nameField(field, capacity));
}

template <class T>
const T* userValue(const ZT_FileArchive::Reader& reader, const std::string& key) {
    const boost::any* value = reader.findUserData(key);
    return value != nullptr ? boost::any_cast<T>(value) : nullptr;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out += ", ";
        out += text;
    }
    return out;
}

// The package's title for log lines; a "title" that is no text gives the
// file name.
std::string titleForLog(const ZT_FileArchive::Reader& reader) {
    try {
        return ZT_FileArchive::getTitle(reader);
    } catch (const boost::bad_any_cast&) {
        return reader.getPath().filename().string();
    }
}

std::vector<fs::path> asPaths(const std::vector<std::string>& paths) {
    return {paths.begin(), paths.end()};
}

}  // namespace

ZT_ArchiveReceiver::ZT_ArchiveReceiver(ZT_ViewMan* viewManager) : m_viewManager(viewManager) {}

ZT_ArchiveReceiver::~ZT_ArchiveReceiver() {
    if (m_viewManager != nullptr) m_viewManager->removeTimerClient(this);
    if (m_context) {
        // The editor goes while the job runs (the view manager keeps a
        // working receiver otherwise): nobody is left to ask, so every
        // question gets the job's most careful answer, and the install's
        // database is released only once the job no longer writes into it.
        while (m_context->state() != ZT_FileArchive::ThreadContext::Finished) {
            m_context->cancelQuestion();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_context.reset();
    }
    releaseInstallDatabase();
}

// ---------------------------------------------------------------- judging

void ZT_ArchiveReceiver::prepareDrop(ZT_DragDrop::Session& session) {
    ZT_AssertOwnerThread(m_ownerThread);
    m_packMode = false;
    if (const ZT_Clipboard::Item* archives = firstPathItem(session, ZT_Clipboard::kSoundset)) {
        m_prepared = true;
        m_rejected = !checkArchives(archives->paths);
        return;
    }
    const ZT_Clipboard::Item* folders = firstPathItem(session, ZT_Clipboard::kDirectory);
    if (folders == nullptr) return;
    m_packMode = true;
    bool refused = false;
    for (const std::string& path : folders->paths) {
        if (!ZT_FileArchive::hasConfigFile(path)) {
            logf("ERROR: path '{}' is not an archive.", path);
            refused = true;
            break;
        }
        std::unique_ptr<ZT_FileArchive::Reader> reader =
            ZT_FileArchive::createReader(ZT_FileArchive::getArchiveType(path));
        if (!reader) {
            logf("ERROR: could not create reader for archive '{}'.", path);
            refused = true;
            break;
        }
        if (!reader->load(path)) {
            logf("ERROR: could not load archive '{}'.", path);
            refused = true;
            break;
        }
        setTitle(*reader);
        if (!checkCompatibility(m_viewManager, *reader)) {
            logf("ERROR: archive '{}' does not conform to plugin.", path);
            refused = true;
            break;
        }
    }
    m_prepared = true;
    m_rejected = refused;
}

bool ZT_ArchiveReceiver::checkArchives(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::unique_ptr<ZT_FileArchive::Reader> reader =
            ZT_FileArchive::createReader(ZT_FileArchive::getArchiveType(path));
        if (!reader) {
            logf("ERROR: no reader for path '{}'", path);
            return false;
        }
        if (!reader->load(path)) {
            logf("ERROR: reader could not open path '{}'", path);
            return false;
        }
        setTitle(*reader);
        if (!checkCompatibility(m_viewManager, *reader)) {
            logf("ERROR: archive '{}' does not conform to plugin.", path);
            return false;
        }
    }
    return true;
}

void ZT_ArchiveReceiver::setTitle(const ZT_FileArchive::Reader& reader) {
    if (const auto* title = userValue<std::string>(reader, "title"))
        m_title = *title;
    else
        m_title = reader.getPath().stem().string();
}

bool ZT_ArchiveReceiver::checkCompatibility(ZT_ViewMan* viewManager,
                                            const ZT_FileArchive::Reader& reader) {
    if (viewManager == nullptr) return false;
    return checkCompatibility(viewManager->getProcessDescription(), reader);
}

bool ZT_ArchiveReceiver::checkCompatibility(const ZT_ProcessDescription& description,
                                            const ZT_FileArchive::Reader& reader) {
    const std::string title = titleForLog(reader);
    const std::string mainName = nameOf(description.main, sizeof description.main);
    const std::string subName = nameOf(description.sub, sizeof description.sub);
    // The product has no sibling products whose soundsets it could take, so
    // a soundset must name this product itself. Packages without a main
    // product (collections of NKS previews) are refused with the rest.
    const auto* mainProduct = userValue<std::string>(reader, "main_product");
    if (mainProduct == nullptr) {
        logf("ERROR: soundset '{}' hasn't required key '{}'.", title, "main_product");
        return false;
    }
    if (*mainProduct != mainName) {
        logf("ERROR: soundset '{}' product {} not compatible with product {}.", title, *mainProduct,
             mainName);
        return false;
    }
    if (const auto* required = userValue<unsigned int>(reader, "min_product_version")) {
        if (*required > description.Version) {
            logf(
                "ERROR: product version {} is smaller than required value {} in soundset '{}' "
                "key '{}'.",
                description.Version, *required, title, "min_product_version");
            return false;
        }
    }
    const auto* subProducts = userValue<std::vector<std::string>>(reader, "sub_product");
    if (subProducts == nullptr) {
        logf("ERROR: soundset '{}' hasn't required key '{}'.", title, "sub_product");
        return false;
    }
    for (const std::string& sub : *subProducts)
        if (sub == subName) return true;
    logf("ERROR: subproduct {} not compatible with soundset '{}' subproducts '{}'.", subName, title,
         joined(*subProducts));
    return false;
}

// ---------------------------------------------------------------- feedback

ZT_DragDrop::Info ZT_ArchiveReceiver::getDropInfo(ZT_DragDrop::Session& session) {
    ZT_DragDrop::Info info;
    info.mAffectedItems = 0;
    auto refuse = [&](const char* message) {
        info.mMessage = message;
        info.mOperation = ZT_Clipboard::kOperationNone;
        session.mInfo.mOperation = ZT_Clipboard::kOperationNone;
        return info;
    };
    if (isJobRunning()) return refuse("operation in progress");
    // Another receiver of the editor serves a job: no second one starts.
    if (m_viewManager != nullptr && m_viewManager->isArchiveJobRunning()) return info;
    if (!presetsDatabaseReady(m_viewManager)) {
        info.mMessage = "blocked during preset scan";
        return info;
    }
    if (!m_prepared) return info;
    info.mMessageArg = m_title;
    if (m_rejected) return refuse("'%1' not compatible");
    const bool shift = (session.mModifierKeys & ZT_Modifier::Shift) != 0;
    if (!shift)
        info.mMessage = "install '%1'";
    else
        info.mMessage = m_packMode ? "pack '%1'" : "unpack '%1'";
    const int32_t allowed = session.mClipboard.operations;
    const int32_t order[3] = {
        (session.mModifierKeys & ZT_Modifier::Option) != 0 ? ZT_Clipboard::kOperationCopy
                                                           : ZT_Clipboard::kOperationMove,
        (session.mModifierKeys & ZT_Modifier::Option) != 0 ? ZT_Clipboard::kOperationMove
                                                           : ZT_Clipboard::kOperationCopy,
        ZT_Clipboard::kOperationUnpack};
    info.mOperation = ZT_Clipboard::kOperationNone;
    for (int32_t operation : order)
        if ((allowed & operation) != 0) {
            info.mOperation = operation;
            break;
        }
    session.mInfo.mOperation = info.mOperation;
    return info;
}

// ---------------------------------------------------------------- drop

bool ZT_ArchiveReceiver::drop(ZT_DragDrop::Session& session) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_viewManager == nullptr || m_viewManager->isArchiveDropBlocked()) {
        logText("ERROR: on drop blocked.");
        return false;
    }
    if (!m_prepared || m_rejected) {
        logText("ERROR: on drop archive rejected.");
        return false;
    }
    // A database that cannot be marked, or no thread for the job: the drop
    // fails with a log line, the platform's drag must not see an exception.
    try {
        return startDroppedJob(session);
    } catch (const std::exception& e) {
        logf("ERROR: could not start the soundset job - {}", e.what());
        return false;
    }
}

bool ZT_ArchiveReceiver::startDroppedJob(ZT_DragDrop::Session& session) {
    const ZT_Clipboard::Item* folders = firstPathItem(session, ZT_Clipboard::kDirectory);
    const ZT_Clipboard::Item* archives = firstPathItem(session, ZT_Clipboard::kSoundset);
    if ((session.mModifierKeys & ZT_Modifier::Shift) == 0) {
        const ZT_Clipboard::Item* item = folders != nullptr ? folders : archives;
        if (item == nullptr || item->paths.empty()) return false;
        install(item->paths);
        return true;
    }
    if (m_packMode) {
        if (folders == nullptr) {
            logText("ERROR[pack]: no folders in clipboard.");
            return false;
        }
        if (folders->paths.empty()) {
            logText("ERROR[pack]: folder list empty.");
            return false;
        }
        startVerifyAndPack(asPaths(folders->paths));
        return true;
    }
    if (archives == nullptr) {
        logText("ERROR[unpack]: no archive in clipboard.");
        return false;
    }
    startUnpack(asPaths(archives->paths));
    return true;
}

std::shared_ptr<ZT_FileArchive::Progress> ZT_ArchiveReceiver::startProgress() {
    std::shared_ptr<ZT_FileArchive::Progress> progress =
        std::make_shared<ZT_FileArchive::SharedProgress>();
    if (ZT_ViewControl* root = m_viewManager != nullptr ? m_viewManager->getRootControl() : nullptr)
        root->sendMessage(0, kMessageJobProgress, 0, &progress);
    return progress;
}

// ---------------------------------------------------------------- tick

bool ZT_ArchiveReceiver::timerTick() {
    ZT_AssertOwnerThread(m_ownerThread);
    // A question or a closing alert is up (modal): a tick that comes from
    // inside it must not poll the context again.
    if (m_inTick || !m_context) return true;
    m_inTick = true;
    bool ended = false;
    try {
        ended = m_context->poll();
    } catch (const std::exception& e) {
        // finalize failed (a database that could not be released): the job
        // is over all the same.
        logf("ERROR: finishing the soundset job failed - {}", e.what());
        ended = true;
    }
    m_inTick = false;
    if (!ended) return true;
    m_context.reset();
    releaseInstallDatabase();
    if (m_viewManager != nullptr) m_viewManager->archiveJobEnded(this);
    return true;
}

// ---------------------------------------------------------------- install

void ZT_ArchiveReceiver::install(const std::vector<std::string>& paths, ZT_FileArchive::Verbose) {
    ZT_AssertOwnerThread(m_ownerThread);
    auto context = std::make_shared<ZT_FileArchive::InstallThreadContext>();
    context->answer = 3;  // replace, keeping a backup
    ModulePresetList* list = presetsListOf(m_viewManager);
    std::shared_ptr<ZT_Presets::Database> database =
        list != nullptr && list->database && list->database->state() == ZT_Presets::kReady
            ? list->database
            : nullptr;
    if (database) {
        database->beginInstall();  // throws: nothing has started
        m_installDatabase = database;
    }
    const ZT_ProcessDescription& description = m_viewManager->getProcessDescription();
    const ZT_OptionalPath backups =
        SFindDirectoryForProduct(ZT_FolderType::Backups, ZT_FolderDomain::Local, &description,
                                 ZT_FolderCreateMode::CreateIfMissing);
    ZT_FileArchive::InstallThreadContext* job = context.get();
    context->completion = [this, job, backups] { finishInstall(*job, backups); };
    std::shared_ptr<ZT_FileArchive::Progress> progress = startProgress();
    context->makerName = nameOf(description.manufacturer, sizeof description.manufacturer);
    context->productName = nameOf(description.main, sizeof description.main);
    context->alternativeName = nameOf(description.sub, sizeof description.sub);

    auto arguments = std::make_unique<ZT_FileArchive::InstallJobArguments>();
    arguments->paths = asPaths(paths);
    arguments->verbose = 1;
    arguments->progress = progress;
    arguments->context = context;
    if (database) {
        arguments->onDone = [database](ZT_FileArchive::InstallThreadContext* done,
                                       ZT_FileArchive::Progress* shown) {
            if (done->replacedPresetFiles.empty() && done->newPresetFiles.empty()) return;
            shown->addMessage("scanning");
            database->reindexInstalledFiles(
                done->replacedPresetFiles, done->newPresetFiles,
                [shown](float percent) { shown->setProgress(percent); });
        };
    }
    m_context = context;
    try {
        ZT_FileArchive::startInstallJob(std::move(arguments));
    } catch (...) {
        m_context.reset();
        releaseInstallDatabase();
        throw;
    }
}

void ZT_ArchiveReceiver::finishInstall(ZT_FileArchive::InstallThreadContext& context,
                                       const std::optional<fs::path>& backups) {
    if (context.errorCount > 0)
        showAlertOK("ERROR During Installation",
                    fmt::format("{} errors during install, first error: {}", context.errorCount,
                                context.firstError));
    if (context.modifiedFilesFound) {
        std::string chosen;
        showAlertWithButtons(chosen, "Some modified files were found and have been backed up.", "",
                             {"OK", "Show Backups..."}, 1);
        if (chosen == "Show Backups..." && backups) revealInFinder(*backups, true);
    }
    ModulePresetList* list = presetsListOf(m_viewManager);
    std::shared_ptr<ZT_Presets::Database> database = std::move(m_installDatabase);
    if (database) database->endInstall();
    if (list != nullptr) {
        using ZT_Presets::Database;
        using ZT_Presets::DatabaseUpdatesDelegate;
        list->toAllListsUnlessNotifying(
            [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetCountsChanged(db); });
        list->toAllListsUnlessNotifying(
            [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetListChanged(db); });
        list->toAllListsUnlessNotifying(
            [](DatabaseUpdatesDelegate* d, Database* db) { d->handleContentInstalled(db); });
        list->refresh();
    }
    if (ZT_ViewControl* root = m_viewManager->getRootControl()) {
        for (const std::string& module : context.moduleFolders)
            root->sendMessage(kModuleViewsMask, kMessageModuleInstalled, 0,
                              const_cast<char*>(module.c_str()));
    }
    if (list != nullptr && list->rootFolder && !context.titles.empty() &&
        !context.titles.back().empty()) {
        auto* user = dynamic_cast<PresetFileFolder*>(list->rootFolder->find("User", false));
        if (user != nullptr)
            if (PresetFolder* folder = user->find(context.titles.back(), false))
                list->setSelectedFolder(folder, true);
    }
}

void ZT_ArchiveReceiver::releaseInstallDatabase() {
    std::shared_ptr<ZT_Presets::Database> database = std::move(m_installDatabase);
    if (!database) return;
    try {
        database->endInstall();
    } catch (const std::exception& e) {
        logf("ERROR: could not release the preset database after an install - {}", e.what());
    }
}

// ---------------------------------------------------------------- open panel

namespace {

// The install of the package the open panel answered (main thread, a timer
// tick's call).
void installChosenSoundset(ZT_ViewMan* viewManager, const std::optional<std::string>& chosen) {
    ZT_AssertOwnerThread(viewManager->ownerThread());
    if (!chosen || chosen->empty()) return;
    const std::string stem = fs::path(*chosen).stem().string();
    // An install needs the "Presets" database ready (it holds it in the
    // scanning state); while it is busy, or another job runs, the install
    // is refused rather than started beside it.
    if (viewManager->isArchiveDropBlocked()) {
        logText("ERROR: install from panel blocked.");
        std::string clicked;
        runAlert(
            clicked, "Could not Install",
            fmt::format("Soundarchive '{}' can't be installed while presets are scanned", stem),
            {"OK"}, ZT_Alert::kCritical);
        return;
    }
    auto receiver = std::make_unique<ZT_ArchiveReceiver>(viewManager);
    viewManager->addTimerClient(receiver.get());
    if (!receiver->checkArchives({*chosen})) {
        std::string clicked;
        runAlert(clicked, "Could not Install",
                 fmt::format("Soundarchive '{}' not compatible", stem), {"OK"},
                 ZT_Alert::kCritical);
        return;
    }
    ZT_ArchiveReceiver* installing = receiver.get();
    viewManager->setArchiveReceiver(std::move(receiver));
    try {
        installing->install({*chosen});
    } catch (const std::exception& e) {
        logf("ERROR: could not start the soundset job - {}", e.what());
    }
}

}  // namespace

void installSoundsetFromOpenPanel(ZT_ViewMan* viewManager) {
    if (viewManager == nullptr) return;
    ZT_AssertOwnerThread(viewManager->ownerThread());
    const ZT_OptionalPath downloads =
        SFindDirectory(ZT_FolderType::Downloads, ZT_FolderDomain::Local, {}, {}, {},
                       ZT_FolderCreateMode::CreateIfMissing);
    ZT_OpenPanelRequest request;
    request.message = "Select vorn Soundset";
    request.types = {"vorn-soundset"};
    if (downloads) request.directory = downloads->string();
    // The panel answers later, from the editor's tick; the editor owns the
    // panel, so the answer never outlives it.
    viewManager->runOpenPanel(request, [viewManager](std::optional<std::string> chosen) {
        installChosenSoundset(viewManager, chosen);
    });
}
