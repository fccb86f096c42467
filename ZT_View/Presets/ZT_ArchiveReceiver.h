// ZT_ArchiveReceiver: the editor's drop target for soundsets.
//
// When a drag that carries soundset packages or soundset source folders
// (folders holding "config.json") enters the editor, the view manager makes
// a receiver for it (ZT_ViewMan::createArchiveReceiver). The receiver judges
// the dragged items (prepareDrop), tells the drag feedback what a drop would
// do (getDropInfo) and on the drop starts one job on a thread of its own:
//
//   drop          dragged items                   job
//   without Shift packages or source folders      install
//   with Shift    source folders                  verify, then pack
//   with Shift    packages                        unpack
//
// While the job runs the receiver is a timer client of its view manager:
// each tick answers the job's questions on the main thread and, once the job
// has finished, joins it, runs the context's finalize and hands the receiver
// back to the view manager, which deletes it after the tick.
//
// Around an install the "Presets" list's database is held in the scanning
// state (Database::beginInstall); the job registers the files it wrote in
// one transaction at its end (replaced presets keep their ids and favourite
// marks), and the finishing tick brings the database back to ready, rebuilds
// its folder cache, tells the preset lists and the views (message 73 per
// module folder) and selects the installed soundset's title folder below
// "User".
//
// A tick never runs inside another: the job's questions and the closing
// alerts are modal, and a window system that keeps ticking the editor while
// one is up must not poll the same context again (its question would run
// twice, or the thread be joined twice).
//
// Thread contract: main (GUI) thread, the editor's that makes the receiver
// (debug builds check it, ZT_AssertOwnerThread); the job and the
// re-registration of installed presets run on the job's thread.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_TimerClient.h"

#include <boost/filesystem/path.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZT_ViewMan;
struct ZT_ProcessDescription;
namespace ZT_FileArchive {
class Progress;
class Reader;
}  // namespace ZT_FileArchive
namespace ZT_Presets {
class Database;
}

class ZT_ArchiveReceiver : public ZT_DragDrop::Receiver, public ZT_TimerClient {
public:
    // Messages to the editor's views through the root control.
    static constexpr int32_t kMessageJobProgress = 62;      // mask 0; data: shared progress
    static constexpr int32_t kMessageModuleInstalled = 73;  // mask 0x800; data: module name
    static constexpr uint32_t kModuleViewsMask = 0x800;

    // A new receiver has every field cleared. The caller registers it as
    // a timer client of `viewManager`; the destructor unregisters it.
    explicit ZT_ArchiveReceiver(ZT_ViewMan* viewManager);
    // A job still running is left to end on its own: a pending question is
    // answered with the job's most careful choice, and a database held for
    // an install is brought back to ready.
    virtual ~ZT_ArchiveReceiver();
    ZT_ArchiveReceiver(const ZT_ArchiveReceiver&) = delete;
    ZT_ArchiveReceiver& operator=(const ZT_ArchiveReceiver&) = delete;

    // ZT_DragDrop::Receiver
    void prepareDrop(ZT_DragDrop::Session& session) override;
    ZT_DragDrop::Info getDropInfo(ZT_DragDrop::Session& session) override;
    void dragExited(ZT_DragDrop::Session&) override {}
    bool drop(ZT_DragDrop::Session& session) override;

    // ZT_TimerClient; always true.
    bool tick(std::chrono::steady_clock::time_point) override { return timerTick(); }
    virtual bool timerTick();

    // Starts the install job on `paths` (the job logs with verbosity 1 in
    // any case). Throws the database's error, starting nothing, when the
    // "Presets" database cannot be marked as scanned.
    void install(const std::vector<std::string>& paths, ZT_FileArchive::Verbose verbose = 1);
    // True when every path is a loadable package that fits the plug-in
    // (also for no path); logs the first refusal.
    bool checkArchives(const std::vector<std::string>& paths);
    // The package's "title", else the stem of its path.
    void setTitle(const ZT_FileArchive::Reader& reader);
    // Whether the soundset fits the plug-in's products and version (logged
    // when not).
    static bool checkCompatibility(ZT_ViewMan* viewManager, const ZT_FileArchive::Reader& reader);
    static bool checkCompatibility(const ZT_ProcessDescription& description,
                                   const ZT_FileArchive::Reader& reader);

    bool isPrepared() const { return m_prepared; }
    bool isRejected() const { return m_rejected; }
    bool isPackMode() const { return m_packMode; }
    const std::string& getTitle() const { return m_title; }
    // A job was started and its finishing tick has not come yet.
    bool isJobRunning() const { return m_context != nullptr; }
    const std::shared_ptr<ZT_FileArchive::ThreadContext>& getContext() const { return m_context; }

private:
    // The end of an install, on the main thread from the context's
    // finalize: alerts for errors and backups, the database ready again with
    // its folder cache rebuilt, the lists and module views told, the title's
    // folder selected.
    void finishInstall(ZT_FileArchive::InstallThreadContext& context,
                       const std::optional<boost::filesystem::path>& backups);
    // The drop's job, by Shift and the dragged items.
    bool startDroppedJob(ZT_DragDrop::Session& session);
    // The Shift drops (ZT_ArchiveReceiverJobs.cpp).
    void startVerifyAndPack(const std::vector<boost::filesystem::path>& folders);
    void startUnpack(const std::vector<boost::filesystem::path>& archives);
    // The database back to ready after an install, without telling anyone
    // more (the receiver goes while its install runs).
    void releaseInstallDatabase();
    std::shared_ptr<ZT_FileArchive::Progress> startProgress();

    bool m_rejected = false;
    bool m_prepared = false;
    ZT_ViewMan* m_viewManager = nullptr;
    ZT_OwnerThread m_ownerThread;  // the editor's, which makes the receiver
    std::string m_title;
    bool m_packMode = false;
    std::shared_ptr<ZT_FileArchive::ThreadContext> m_context;
    // The "Presets" database an install holds in the scanning state.
    std::shared_ptr<ZT_Presets::Database> m_installDatabase;
    bool m_inTick = false;
};

// The open panel's request (an editor button's action for installing a
// soundset): one file of the package type, starting in the downloads folder.
struct ZT_OpenPanelRequest {
    std::string message;             // "Select vorn Soundset"
    std::vector<std::string> types;  // extensions without their dot
    std::string directory;           // may be empty
    bool chooseFiles = true;
    bool chooseFolders = false;
    bool multiple = false;
};

// Lets the user pick one soundset package and installs it (the panel never
// waits: the install follows from a later tick of the editor): an incompatible
// package gets the critical alert "Could not Install"; while the "Presets"
// database is busy (a scan, another job) the install is refused the same way.
void installSoundsetFromOpenPanel(ZT_ViewMan* viewManager);
