// The editor hooks of one VST 2.4 effect: what the host's effEditGetRect,
// effEditOpen, effEditClose, effEditIdle, effEditKeyDown/Up and
// effSetEditKnobMode reach. A product editor derives from it and is given
// to its effect with AudioEffectX::setEditor, which also tells the host
// that the effect has an editor.
//
// Thread contract: the host's main thread (its UI thread), like every
// editor opcode.
#pragma once

#include "Platform/VST2/ZT_Vst2Abi.h"

namespace ZT_VST2 {

class AudioEffectX;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffectX* effect) : m_effect(effect) {}
    virtual ~AEffEditor();
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    AudioEffectX* getEffect() const { return m_effect; }

    // Hands out the editor's rectangle, which must stay valid while the
    // editor lives. The default has none.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // `parent` is the host's window: an X11 Window id on Linux. The
    // default only remembers it.
    virtual bool open(void* parent) {
        m_systemWindow = parent;
        return false;
    }
    virtual void close() { m_systemWindow = nullptr; }
    virtual bool isOpen() { return m_systemWindow != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& key) { return false; }
    virtual bool onKeyUp(VstKeyCode& key) { return false; }
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(int32 mode) { return false; }

protected:
    // The parent window of the last open, null while closed.
    void* systemWindow() const { return m_systemWindow; }

private:
    AudioEffectX* m_effect;
    void* m_systemWindow = nullptr;
};

}  // namespace ZT_VST2
