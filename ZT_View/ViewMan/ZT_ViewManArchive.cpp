// ZT_ViewMan: the soundset receivers of the editor's drags and of the open
// panel (ZT_ArchiveReceiver.h), and whether a soundset drop is blocked.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_Files/Archive/ZT_ArchiveReader.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "Platform/ZT_FileChooser.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <algorithm>

namespace {

// Soundset packages, or a first item of files and folders that lists only
// soundset source folders (or nothing).
bool carriesSoundsets(const ZT_Clipboard::Clipboard& clipboard) {
    const ZT_Clipboard::Item* firstFiles = nullptr;
    for (const ZT_Clipboard::Item& item : clipboard.items) {
        if (item.kind != ZT_Clipboard::kFileItem ||
            item.content != ZT_Clipboard::Item::Content::kPaths)
            continue;
        if (item.contentType == ZT_Clipboard::kSoundset) return true;
        if (item.contentType == ZT_Clipboard::kDirectory && firstFiles == nullptr)
            firstFiles = &item;
    }
    // A soundset item anywhere in the list has already returned true, even one that comes after a
    // directory item. Getting here with no directory item means the clipboard holds nothing this
    // view manager would install.
    if (firstFiles == nullptr) return false;
    // One folder without a config file rejects the whole item. Only the first directory item is
    // tested; further ones have no say.
    return std::all_of(firstFiles->paths.begin(), firstFiles->paths.end(),
                       [](const std::string& path) { return ZT_FileArchive::hasConfigFile(path); });
}

}  // namespace

void ZT_ViewMan::createArchiveReceiver(ZT_DragDrop::Session& session) {
    ZT_AssertOwnerThread(m_ownerThread);
    std::unique_ptr<ZT_ArchiveReceiver> receiver;
    // For a drag without soundsets the receiver stays null but is still handed to
    // setArchiveReceiver, so one left from an earlier drag cannot claim this one in dragUpdated.
    if (carriesSoundsets(session.mClipboard)) {
        receiver = std::make_unique<ZT_ArchiveReceiver>(this);
        // The timer list gets the raw pointer before ownership moves on. Moving a unique_ptr
        // leaves the object at its address, so the pointer stays good through both the hand-over
        // here and the later parking.
        addTimerClient(receiver.get());
    }
    setArchiveReceiver(std::move(receiver));
    if (m_archiveReceiver) m_archiveReceiver->prepareDrop(session);
}

void ZT_ViewMan::setArchiveReceiver(std::unique_ptr<ZT_ArchiveReceiver> receiver) {
    // A receiver that serves a job must live until its tick has finished
    // the job: deleting it would leave the job's questions unanswered and
    // an install's database busy.
    if (m_archiveReceiver && m_archiveReceiver->isJobRunning())
        m_workingArchiveReceivers.push_back(std::move(m_archiveReceiver));
    // An idle predecessor is destroyed by this assignment. A busy one has just been moved out, so
    // the member is null by now and nothing is deleted.
    m_archiveReceiver = std::move(receiver);
}

bool ZT_ViewMan::isArchiveJobRunning() const {
    // The current receiver counts only while its job runs. Parked ones count by being in the list
    // at all: they enter it busy, and archiveJobEnded takes them out.
    return (m_archiveReceiver && m_archiveReceiver->isJobRunning()) ||
           !m_workingArchiveReceivers.empty();
}

bool ZT_ViewMan::isArchiveDropBlocked() {
    if (isArchiveJobRunning()) return true;
    ModulePresetList* list =
        m_viewInterface != nullptr ? m_viewInterface->findModulePresetList("Presets") : nullptr;
    // A drop needs the "Presets" list with a database in the ready state. A missing interface,
    // list or database blocks it just as a busy database does.
    return list == nullptr || !list->database || list->database->state() != ZT_Presets::kReady;
}

