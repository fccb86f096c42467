/*
 * Notes a front end's calls in public lists and counters, then passes them to the base class or
 * answers them itself. MIDI events, resets and state loads go on to the engine, while controllers
 * and program changes end here. The lists grow in call order and nothing here clears them.
 */
#include "tests/support/TestProduct.h"

#include <cstdio>

namespace ZT_Test {

TestProduct::TestProduct(int32_t pluginID) : ZT_AudioMan(nullptr, 10) {
    // Set in the body because engineLoop is a member and does not exist yet while the base
    // constructor runs.
    setRunLoop(&engineLoop);
    setPluginID(pluginID);
}

TestProduct::~TestProduct() {
    stopTimer();  // the timer's loop is a member: it goes before the base class
}

void TestProduct::setBusLayout(uint32_t inputBusses, uint32_t outputBusses,
                               uint32_t channelsPerBus) {
    ZT_ProcessDescription* d = getProcessDescription();
    d->inputBusses = inputBusses;
    d->outputBusses = outputBusses;
    d->channelsPerBus = channelsPerBus;
}

ZT_parameter TestProduct::parameterRecord(const char* shortName, const char* longName, int32_t type,
                                          const char* unit, float minimum, float maximum,
                                          float defaultValue, uint32_t flags) {
    ZT_parameter r{};
    r.set(shortName, longName, type, unit, minimum, maximum, defaultValue);
    r.addFlags(flags);
    return r;
}

void TestProduct::addMidiEvent(int32_t type, int32_t id, int32_t timestamp, float field1,
                               float field2) {
    if (recording) events.push_back({type, id, timestamp, field1, field2});
    // Named with its class, since a plain call would come back to this override.
    if (queueEvents) ZT_AudioMan::addMidiEvent(type, id, timestamp, field1, field2);
}

void TestProduct::handleMidiController(int32_t channel, int32_t controller, int32_t value,
                                       int32_t timestamp) {
    if (recording) controllers.push_back({channel, controller, value, timestamp});
}

bool TestProduct::setMidiProgram(int32_t program, char* name) {
    programs.push_back(program);
    if (midiProgramName.empty()) return false;
    // Needs room for 64 characters in `name`; a longer program name is cut to 63 and the
    // terminating zero.
    std::snprintf(name, 64, "%s", midiProgramName.c_str());
    return true;
}

void TestProduct::reset() {
    ++resets;
    ZT_AudioMan::reset();
}

void TestProduct::setStateInfo(const char* bytes, int32_t length, int32_t mode) {
    // Copied by length, so zero bytes inside the state are kept.
    stateLoads.push_back({std::string(bytes, size_t(length)), mode});
    ZT_AudioMan::setStateInfo(bytes, length, mode);
}

void TestProduct::getPresetName(char* out, int32_t size) {
    if (presetName.empty())
        ZT_AudioMan::getPresetName(out, size);
    else
        std::snprintf(out, size_t(size), "%s", presetName.c_str());
}

}  // namespace ZT_Test
