// ZT_View_ColourView ("ColourView"): the GUI editor's colour lab. A swatch
// over a checkerboard that shows one editable colour or gradient, lets the
// user pick, create, duplicate and rename colours and gradients and add
// gradient elements, and edits the channels through controls connected to
// its listener ports "Red", "Green", "Blue" and "Alpha". Other controls
// ask it (message 107) to edit one of their colour slots and get the
// chosen colour back (message 108), unless it was deleted meanwhile
// (message 38). As the main editor of the colour-lab
// pane ("*i*GradientLab") it lays out one row of channel fields
// ("*i*ColSlider_<element>_<channel>") per element of the edited colour.
//
// Every change it makes to a colour of the script (channels, names, new
// elements) is one undo step; the colours it creates belong to the view
// manager and are written with the script.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <cstdio>
#include <string>

class ZT_Colour;

class ZT_View_ColourView : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "ColourView";
    // The colour menu's commands: command Action with an argument, 18 a colour.
    enum ColourMenuArgument : int32_t {
        kColourRename = 1,
        kColourNewGradient = 2,
        kColourAddElement = 3,
        kColourDuplicate = 4,
    };
    static constexpr int32_t kColourChoose = 18;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_ColourView(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    const char* getTypeName() const override { return kTypeName; }

    ZT_Colour* getEditedColour() const { return m_colour; }
    bool isMainEditor() const { return m_mainEditor; }
    bool showsHSV() const { return m_hsvSliders; }
    // The view's colour becomes `colour` (the label, the fields, redraw).
    void editColour(ZT_Colour* colour);

    // "RGBA: %X" of the colour's channels, as the info line shows it.
    static std::string rgbaText(const ZT_Colour* colour);

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void listenerValueChanged(int32_t i, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void outputControl(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // After every change of the edited colour: the connected controls and
    // fields follow, the info line shows it, the others hear of it.
    virtual void validateColourChange();
    virtual void refreshHSV();

private:
    bool hasRedListener() const;
    void showColourMenu(const vec2& point);
    void layOutChannelFields();
    void announce();
    void afterChoice();
    void colourRenameEnded(bool cancelled);

    ZT_Colour* m_colour = nullptr;
    ZT_ViewControl* m_requester = nullptr;
    int32_t m_requesterSlot = 0;
    bool m_hsvSliders = false;
    bool m_mainEditor = false;
    char m_renameOld[32] = {};
    ZT_Colour* m_renaming = nullptr;
};
