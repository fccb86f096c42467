// ZT_UndoObject: one recorded change of the editor that can be undone and
// redone, and the four kinds the framework records: a parameter value, the
// whole sound state, a control's bounds and a control's deletion.
//
// Everything recorded during one user gesture (a press and drag, a run of
// wheel steps or arrow keys, a menu command) is one undo group: the first
// object added while no group is open is the group's head, the others
// become its children. The view manager keeps the groups as a sibling
// chain, oldest first (ZT_ViewManUndo.cpp); a group owns its members and
// the chain owns its groups (ZT_Tree: deleting a group deletes every group
// after it).
//
// Callers construct the object before the change, hand it to
// ZT_ViewMan::addUndoObject, make the change, and close the group when the
// gesture ends. end() then tells whether anything changed; a group none
// of whose members changed is dropped.
//
// Controls die while the history still names them: an owner rebuilds its
// children (a preset panel's rows), another step's deletion leaves the
// history and frees its control with its subtree. An object that keeps a
// pointer to a control, or into one (its name, a property's value), watches
// it: it joins the editor's object host and hears the control's message 38.
// A step whose change lives in the control is lost then, and the history's
// walks skip its end, undo and redo; a step whose change lives elsewhere (a
// parameter, a stack's layers) only forgets the control it would reveal or
// redraw.
//
// The object's name (at most 31 characters) is the step's label: "Change
// Parameter", "Wheel Parameter", "preset", "move", "resize", "delete
// control", ...
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"
#include "ZT_View/ControlBase/ZT_GuiObject.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class ZT_ViewControl;
class ZT_ViewMan;
struct ZT_parameter;

class ZT_UndoObject : public ZT_GuiObject {
public:
    ZT_UndoObject(ZT_ViewMan* viewMan, const char* label);

    // Called when the object joins the open group.
    virtual void begin() {}
    // Called when the group is closed: true when a real change was
    // recorded.
    virtual bool end() { return false; }
    virtual void undo() {}
    virtual void redo() {}

    // True while the change is in effect: after construction and redo.
    bool isDone() const { return m_done; }
    void setDone(bool done) { m_done = done; }
    // False once a control the change lives in was freed: the history's
    // walks no longer call end, undo or redo.
    bool isIntact() const { return !m_lost; }

    // Message 38 from a watched control (controlRemoved); every other
    // message but the host's farewell is ignored: an undo step answers no
    // editor request.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    // The history's chain surgery: the group after this one (the chain's
    // next sibling), and cutting the chain behind this group (the part
    // after it is handed back, no longer linked, for the caller to delete).
    ZT_UndoObject* nextGroup() const;
    ZT_UndoObject* previousGroup() const;
    ZT_UndoObject* detachFollowing();
    // This group leaves the chain in front of it (becomes a first group).
    void detachFromPrevious();

protected:
    // The object keeps a pointer to `control` or into it (null is ignored):
    // it joins the editor's object host to hear the control's message 38.
    void watchControl(ZT_ViewControl* control);
    // Forgets every watched control (an object that frees one itself).
    void stopWatching() { m_watched.clear(); }
    // A watched control is being freed; it is no longer watched. Answers
    // whether the step is lost with it (the default). A step whose change
    // lives outside the control drops its pointer and answers false.
    virtual bool controlRemoved(ZT_ViewControl*) { return true; }

private:
    struct Watched {
        const ZT_Object* object;  // as message 38 names its sender
        ZT_ViewControl* control;
    };
    std::vector<Watched> m_watched;
    bool m_done = true;
    bool m_lost = false;
};

// One parameter value. Kinds 0, 1, 2 and 5 keep a float, complex
// parameters a copy of their byte block (tracked allocations), other kinds
// nothing.
class ZT_ViewControl_ParameterUndo : public ZT_UndoObject {
public:
    // Reads the old value at once.
    ZT_ViewControl_ParameterUndo(ZT_ViewMan* viewMan, const char* label, ZT_parameter* parameter,
                                 ZT_ViewControl* control);
    ~ZT_ViewControl_ParameterUndo() override;

    bool end() override;
    void undo() override;
    void redo() override;

    ZT_parameter* getParameter() const { return m_parameter; }

protected:
    // The value is the engine's: the step keeps working, without revealing.
    bool controlRemoved(ZT_ViewControl* control) override;

private:
    enum class Form { None, Float, Block };
    void apply(float value, uint8_t* block);

