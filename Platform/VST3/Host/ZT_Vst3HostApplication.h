// The host's side of the objects a plug-in reaches through its host context
// and its component handler, for our in-tree host (tests, render host).
//
// HostApplication answers IHostApplication: its name, and new messages and
// attribute lists for plug-ins that talk between component and controller.
// Made with a run loop it also answers IRunLoop from the host context, as
// some Linux hosts do: plug-ins register timers, which fire when the host
// drives the loop (runTimers) on its main thread.
// HostComponentHandler records what the controller reports (edits and
// restart requests) for the host to act on between blocks.
//
// Thread contract: HostApplication on any thread. HostComponentHandler's
// calls may come from any thread (a faulty plug-in might call it while
// processing); it records under a mutex, and the host reads the record on
// its main thread.
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZT_Vst3 {

class HostApplication : public Object {
public:
    explicit HostApplication(std::string name = "Zentrix VST3 Host", bool offerRunLoop = false);
    ~HostApplication() override;
    IHostApplication* face() { return &m_face; }

    tresult getName(TChar* name);
    // Makes an IMessage or an IAttributeList (the class id names which);
    // kNoInterface for anything else.
    tresult createInstance(const char8* cid, const char8* iid, void** obj);

    // IRunLoop (with a run loop only): timers are kept with a reference;
    // file descriptors are refused (kNotImplemented).
    tresult registerEventHandler(IEventHandler* handler, int fd);
    tresult unregisterEventHandler(IEventHandler* handler);
    tresult registerTimer(ITimerHandler* handler, uint64 milliseconds);
    tresult unregisterTimer(ITimerHandler* handler);
    // Fires the timers whose interval has passed since they last fired (or
    // were registered), on the calling thread; answers how many fired.
    int runTimers();
    int timerCount();

private:
    struct Timer {
        ITimerHandler* handler;
        uint64 milliseconds;
        double last;  // seconds
    };
    std::string m_name;
    Face<IHostApplication> m_face;
    Face<IRunLoop> m_runLoopFace;
    std::mutex m_timerMutex;
    std::vector<Timer> m_timers;
};

class HostComponentHandler : public Object {
public:
    enum class EditKind { Begin, Perform, End };
    struct Edit {
        EditKind kind;
        ParamID id;
        ParamValue value;
    };

    HostComponentHandler();
    IComponentHandler* face() { return &m_face; }

    tresult beginEdit(ParamID id);
    tresult performEdit(ParamID id, ParamValue valueNormalized);
    tresult endEdit(ParamID id);
    tresult restartComponent(int32 flags);

    // What was recorded since the last call, then forgotten.
    std::vector<Edit> takeEdits();
    int32 takeRestartFlags();
    // Number of restartComponent calls so far.
    int32 restartCalls();
    // The threads the restartComponent calls came on, in order.
    std::vector<std::thread::id> restartThreads();

private:
    std::mutex m_mutex;
    std::vector<Edit> m_edits;
    int32 m_restartFlags = 0;
    int32 m_restartCalls = 0;
    std::vector<std::thread::id> m_restartThreads;
    Face<IComponentHandler> m_face;
};

}  // namespace ZT_Vst3
