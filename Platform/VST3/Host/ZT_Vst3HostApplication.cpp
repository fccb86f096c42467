/*
 * Answers what a plug-in asks of its host: the name, new messages and attribute lists, timers, and
 * the reports of edits and restarts. Timers fire only while the host calls runTimers, which
 * collects the due ones under the lock and calls them after letting it go. Edits and restart flags
 * pile up until the host takes them.
 */
#include "Platform/VST3/Host/ZT_Vst3HostApplication.h"

#include "Platform/VST3/ZT_Vst3Message.h"
#include "Platform/VST3/ZT_Vst3String.h"

#include <chrono>

namespace ZT_Vst3 {

namespace {

// A monotonic clock, so setting the system time neither fires timers early nor holds them back.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

HostApplication::HostApplication(std::string name, bool offerRunLoop)
    : m_name(std::move(name)),
      m_face(&Bind::kHostApplication<HostApplication>, this),
      m_runLoopFace(&Bind::kRunLoop<HostApplication>, this) {
    addFace(IHostApplication::iid, &m_face);
    if (offerRunLoop) addFace(IRunLoop::iid, &m_runLoopFace);
}

HostApplication::~HostApplication() {
    // Gives back the references registerTimer took for timers that were never unregistered.
    for (const Timer& t : m_timers) t.handler->release();
}

tresult HostApplication::registerEventHandler(IEventHandler*, int) {
    return kNotImplemented;
}

tresult HostApplication::unregisterEventHandler(IEventHandler*) {
    return kNotImplemented;
}

tresult HostApplication::registerTimer(ITimerHandler* handler, uint64 milliseconds) {
    if (handler == nullptr || milliseconds == 0) return kInvalidArgument;
    std::lock_guard<std::mutex> lock(m_timerMutex);
    handler->addRef();
    // The time of registration counts as the last firing, so the first call comes one full
    // interval later.
    m_timers.push_back({handler, milliseconds, steadySeconds()});
    return kResultOk;
}

tresult HostApplication::unregisterTimer(ITimerHandler* handler) {
    std::lock_guard<std::mutex> lock(m_timerMutex);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->handler != handler) continue;
        handler->release();
        m_timers.erase(it);
        return kResultOk;
    }
    return kInvalidArgument;
}

int HostApplication::runTimers() {
    std::vector<ITimerHandler*> due;
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        const double now = steadySeconds();
        for (Timer& t : m_timers) {
            // A 50 ms timer last fired 30 ms ago gives 30 < 50 and waits for a later call.
            if ((now - t.last) * 1000.0 < double(t.milliseconds)) continue;
            // Counts on from now, not from the missed due time: a 50 ms timer left alone for 175
            // ms fires once, not three times.
            t.last = now;
            // Keeps the handler alive until its turn, even when an earlier handler of this batch
            // unregisters it.
            t.handler->addRef();
            due.push_back(t.handler);
        }
    }
    // Called without the lock: a handler may unregister itself.
    for (ITimerHandler* h : due) {
        h->onTimer();
        h->release();
    }
    return int(due.size());
}

int HostApplication::timerCount() {
    std::lock_guard<std::mutex> lock(m_timerMutex);
    return int(m_timers.size());
}

tresult HostApplication::getName(TChar* name) {
    if (name == nullptr) return kInvalidArgument;
    copyUtf16(m_name, name, 128);
    return kResultOk;
}

tresult HostApplication::createInstance(const char8* cid, const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    Object* made = nullptr;
    if (IMessage::iid.matches(cid))
        made = new Message;
    else if (IAttributeList::iid.matches(cid))
        made = new AttributeList;
    if (made == nullptr) return kNoInterface;
    // A successful query gives the caller a reference of its own, so the one from creation is
    // dropped either way; with an unsupported iid that leaves no owner.
    const tresult r = made->queryInterface(iid, obj);
    made->release();
    return r;
}

HostComponentHandler::HostComponentHandler()
    : m_face(&Bind::kComponentHandler<HostComponentHandler>, this) {
    addFace(IComponentHandler::iid, &m_face);
}

tresult HostComponentHandler::beginEdit(ParamID id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Begin and End carry no value; the 0.0 only fills the field.
    m_edits.push_back({EditKind::Begin, id, 0.0});
    return kResultOk;
}

tresult HostComponentHandler::performEdit(ParamID id, ParamValue v) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_edits.push_back({EditKind::Perform, id, v});
    return kResultOk;
}

tresult HostComponentHandler::endEdit(ParamID id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_edits.push_back({EditKind::End, id, 0.0});
    return kResultOk;
}

tresult HostComponentHandler::restartComponent(int32 flags) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Flags are merged until taken: calls with 1 and 4 leave 5. The call count and the thread list
    // are not reset by takeRestartFlags.
    m_restartFlags |= flags;
    ++m_restartCalls;
    m_restartThreads.push_back(std::this_thread::get_id());
    return kResultOk;
}

std::vector<std::thread::id> HostComponentHandler::restartThreads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restartThreads;
}

std::vector<HostComponentHandler::Edit> HostComponentHandler::takeEdits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading and emptying happen under one lock, so an edit arriving meanwhile lands in this
    // batch or the next, never in both or neither.
    return std::exchange(m_edits, {});
}

int32 HostComponentHandler::takeRestartFlags() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_restartFlags, 0);
}

int32 HostComponentHandler::restartCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_restartCalls;
}

}  // namespace ZT_Vst3