    ZT_parameter* m_parameter = nullptr;
    ZT_ViewControl* m_control = nullptr;
    Form m_form = Form::None;
    float m_oldValue = 0.0f, m_newValue = 0.0f;
    uint8_t* m_oldBlock = nullptr;
    uint8_t* m_newBlock = nullptr;
    int32_t m_blockSize = 0;
};

// The whole sound state of the "Presets" list (its state bytes, preset
// name and extension), before and after.
class ZT_ViewControl_StateUndo : public ZT_UndoObject {
public:
    struct State {
        std::vector<uint8_t> bytes;
        std::string presetName;
        std::string presetExtension;
    };
    // Logs "ZT_ViewControl_StateUndo" and captures the old state when a
    // view manager is given; the control has no effect.
    ZT_ViewControl_StateUndo(ZT_ViewMan* viewMan, const char* label, ZT_ViewControl* control);

    bool end() override;
    void undo() override;
    void redo() override;
    void captureState(State& state);

    const State& getOldState() const { return m_old; }
    const State& getNewState() const { return m_new; }

private:
    void restore(const State& state);

    State m_old, m_new;
};

// One control's bounds (a move, or a resize).
class ZT_ViewControl_BoundsUndo : public ZT_UndoObject {
public:
    ZT_ViewControl_BoundsUndo(ZT_ViewMan* viewMan, const char* label, ZT_ViewControl* control,
                              bool resize);

    bool end() override;
    void undo() override;
    void redo() override;

private:
    void restore(const ZT_Rect& bounds);

    ZT_ViewControl* m_control = nullptr;
    ZT_Rect m_old = {0, 0, 0, 0}, m_new = {0, 0, 0, 0};
    bool m_resize = false;
};

// The deletion of one control with its subtree: end() (and redo) unlink
// it and mark it disposed; undo links it back where it was. While the
// deletion is in effect the control belongs to this object.
class ZT_ViewControl_DeleteUndo : public ZT_UndoObject {
public:
    ZT_ViewControl_DeleteUndo(ZT_ViewMan* viewMan, const char* label, ZT_ViewControl* control);
    ~ZT_ViewControl_DeleteUndo() override;

    bool end() override;
    void undo() override;
    void redo() override;

protected:
    bool controlRemoved(ZT_ViewControl* control) override;

private:
    void remove();

    ZT_ViewControl* m_control = nullptr;
    ZT_ViewControl* m_parent = nullptr;
    ZT_ViewControl* m_previous = nullptr;
    // The control is unlinked and ours (end and redo until undo).
    bool m_owned = false;
};

// A GUI-editor change of anything that can be written down as text (a
// name, a colour's channels, a pane's flags, a shape's settings): the text
// is taken when the object is made and again when its group closes; the
// change counts when the two differ, and undo and redo hand the old or the
// new text back to `restore`. `capture` and `restore` may reach into the
// `watched` controls only: the step is lost when one of them is freed.
class ZT_TextStateUndo : public ZT_UndoObject {
public:
    using Capture = std::function<std::string()>;
    using Restore = std::function<void(const std::string&)>;
    ZT_TextStateUndo(ZT_ViewMan* viewMan, const char* label, Capture capture, Restore restore,
                     std::initializer_list<ZT_ViewControl*> watched = {});
    bool end() override;
    void undo() override;
    void redo() override;

private:
    Capture m_capture;
    Restore m_restore;
    std::string m_old, m_new;
};

// A control taken into another container (a pane's "embed to Layer"): its
// parent, its place among the siblings, its layer mask and bounds before
// and after.
class ZT_ViewControl_ReparentUndo : public ZT_UndoObject {
public:
    ZT_ViewControl_ReparentUndo(ZT_ViewMan* viewMan, const char* label, ZT_ViewControl* control);
    bool end() override;
    void undo() override;
    void redo() override;

private:
    struct Place {
        ZT_ViewControl* parent = nullptr;
        ZT_ViewControl* previous = nullptr;
        uint32_t layerMask = 0;
        ZT_Rect bounds = {0, 0, 0, 0};
    };
    Place capture() const;
    void restore(const Place& place);
    ZT_ViewControl* m_control = nullptr;
    Place m_old, m_new;
};
