// Process-wide objects and the end of the process.
//
// Host calls can reach a module's process-wide objects (the main run loop,
// the shared instance records, the preference tables, the tuning master,
// threads of our own) after the process has begun to exit. A host that
// calls exit() with an instance alive runs the module's static destructors
// first (they were registered after the host's own exit handlers, so they
// run before them), and only then does its exit handler terminate and
// release the instance (VST3 terminate and release, VST 2.4 effClose, Audio
// Unit close), whose teardown removes timers, releases records and saves
// preferences. Destroyed objects there are a crash at the end of every such
// session.
//
// Why not simply never destroy them: modules are unloaded (dlclose) and
// loaded again, many times in a test program and in hosts that rescan, and
// whatever a never-destroyed object holds on the heap would be lost with
// the module's memory each time.
//
// The rule every process-wide object that a call after the start of exit
// can reach follows (teardown of an instance: terminate, release, effClose,
// close, and what they call: timers, records, preferences, the log,
// threads of our own), one of:
//
// 1. Trivially destructible (atomics, plain arrays and records, constinit
//    data, std::mutex): nothing of it runs at exit.
// 2. A ProcessObject<T>, normally a function-local static:
//        Table& table() {
//            static ZT_Platform::ProcessObject<Table> t;
//            return *t;
//        }
//    Made on first use like any static. At static destruction it destroys
//    its object at once only when no user is alive (users() == 0), as in a
//    module being unloaded (dlclose) after its instances. In a process
//    exiting with instances alive the object stays intact for their late
//    teardown and is destroyed when the last user goes (so a host that
//    unloads the module afterwards leaves nothing behind).
// 3. Something that must stop before the module's code goes away (a thread
//    of our own) registers its stop with atModuleExit. The stops run once
//    per module entry, at ModuleExit (moduleExit) or at the module's static
//    destruction, whichever comes first. A stop must leave its object valid
//    (normally it is a ProcessObject as well): a later call (terminate
//    after ModuleExit, effClose after exit began) finds it stopped and does
//    nothing harmful; it must not start it again once moduleExited() is
//    true.
//
// Users: every engine (ZT_AudioMan) is a user from the start of its
// construction to the end of its destruction (a ProcessUser member), so an
// instance that a host still holds keeps everything its teardown needs.
// Anything else that can outlive its engine and still reach these objects
// holds a ProcessUser of its own: every editor's door (ZT_View_Interface,
// which a host may release after terminate), and with it the editor's
// controls and view manager, which go before their door.
//
// A new process-wide object: pick the rule above, make it a ProcessObject
// when it is not trivially destructible, and register a stop when it runs
// code of its own; a test that exits with an instance alive
// (tests/support/LateExit.h) shows whether the teardown still finds it.
//
// Thread contract: users, addUser and removeUser: any thread. atModuleExit,
// moduleEntry and moduleExit: the host's main thread (module entry and
// exit, object creation), or static destruction; one mutex serialises them.
// A ProcessObject is made and destroyed like the static it is.
#pragma once

#include <new>
#include <utility>

namespace ZT_Platform {

namespace ProcessLifetime {

// Users alive now.
int users() noexcept;
void addUser() noexcept;
void removeUser() noexcept;

// Registers `stop(argument)` to run at module exit. False (nothing
// registered) once the module has exited, or when the table of stops is
// full (16 places; each kind of object registers once).
bool atModuleExit(void (*stop)(void*), void* argument) noexcept;
// Runs every registered stop, in reverse order of registration, unless they
// already ran since the last moduleEntry. Idempotent.
void moduleExit() noexcept;
// The module is entered (again): registered stops may run again at the next
// module exit.
void moduleEntry() noexcept;
bool moduleExited() noexcept;

// Runs `destroy(object)` now when no user is alive, else when the last
// user goes (in the order of these calls). ProcessObject's destructor.
void destroyWhenUnused(void (*destroy)(void*), void* object) noexcept;

}  // namespace ProcessLifetime

// Counts its owner as a user for the owner's whole life.
class ProcessUser {
public:
    ProcessUser() noexcept { ProcessLifetime::addUser(); }
    ~ProcessUser() { ProcessLifetime::removeUser(); }
    ProcessUser(const ProcessUser&) = delete;
    ProcessUser& operator=(const ProcessUser&) = delete;
};

// A process-wide object that outlives static destruction while users are
// alive (rule 2 above).
template <class T>
class ProcessObject {
public:
    template <class... Arguments>
    explicit ProcessObject(Arguments&&... arguments) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Arguments>(arguments)...);
    }
    ~ProcessObject() {
        // Static destruction is the module's exit too, for modules that
        // have no exit call (VST 2.4) and hosts that skip it.
        ProcessLifetime::moduleExit();
        // The storage is static: it outlives this wrapper.
        ProcessLifetime::destroyWhenUnused(&destroyObject, m_storage);
    }
    ProcessObject(const ProcessObject&) = delete;
    ProcessObject& operator=(const ProcessObject&) = delete;

    T& get() noexcept { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    const T& get() const noexcept { return *std::launder(reinterpret_cast<const T*>(m_storage)); }
    T& operator*() noexcept { return get(); }
    T* operator->() noexcept { return &get(); }
    const T& operator*() const noexcept { return get(); }
    const T* operator->() const noexcept { return &get(); }

private:
    static void destroyObject(void* storage) { std::launder(reinterpret_cast<T*>(storage))->~T(); }

    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace ZT_Platform
