// ZT_ViewMan: the frame timer, its timer clients and chains, and the
// image loader's place in it.
//
// Everything that changes the editor over time happens in timerUpdate,
// which the platform calls on the main thread (first 0.3 s after the
// editor opened, then at the frame rate, or slower while a host's timer
// rests) with the time of the call. What the controls and the timer
// clients do every so often, or for a while, counts that time
// (ZT_TickPeriod.h), never ticks: its length in seconds is the same at
// every pace of the timer. One tick, in order:
//    1-4  nothing while deleting, while absolutelyNoDrawing (logged), inside
//         a running tick, or while the view interface is disconnected
//         (logged); then the tick's time is kept (tickTime)
//    5    the values and preset notices queued off the main thread, then
//         a requested parameter refresh
//    6    one pending preset step
//    7    the engine's InterCom messages
//    8    modal message boxes: a finished one is deleted, the next queued
//         one is shown in the same tick
//    9    the complex-parameter update (PCore:updCplx names a parameter),
//         when the engine's change count moved
//   10    inTimer is set
//   11    a pending alternative script
//   12    the modulator-usage update
//   13    the wheel-edit timeout: endWheelEdit 20 ticks after the last step
//   14    the timer-chain rebuild, when asked for
//   15    timer clients (the list as it stood when the loop began)
//   16    control timers along the timer chain (those that only show
//         engine values: when the engine or the view changed)
//   16a   decoded images are swapped in; the next loader round is asked for
//   17    the dirty rectangles are painted
//   19    the delayed GUI-scale application (5th tick after construction)
//   20    the image loader starts when images may load and are requested
//   20a   the product's preference file is written when a saved value
//         changed since the last tick (one write for a burst of changes)
//   21    inTimer is cleared
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_ImageCache.h"
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/Graphics/ZT_ImageLoader.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_View_IModalMessageBox.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_TimerClient.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

void ZT_ViewMan::timerUpdate(std::chrono::steady_clock::time_point now) {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_deleting) return;
    if (m_absolutelyNoDrawing) {
        ZT_STD::printv("absolutelyNoDrawing");
        return;
    }
    if (m_inTimer) return;
    if (m_viewInterface != nullptr && !m_viewInterface->isConnected()) {
        ZT_STD::printv("Timer call when Interface is disconnected");
        return;
    }
    m_tickTime = now;

    // Values and preset notices that arrived off the main thread.
    if (m_viewInterface != nullptr) m_viewInterface->processQueuedChanges();

    if (m_parameterRefreshRequested) {
        m_parameterRefreshRequested = false;
        if (m_viewInterface != nullptr) m_viewInterface->updateAllControls();
    }

    if (m_pendingPresetSteps > 0) {
        --m_pendingPresetSteps;
        stepPreset(true);
    } else if (m_pendingPresetSteps < 0) {
        ++m_pendingPresetSteps;
        stepPreset(false);
    }

    if (m_viewInterface != nullptr) m_viewInterface->processInterComMessages();

    if (m_currentModalBox != nullptr && m_currentModalBox->isDone()) {
        delete m_currentModalBox;
        m_currentModalBox = nullptr;
    }
    if (!m_modalBoxes.empty() && m_currentModalBox == nullptr) {
        m_currentModalBox = m_modalBoxes.front();
        m_modalBoxes.pop_front();
        if (m_currentModalBox->init()) {
            m_currentModalBox->show();
        } else {
            delete m_currentModalBox;
            m_currentModalBox = nullptr;
        }
    }

    // The engine names the complex parameter to show anew; it can only
    // have done so when its change count moved.
    const uint64_t engineChanges =
        m_viewInterface != nullptr ? m_viewInterface->getEngineChangeCount() : 0;
    const bool engineMoved = engineChanges != m_complexUpdateEngineCount;
    m_complexUpdateEngineCount = engineChanges;
    if (engineMoved && m_complexUpdateParameterId > 0 && m_viewInterface != nullptr) {
        if (const void* block = m_viewInterface->getParameterValue(m_complexUpdateParameterId)) {
            int32_t n = 0;
            std::memcpy(&n, block, sizeof n);
            if (n > 0)
                if (void* value = m_viewInterface->getParameterValue(n))
                    m_viewInterface->extern_setParameter(n, value, false);
        }
    }

    // The open panel's answer, outside the client loop: an install it
    // starts adds a timer client.
    pollOpenPanel();

    m_inTimer = true;

    if (m_pendingAlternativeScript >= 0) {
        loadAlternativeScript(m_pendingAlternativeScript);
        m_pendingAlternativeScript = -1;
    }

    if (m_modulatorUpdatePending && m_viewInterface != nullptr) {
        m_viewInterface->updateModulatorUsage(m_modulatorUpdateAll);
        m_modulatorUpdatePending = false;
        m_modulatorUpdateAll = false;
    }

    if (m_wheelTarget != nullptr) {
        const int32_t before = m_wheelTicksLeft--;
        if (before <= 1) {
            ZT_ViewControl* target = m_wheelTarget;
            m_wheelTarget = nullptr;
            target->endWheelEdit();
        }
    }

    if (m_timerChainChanged) {
        m_timerChainChanged = false;
        updateTimerChain();
    }

    m_inTimerClients = true;
    const size_t clients = m_timerClients.size();
    for (size_t i = 0; i < clients && i < m_timerClients.size(); ++i) {
        ZT_TimerClient* client = m_timerClients[i];
        // A client another client took off the list in this loop may be
        // gone already: it is not called again.
        if (std::find(m_timerClientRemovals.begin(), m_timerClientRemovals.end(), client) !=
            m_timerClientRemovals.end())
            continue;
        if (!client->tick(now)) m_timerClientRemovals.push_back(client);
    }
    m_inTimerClients = false;
    for (ZT_TimerClient* client : m_timerClientRemovals) removeTimerClient(client);
    m_timerClientRemovals.clear();
    // Receivers whose jobs ended in this tick go now that no client runs.
    m_endedArchiveReceivers.clear();

    if (m_timerChain != nullptr) runTimerChain();

    deliverLoadedImages();

    paint(nullptr);

    m_inTimer = true;

    if (m_guiScaleCountdown != 0 && --m_guiScaleCountdown == 0) {
        const float scale = m_requestedGuiScale > 0.0f ? m_requestedGuiScale : m_guiScale;
        m_requestedGuiScale = 0.0f;
        setGuiScale(scale);
    }

    startImageLoader();

    savePreferencesIfDue();

    m_inTimer = false;
}

