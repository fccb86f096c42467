// ZT_View_ControlsRegistrar: the process-wide registry of control types
// (name, default size, caption mode, factory) and of the value-to-text
// objects, shared by every editor of the process.
//
// The first view manager makes it (getInstance), every view manager
// registers the built-in types and objects into it at initialize (a second
// editor finds them there and only logs warnings), and the last view
// manager to close deletes it, so a later editor builds a new one.
//
// Built-in types whose control lives above the editor core (the value and
// text controls, graphs, preset views, ...) are registered without a
// factory until their layer names it with provideFactory; creating such a
// type logs a line and makes nothing.
//
// Thread contract: main (GUI) thread; process-wide and not locked, like
// the editors that use it.
#pragma once

#include "ZT_View/ControlBase/ZT_ControlTypeInfo.h"

#include <cstdint>

class ZT_ObjectHost;
class ZT_ValueToStringObject;

class ZT_View_ControlsRegistrar {
public:
    static constexpr int32_t kNumBuiltInTypes = 83;
    static constexpr int32_t kHostEntries = 256;

    // The registrar, made on first use; each creation logs
    // "ZT_View_ControlsRegistrar instanceCounter: %d".
    static ZT_View_ControlsRegistrar* getInstance();
    // Deletes the registrar (the last view manager of the process).
    static void deleteInstance();
    static bool exists();
    static int32_t getInstanceCounter();

    // The built-in rows in registration order; the factory of a row is
    // the one provideFactory named for it, else null.
    static const ZT_ControlTypeInfo* builtInRow(int32_t index);
    // Names the factory (and object size) of a built-in type; also updates
    // a registered entry. False when no built-in type has that name.
    static bool provideFactory(const char* typeName, ZT_ControlFactory factory, int32_t objectSize);

    // Frees the entries, the value-to-text objects and the object host.
    virtual ~ZT_View_ControlsRegistrar();
    ZT_View_ControlsRegistrar(const ZT_View_ControlsRegistrar&) = delete;
    ZT_View_ControlsRegistrar& operator=(const ZT_View_ControlsRegistrar&) = delete;

    ZT_ControlTypeInfo* getFirstEntry() const { return m_firstEntry; }
    ZT_ControlTypeInfo* findEntry(const char* name) const;
    // The first entry made by `factory`, or null.
    ZT_ControlTypeInfo* findEntry(ZT_ControlFactory factory) const;
    // Appends a copy of `row`; an already registered name logs the warning
    // of a second editor and changes nothing (false).
    bool registerControlType(const ZT_ControlTypeInfo& row);
    int32_t countEntries() const;

    ZT_ValueToStringObject* getFirstValueToString() const { return m_firstValueToString; }
    // Appends the object (the registrar owns it from then on) and
    // registers it with the registrar's object host.
    void appendValueToString(ZT_ValueToStringObject* object);
    ZT_ObjectHost* getHost() const { return m_host; }

private:
    ZT_View_ControlsRegistrar();

    ZT_ControlTypeInfo* m_firstEntry = nullptr;
    ZT_ValueToStringObject* m_firstValueToString = nullptr;
    ZT_ObjectHost* m_host = nullptr;
};