void ZT_ViewMan::archiveJobEnded(ZT_ArchiveReceiver* receiver) {
    if (receiver == nullptr) return;
    // The receiver is moved to the ended list, not destroyed, so the caller's pointer is still
    // valid when this returns. The member becomes null, and drags then go to the controls.
    if (m_archiveReceiver.get() == receiver) {
        m_endedArchiveReceivers.push_back(std::move(m_archiveReceiver));
        return;
    }
    auto it = std::find_if(m_workingArchiveReceivers.begin(), m_workingArchiveReceivers.end(),
                           [&](const auto& r) { return r.get() == receiver; });
    // A receiver found in neither place is ignored, so a second report for the same one changes
    // nothing.
    if (it == m_workingArchiveReceivers.end()) return;
    m_endedArchiveReceivers.push_back(std::move(*it));
    // The move above left an empty pointer in the list. It has to go, or isArchiveJobRunning would
    // report a job forever.
    m_workingArchiveReceivers.erase(it);
}

void ZT_ViewMan::releaseArchiveReceivers() {
    // An open chooser dies with the editor; its answer would reach nothing.
    if (m_openPanel) m_openPanel->close();
    m_openPanelDone = nullptr;
    m_archiveReceiver.reset();
    m_workingArchiveReceivers.clear();
    m_endedArchiveReceivers.clear();
}

void ZT_ViewMan::runOpenPanel(const ZT_OpenPanelRequest& request, OpenPanelDone done) {
    ZT_AssertOwnerThread(m_ownerThread);
    // A second request is dropped while a chooser is open: its callback is not kept and never
    // runs, and the first request keeps its own.
    if (isOpenPanelOpen()) {
        ZT_STD::printv("open panel already open");
        return;
    }
    ZT_Platform::FileChooser::Request chooser;
    chooser.title = request.message;
    // Types come without a dot. For example {"abc", "xyz"} gives the patterns "*.abc" and "*.xyz",
    // while the filter is named after the first type alone, "abc files".
    for (const std::string& type : request.types) chooser.patterns.push_back("*." + type);
    if (!request.types.empty()) chooser.filterName = request.types.front() + " files";
    chooser.directory = request.directory;
    chooser.parentWindow = openPanelParentWindow();
    if (!m_openPanel) m_openPanel = std::make_unique<ZT_Platform::FileChooser>();
    switch (m_openPanel->start(chooser)) {
        case ZT_Platform::FileChooser::Start::Started:
            // The callback is stored only once the chooser has started. In the other cases it is
            // discarded uncalled, so a caller must not count on an answer.
            m_openPanelDone = std::move(done);
            return;
        case ZT_Platform::FileChooser::Start::AlreadyOpen:
            ZT_STD::printv("open panel already open");
            return;
        case ZT_Platform::FileChooser::Start::ProgramMissing: {
            ZT_STD::printv("ERROR: no open panel: the program '%s' is not on PATH",
                           ZT_Platform::FileChooser::kProgram);
            std::string clicked;
            runAlert(clicked, "No File Chooser",
                     "The file chooser needs the program \"zenity\" (Debian package "
                     "zenity); please install it.",
                     {"OK"}, ZT_Alert::kCritical);
            return;
        }
        case ZT_Platform::FileChooser::Start::Failed:
            ZT_STD::printv("ERROR: could not start the open panel ('%s')",
                           ZT_Platform::FileChooser::kProgram);
            return;
    }
}

bool ZT_ViewMan::isOpenPanelOpen() const {
    return m_openPanel && m_openPanel->isOpen();
}

void ZT_ViewMan::pollOpenPanel() {
    if (!isOpenPanelOpen()) return;
    std::optional<std::string> chosen;
    // False means there is no answer yet; the stored callback is left in place for the next poll.
    if (!m_openPanel->poll(chosen)) return;
    // Taken out first: the answer may open the panel again.
    OpenPanelDone done = std::move(m_openPanelDone);
    m_openPanelDone = nullptr;
    if (done) done(std::move(chosen));
}