// --- Timer clients ---

void ZT_ViewMan::stepPreset(bool forward) {
    if (m_viewInterface == nullptr) return;
    ZT_PresetLists::selectNeighbour(m_viewInterface->findModulePresetList("Presets"),
                                    forward ? 1 : -1);
}

void ZT_ViewMan::addTimerClient(ZT_TimerClient* client) {
    if (client == nullptr) return;
    if (std::find(m_timerClients.begin(), m_timerClients.end(), client) == m_timerClients.end())
        m_timerClients.push_back(client);
}

void ZT_ViewMan::removeTimerClient(ZT_TimerClient* client) {
    auto it = std::find(m_timerClients.begin(), m_timerClients.end(), client);
    if (it == m_timerClients.end()) return;
    if (m_inTimerClients) {
        if (std::find(m_timerClientRemovals.begin(), m_timerClientRemovals.end(), client) ==
            m_timerClientRemovals.end())
            m_timerClientRemovals.push_back(client);
        return;
    }
    m_timerClients.erase(it);
}

// --- Chains ---

void ZT_ViewMan::updateTimerChain() {
    if (m_runningTimerChain) {
        // Relinking while the chain runs would lose the run's place.
        m_timerChainChanged = true;
        return;
    }
    m_timerChain = nullptr;
    if (m_rootControl != nullptr) m_rootControl->linkTimerChain(nullptr, &m_timerChain);
    linkEveryTickChain();
    ++m_viewChanges;  // new members tick at once
}

void ZT_ViewMan::linkEveryTickChain() {
    m_everyTickChain = nullptr;
    ZT_ViewControl* tail = nullptr;
    for (ZT_ViewControl* c = m_timerChain; c != nullptr; c = c->getNextInTimerChain()) {
        if (c->timerFollowsEngine()) continue;
        c->setNextInEveryTickChain(nullptr);
        if (tail != nullptr)
            tail->setNextInEveryTickChain(c);
        else
            m_everyTickChain = c;
        tail = c;
    }
}

void ZT_ViewMan::updateDisplayChain() {
    m_displayChain = nullptr;
    if (m_rootControl != nullptr) m_rootControl->linkDisplayChain(nullptr, &m_displayChain);
}

