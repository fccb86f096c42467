// The parameter ports of a control: the static description of a port, and
// the record that binds one port of one control to an engine parameter.
//
// A control class declares a fixed table of port descriptors (a knob: a
// value port and a modulation port); ZT_ViewControl::declareSlots makes
// one record per descriptor. The editor's view interface keeps up to 8
// record pointers per parameter and calls each bound control back when the
// parameter changes.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>

class ZT_ViewControl;
class ZT_ValueToStringObject;
struct ZT_parameter;

struct ZT_PortDescriptor {
    int32_t portId;  // equal to the port's index in its table
    char name[32];
    int32_t numTypes;
    const int32_t* types;  // the parameter type words the port accepts
};

struct ZT_ViewControl_PortInstance {
    const ZT_PortDescriptor* descriptor = nullptr;
    ZT_ViewControl* owner = nullptr;
    ZT_parameter* parameter = nullptr;  // null while unbound
    int32_t parameterOffset = 0;        // bound index minus the base index (message 68)
    int32_t listenerCount = 0;          // listener ports of other controls on this port
    ZT_ValueToStringObject* valueToString = nullptr;
    float cachedValue = 0.0f;  // the last value shown
    // A host gesture of this port's parameter is open (begun by a press or
    // a wheel edit, not yet ended): only such a gesture is ended.
    bool gestureOpen = false;
};
