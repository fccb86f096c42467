// The editor over the product's engine, its door and its real "Presets"
// database in a home of its own, with scripted alerts and open panel: the
// fixture of the soundset receiver's tests.
#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

namespace ZT_Test {

namespace fs = boost::filesystem;

// A view that keeps what the receiver tells the editor's views: the job's
// progress (message 62) and the module folders that received files
// (message 73, for views of module preset lists).
class ReceiverProbeARV final : public ZT_ViewControl {
public:
    ReceiverProbeARV(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : ZT_ViewControl(viewMan, bounds) {
        m_typeMask |= ZT_ArchiveReceiver::kModuleViewsMask;
    }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {
        if (id == ZT_ArchiveReceiver::kMessageJobProgress && data != nullptr)
            progress.push_back(
                *static_cast<const std::shared_ptr<ZT_FileArchive::Progress>*>(data));
        else if (id == ZT_ArchiveReceiver::kMessageModuleInstalled && data != nullptr)
            modules.emplace_back(static_cast<const char*>(data));
        ZT_ViewControl::receiveMessage(sender, id, argument, data);
    }
    std::vector<std::shared_ptr<ZT_FileArchive::Progress>> progress;
    std::vector<std::string> modules;
};

// Runs a hook inside every alert (as a window system that keeps ticking the
// editor while a modal alert is up), recording the alerts.
class HookedAlertsARV final : public ZT_Alert::Presenter {
public:
    std::string run(const std::string& message, const std::string& informative,
                    const std::vector<std::string>&, int style) override {
        asked.push_back(message);
        details.push_back(informative + " | style " + std::to_string(style));
        if (insideAlert) insideAlert();
        return answer;
    }
    std::vector<std::string> asked, details;
    std::function<void()> insideAlert;
    std::string answer = "OK";
};

// The editor with an open panel that answers from the test at once (or,
// with `realPanel`, shows the real one).
class PanelViewManARV final : public ZT_Test::TestViewMan {
public:
    using TestViewMan::TestViewMan;
    void runOpenPanel(const ZT_OpenPanelRequest& request, OpenPanelDone done) override {
        requests.push_back(request);
        if (realPanel)
            TestViewMan::runOpenPanel(request, std::move(done));
        else
            done(chosen);
    }
    // The desktop's chooser of the base rather than the scripted answer.
    bool realPanel = false;
    std::optional<std::string> chosen;
    std::vector<ZT_OpenPanelRequest> requests;
};

// An engaged product engine with its door and a headless editor in a home
// of its own; the editor's script holds one probe view.
struct ReceiverEditorARV {
    ZT_Test::LogCapture log;
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    std::unique_ptr<PanelViewManARV> vm;
    ReceiverProbeARV* probe = nullptr;
    std::shared_ptr<HookedAlertsARV> alerts = std::make_shared<HookedAlertsARV>();
    std::shared_ptr<ZT_Alert::Presenter> previousAlerts;

    ReceiverEditorARV() {
        const fs::path content =
            ZT_Test::sourceDir() / "Content" / "Vorn" / "Pulsemire" / "Scripts";
        fs::create_directories(data() / "Scripts");
        for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"})
            ZT_Test::copyFile(content / file, data() / "Scripts" / file);
        previousAlerts = ZT_Alert::setPresenter(alerts);
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
    }
    ~ReceiverEditorARV() {
        vm.reset();
        door.reset();
        engine->stopTimer();
        ZT_Alert::setPresenter(previousAlerts);
    }
    void open() {
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        vm = std::make_unique<PanelViewManARV>(door.get(), engine->getProcessDescription());
        vm->script = [this](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect bounds{0, 0, 10, 10};
            probe = new ReceiverProbeARV(&v, &bounds);
            root->addControl(probe, ZT_ViewControl::kAllLayers, false);
        };
        vm->setUpGUI(data().string());
    }
    fs::path home() const { return log.home().home(); }
    fs::path data() const { return home() / "data"; }
    fs::path userPresets() const { return home() / ".local/share/Audio/Presets/Vorn/Pulsemire"; }
    ModulePresetList& list() { return *door->findModulePresetList("Presets"); }
    ZT_Presets::Database& database() { return *list().database; }
    void tick() {
        ZT_Platform::RunLoop::main().runDue();
        vm->timerUpdate();
    }
    bool ready() {
        return ZT_Test::waitUntil([&] {
            tick();
            return list().database && database().lastToldState() == ZT_Presets::kReady;
        });
    }
    // Ticks until no receiver runs a job and the database is ready again.
    bool jobsDone() {
        return ZT_Test::waitUntil([&] {
            tick();
            return !vm->isArchiveJobRunning() && database().lastToldState() == ZT_Presets::kReady;
        });
    }
    // A drag from another program over the editor.
    ZT_DragDrop::Session drag(const std::vector<std::string>& paths, uint32_t modifiers = 0) {
        ZT_DragDrop::Session session;
        session.mState = 2;
        session.mModifierKeys = modifiers;
        session.mClipboard.operations = ZT_Clipboard::kOperationMove | ZT_Clipboard::kOperationCopy;
        vm->addFilesToClipboard(paths, session.mClipboard);
        return session;
    }
};

inline std::string configARV(const std::string& title, const std::string& extra = "") {
    return R"({"type": "vorn-soundset", "manufacturer": "Vorn", "main_product": "Pulsemire",
  "sub_product": "Pulsemire", "title": ")" +
           title + "\"" + extra + "}";
}

// A soundset package (python3's zipfile) with the given members besides its
// configuration.
inline fs::path packageARV(const fs::path& folder, const std::string& title,
                           std::vector<ZT_Test::SoundsetMember> members) {
    members.insert(members.begin(), {"config.json", configARV(title)});
    const fs::path out = folder / (title + ".vorn-soundset");
    EXPECT_TRUE(ZT_Test::makeZip(out, ZT_Test::zipSpec(members)));
    return out;
}

}  // namespace ZT_Test