void ZT_ViewMan::runTimerChain() {
    // Nothing new from the engine and nothing asked of the view since the
    // whole chain last ran: the controls that only show engine values
    // would read what they read then (an idle editor's meters polled the
    // engine at every frame). Their first tick after a change still comes:
    // the engine's count moves with every render and every value set, and
    // a redraw or a rebuild of the chain counts as a change of the view.
    // The counts are taken before the run, so what the run itself redraws
    // brings one more whole run.
    const uint64_t engine = m_viewInterface != nullptr ? m_viewInterface->getEngineChangeCount()
                                                       : m_chainEngineCount + 1;
    const bool everyTickOnly = engine == m_chainEngineCount && m_viewChanges == m_chainViewChanges;
    if (!everyTickOnly) {
        m_chainEngineCount = engine;
        m_chainViewChanges = m_viewChanges;
    }
    const auto next = [everyTickOnly](const ZT_ViewControl* c) {
        return everyTickOnly ? c->getNextInEveryTickChain() : c->getNextInTimerChain();
    };
    ZT_ViewControl* const head = everyTickOnly ? m_everyTickChain : m_timerChain;
    // A control whose timer is already running ends the run: two links
    // forming a loop give one "circular timer!" per tick, not an endless
    // loop. The cursor, not the control just called, names the next one:
    // a control deleted by a timer moves the cursor on as it leaves.
    m_runningTimerChain = true;
    m_runningEveryTickChain = everyTickOnly;
    m_timerChainCursor = head;
    while (ZT_ViewControl* c = m_timerChainCursor) {
        if (c->isInTimer()) {
            ZT_STD::printv("circular timer!");
            break;
        }
        c->setInTimer(true);
        m_timerChainCursor = next(c);
        c->timer();
    }
    for (ZT_ViewControl* c = everyTickOnly ? m_everyTickChain : m_timerChain;
         c != nullptr && c->isInTimer(); c = next(c))
        c->setInTimer(false);
    m_timerChainCursor = nullptr;
    m_runningTimerChain = false;
    m_runningEveryTickChain = false;
}

void ZT_ViewMan::setWheelTarget(ZT_ViewControl* control) {
    m_wheelTarget = control;
    m_wheelTicksLeft = kWheelTicks;
}

void ZT_ViewMan::scheduleModulatorActivityUpdate(bool all) {
    m_modulatorUpdatePending = true;
    m_modulatorUpdateAll = all;
}

void ZT_ViewMan::showModalMessageBox(ZT_View_IModalMessageBox* box) {
    if (box != nullptr) m_modalBoxes.push_back(box);
}

// --- Image loader ---

void ZT_ViewMan::colourProfileChanged() {
    ++m_colourProfileUpdates;
    ZT_ImageCache::colourProfileChanged();
    requestImageLoad(true);
}

void ZT_ViewMan::startImageLoader() {
    if (!m_imagesMayLoad || !m_imageLoadRequested) return;
    bool idle = false;
    if (!m_imageLoaderRunning.compare_exchange_strong(idle, true)) return;
    if (m_colourProfileUpdates > 0) {
        if (m_graphics != nullptr) {
            ZT_STD::printv("%s", ("ColorProfileUpdated " + std::to_string(m_colourProfileUpdates) +
                                  " times: unload graphics")
                                     .c_str());
            m_graphics->unload(true);
        }
        m_colourProfileUpdates = 0;
    }
    m_imageLoadRequested = false;
    if (m_imageLoader == nullptr) {
        // The maker's reverse-domain identifier, the product, ".image-loader".
        std::string maker(m_description.manufacturer,
                          strnlen(m_description.manufacturer, sizeof m_description.manufacturer));
        for (char& ch : maker) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string name =
            "com." + maker + "." +
            std::string(m_description.sub, strnlen(m_description.sub, sizeof m_description.sub)) +
            ".image-loader";
        m_imageLoader = std::make_shared<ZT_ImageLoaderClient>(name.c_str());
    }
    if (!collectImageLoadRound(true)) finishImageLoad();
}

bool ZT_ViewMan::collectImageLoadRound(bool first) {
    ZT_ImageLoadRequests requests;
    sendMessage(ZT_ViewMask_All, ZT_ViewMessage_CollectImageLoads, 0, &requests);
    if (requests.count == 0) return false;
    if (!requests.jobs.empty())
        m_imageLoader->submit(std::move(requests.jobs),
                              std::chrono::milliseconds(first ? m_imageLoadDelayMs : 0));
    return true;
}

void ZT_ViewMan::deliverLoadedImages() {
    if (m_imageLoader == nullptr || !m_imageLoaderRunning.load()) return;
    for (const std::shared_ptr<ZT_ImageDecodeJob>& job : m_imageLoader->takeFinished())
        job->deliver();
    if (m_imageLoader->isBusy()) return;
    // The round is over: the next one, or the end of loading.
    if (!collectImageLoadRound(false)) finishImageLoad();
}

void ZT_ViewMan::finishImageLoad() {
    m_imageLoaderRunning.store(false);
    if (m_redrawAfterImageLoad) {
        m_redrawAfterImageLoad = false;
        redrawAll();
    }
}

void ZT_ViewMan::stopImageLoader() {
    const bool wasRunning = m_imageLoaderRunning.exchange(false);
    if (m_imageLoader == nullptr) return;
    const bool busy = wasRunning && m_imageLoader->isBusy();
    if (busy) ZT_STD::printv("killing ImageLoader thread");
    m_imageLoader->cancel();  // waits for a decode of ours in flight
    if (busy) ZT_STD::printv("ImageLoader thread killed");
    m_imageLoader.reset();  // the last editor's client stops and joins the thread
}
