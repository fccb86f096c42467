#include "ZT_View/Controls/ZT_ControlFactories.h"

#include "ZT_View/Controls/Curves/ZT_SplineWaveEditor.h"
#include "ZT_View/Controls/Curves/ZT_UnorderedSplineEditor.h"
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/Controls/Curves/ZT_View_MultiOrder.h"
#include "ZT_View/Controls/Curves/ZT_View_MultiStage.h"
#include "ZT_View/Controls/Curves/ZT_View_Palette.h"
#include "ZT_View/Controls/Curves/ZT_View_Multipoint.h"
#include "ZT_View/Controls/Curves/ZT_View_Scale4.h"
#include "ZT_View/Controls/Curves/ZT_View_SegmentEnvelope.h"
#include "ZT_View/Controls/Curves/ZT_View_SegmentSelector.h"
#include "ZT_View/Controls/EQ/ZT_View_EQ6_View.h"
#include "ZT_View/Controls/EQ/ZT_View_EQView.h"
#include "ZT_View/Controls/EQ/ZT_View_GenericEQ_View.h"
#include "ZT_View/Controls/EQ/ZT_View_SplineEQ.h"
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"
#include "ZT_View/Controls/Graph/ZT_View_MultiDataGraph.h"
#include "ZT_View/Controls/Keyboard/ZT_View_Keyboard.h"
#include "ZT_View/Controls/Keyboard/ZT_View_KeyboardV2.h"
#include "ZT_View/Controls/Scene/ZT_View_Light.h"
#include "ZT_View/Controls/Scene/ZT_View_Primitive.h"
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/XY/ZT_View_MetaRange.h"
#include "ZT_View/Controls/XY/ZT_View_MetaXY.h"
#include "ZT_View/Controls/XY/ZT_View_MultiXY.h"
#include "ZT_View/Controls/XY/ZT_View_XY.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/Controls/GuiEditor/ZT_CompositeView.h"
#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/Controls/Knobs/ZT_View_EncoderRGB.h"
#include "ZT_View/Controls/Sliders/ZT_View_FaderBox.h"
#include "ZT_View/Controls/Displays/ZT_View_GraphicsPlotter.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Knobs/ZT_View_KnobInt.h"
#include "ZT_View/Controls/Tables/ZT_View_MidiAssignMenu.h"
#include "ZT_View/Controls/Wavetables/ZT_View_WavetableSelector.h"
#include "ZT_View/Controls/Tables/ZT_View_ModulationTable.h"
#include "ZT_View/Controls/Tables/ZT_View_MidiLearnPane.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Controls/Settings/ZT_View_PreferencesMenu.h"
#include "ZT_View/Controls/Displays/ZT_View_Meter.h"
#include "ZT_View/Controls/Buttons/ZT_View_Radio.h"
#include "ZT_View/Controls/Knobs/ZT_View_RadiusDial.h"
#include "ZT_View/Controls/Sliders/ZT_View_RangeSlider.h"
#include "ZT_View/Controls/Containers/ZT_View_Rack.h"
#include "ZT_View/Controls/Containers/ZT_View_LayerSelector.h"
#include "ZT_View/Controls/Containers/ZT_View_ControlLink.h"
#include "ZT_View/Controls/Settings/ZT_View_GSwitch.h"
#include "ZT_View/Controls/GuiEditor/ZT_View_Hotspot.h"
#include "ZT_View/Controls/Containers/ZT_View_Grid.h"
#include "ZT_View/Controls/GuiEditor/ZT_ViewGraphicControl.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModAssigner.h"
#include "ZT_View/Controls/Knobs/ZT_View_Rec_Knob.h"
#include "ZT_View/Controls/Sliders/ZT_View_Slider.h"
#include "ZT_View/Controls/Knobs/ZT_View_SnapshotDial.h"
#include "ZT_View/Controls/Text/ZT_View_TextInput.h"
#include "ZT_View/Controls/GuiEditor/ZT_View_TreeGraph.h"
#include "ZT_View/Controls/Displays/ZT_View_ValueDisplay.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetInspector.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetTagger.h"
#include "ZT_View/Controls/Presets/ZT_View_TagFilter.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Presets/ZT_View_PresetManager.h"
#include "ZT_View/Presets/ZT_View_PresetSaver.h"
#include "ZT_View/Presets/ZT_View_PresetSelector.h"
#include "ZentrixFrame/ZT_Log.h"

namespace ZT_ControlFactories {

std::vector<std::string> provideControlFactories() {
    struct Row {
        const char* type;
        ZT_ControlFactory factory;
        int32_t size;
    };
    static const Row kRows[] = {
        // The value and text controls, the knob family.
        {ZT_View_Label::kTypeName, &ZT_View_Label::create, sizeof(ZT_View_Label)},
        {ZT_View_TextInput::kTypeName, &ZT_View_TextInput::create, sizeof(ZT_View_TextInput)},
        {ZT_View_Header::kTypeName, &ZT_View_Header::create, sizeof(ZT_View_Header)},
        {ZT_View_ValueDisplay::kTypeName, &ZT_View_ValueDisplay::create,
         sizeof(ZT_View_ValueDisplay)},
        {ZT_View_Knob::kTypeName, &ZT_View_Knob::create, sizeof(ZT_View_Knob)},
        {ZT_View_KnobInt::kTypeName, &ZT_View_KnobInt::create, sizeof(ZT_View_KnobInt)},
        {ZT_View_Rec_Knob::kTypeName, &ZT_View_Rec_Knob::create, sizeof(ZT_View_Rec_Knob)},
        {ZT_View_EncoderRGB::kTypeName, &ZT_View_EncoderRGB::create, sizeof(ZT_View_EncoderRGB)},
        {ZT_View_RadiusDial::kTypeName, &ZT_View_RadiusDial::create, sizeof(ZT_View_RadiusDial)},
        {ZT_View_SnapshotDial::kTypeName, &ZT_View_SnapshotDial::create,
         sizeof(ZT_View_SnapshotDial)},
        // The sliders, fader bank, meter and display.
        {ZT_View_Slider::kTypeName, &ZT_View_Slider::create, sizeof(ZT_View_Slider)},
        {ZT_View_Meter::kTypeName, &ZT_View_Meter::create, sizeof(ZT_View_Meter)},
        {ZT_View_RangeSlider::kTypeName, &ZT_View_RangeSlider::create, sizeof(ZT_View_RangeSlider)},
        {ZT_View_FaderBox::kTypeName, &ZT_View_FaderBox::create, sizeof(ZT_View_FaderBox)},
        {ZT_View_Display::kTypeName, &ZT_View_Display::create, sizeof(ZT_View_Display)},
        // The graphics plotter.
        {ZT_View_GraphicsPlotter::kTypeName, &ZT_View_GraphicsPlotter::create,
         sizeof(ZT_View_GraphicsPlotter)},
        // The buttons, the radio group, the state button and the info display.
        {ZT_View_Button::kTypeName, &ZT_View_Button::create, sizeof(ZT_View_Button)},
        {ZT_View_Radio::kTypeName, &ZT_View_Radio::create, sizeof(ZT_View_Radio)},
        {ZT_View_InfoDisplay::kTypeName, &ZT_View_InfoDisplay::create, sizeof(ZT_View_InfoDisplay)},
        {ZT_StateButton::Control::kTypeName, &ZT_StateButton::Control::create,
         sizeof(ZT_StateButton::Control)},
        // The tables.
        {ZT_View_MidiAssignMenu::kTypeName, &ZT_View_MidiAssignMenu::create,
         sizeof(ZT_View_MidiAssignMenu)},
        {ZT_View_MidiLearnPane::kTypeName, &ZT_View_MidiLearnPane::create,
         sizeof(ZT_View_MidiLearnPane)},
        {ZT_View_ModulationTable::kTypeName, &ZT_View_ModulationTable::create,
         sizeof(ZT_View_ModulationTable)},
        {ZT_View_PreferencesMenu::kTypeName, &ZT_View_PreferencesMenu::createPreferencesMenu,
         sizeof(ZT_View_PreferencesMenu)},
        // The EQ views and the XY pads.
        {ZT_View_EQ6_View::kTypeName, &ZT_View_EQ6_View::create, sizeof(ZT_View_EQ6_View)},
        {ZT_View_EQView::kTypeName, &ZT_View_EQView::create, sizeof(ZT_View_EQView)},
        {ZT_View_GenericEQ_View::kTypeName, &ZT_View_GenericEQ_View::create,
         sizeof(ZT_View_GenericEQ_View)},
        {ZT_View_SplineEQ::kTypeName, &ZT_View_SplineEQ::create, sizeof(ZT_View_SplineEQ)},
        {ZT_View_XY::kTypeName, &ZT_View_XY::createXY, sizeof(ZT_View_XY)},
        {ZT_View_MetaXY::kTypeName, &ZT_View_MetaXY::create, sizeof(ZT_View_MetaXY)},
        {ZT_View_MetaRange::kTypeName, &ZT_View_MetaRange::create, sizeof(ZT_View_MetaRange)},
        {ZT_View_MultiXY::kTypeName, &ZT_View_MultiXY::create, sizeof(ZT_View_MultiXY)},
        // The curve, envelope and step editors.
        {ZT_View_GenericStep::kTypeName, &ZT_View_GenericStep::create, sizeof(ZT_View_GenericStep)},
        {ZT_View_Scale4::kTypeName, &ZT_View_Scale4::create, sizeof(ZT_View_Scale4)},
        {ZT_View_MultiStage::kTypeName, &ZT_View_MultiStage::create, sizeof(ZT_View_MultiStage)},
        {ZT_View_SegmentEnvelope::kTypeName, &ZT_View_SegmentEnvelope::create,
         sizeof(ZT_View_SegmentEnvelope)},
        {ZT_View_SegmentSelector::kTypeName, &ZT_View_SegmentSelector::create,
         sizeof(ZT_View_SegmentSelector)},
        {ZT_View_Multipoint::kTypeName, &ZT_View_Multipoint::create, sizeof(ZT_View_Multipoint)},
        {ZT_View_MultiOrder::kTypeName, &ZT_View_MultiOrder::create, sizeof(ZT_View_MultiOrder)},
        {ZT_SplineWaveEditor::kTypeName, &ZT_SplineWaveEditor::create, sizeof(ZT_SplineWaveEditor)},
        {ZT_UnorderedSplineEditor::kTypeName, &ZT_UnorderedSplineEditor::create,
         sizeof(ZT_UnorderedSplineEditor)},
        {ZT_View_Palette::kTypeName, &ZT_View_Palette::create, sizeof(ZT_View_Palette)},
        // The data graphs.
        {ZT_View_DataGraph::kTypeName, &ZT_View_DataGraph::create, sizeof(ZT_View_DataGraph)},
        {ZT_View_MultiDataGraph::kTypeName, &ZT_View_MultiDataGraph::create,
         sizeof(ZT_View_MultiDataGraph)},
        // The keyboards.
        {ZT_View_Keyboard::kTypeName, &ZT_View_Keyboard::create, sizeof(ZT_View_Keyboard)},
        {ZT_View_KeyboardV2::kTypeName, &ZT_View_KeyboardV2::create, sizeof(ZT_View_KeyboardV2)},
        // The patch wires.
        {ZT_View_WireOut::kTypeName, &ZT_View_WireOut::create, sizeof(ZT_View_WireOut)},
        {ZT_View_WireIn::kTypeName, &ZT_View_WireIn::create, sizeof(ZT_View_WireIn)},
        // The containers.
        {ZT_View_Rack::kTypeName, &ZT_View_Rack::create, sizeof(ZT_View_Rack)},
        {ZT_View_LayerSelector::kTypeName, &ZT_View_LayerSelector::create,
         sizeof(ZT_View_LayerSelector)},
        {ZT_View_ControlLink::kTypeName, &ZT_View_ControlLink::create, sizeof(ZT_View_ControlLink)},
        {ZT_View_Grid::kTypeName, &ZT_View_Grid::create, sizeof(ZT_View_Grid)},
        // The GUI editor's graphic-stack tool.
        {ZT_ViewGraphicControl::kTypeName, &ZT_ViewGraphicControl::create,
         sizeof(ZT_ViewGraphicControl)},
        // The wavetable selector.
        {ZT_View_WavetableSelector::kTypeName, &ZT_View_WavetableSelector::create,
         sizeof(ZT_View_WavetableSelector)},
        // The skin switch and the hotspot.
        {ZT_View_GSwitch::kTypeName, &ZT_View_GSwitch::create, sizeof(ZT_View_GSwitch)},
        {ZT_View_Hotspot::kTypeName, &ZT_View_Hotspot::create, sizeof(ZT_View_Hotspot)},
        // The GUI editor's outline and graphic viewer.
        {ZT_View_TreeGraph::kTypeName, &ZT_View_TreeGraph::create, sizeof(ZT_View_TreeGraph)},
        {ZT_CompositeView::kTypeName, &ZT_CompositeView::create, sizeof(ZT_CompositeView)},
        // The modulation assigner.
        {ZT_View_ModAssigner::kTypeName, &ZT_View_ModAssigner::create, sizeof(ZT_View_ModAssigner)},
        // The lit scene.
        {ZT_View_Light::kTypeName, &ZT_View_Light::create, sizeof(ZT_View_Light)},
        {ZT_View_Primitive::kTypeName, &ZT_View_Primitive::create, sizeof(ZT_View_Primitive)},
        // The preset views.
        {ZT_View_PresetManager::kTypeName, &ZT_View_PresetManager::create,
         sizeof(ZT_View_PresetManager)},
        {ZT_View_PresetSelector::kTypeName, &ZT_View_PresetSelector::create,
         sizeof(ZT_View_PresetSelector)},
        {ZT_View_PresetSaver::kTypeName, &ZT_View_PresetSaver::create, sizeof(ZT_View_PresetSaver)},
        {ZT_View_TagFilter::kTypeName, &ZT_View_TagFilter::create, sizeof(ZT_View_TagFilter)},
        {ZT_View_PresetInspector::kTypeName, &ZT_View_PresetInspector::create,
         sizeof(ZT_View_PresetInspector)},
        {ZT_View_PresetTagger::kTypeName, &ZT_View_PresetTagger::create,
         sizeof(ZT_View_PresetTagger)},
        {ZT_View_PresetBrowser::kTypeName, &ZT_View_PresetBrowser::create,
         sizeof(ZT_View_PresetBrowser)},
    };
    std::vector<std::string> unplaced;
    for (const Row& row : kRows) {
        if (ZT_View_ControlsRegistrar::provideFactory(row.type, row.factory,
                                                      static_cast<int32_t>(row.size)))
            continue;
        ZT_STD::printv("ERROR: no built-in control type '%s' for its factory", row.type);
        unplaced.emplace_back(row.type);
    }
    return unplaced;
}

}  // namespace ZT_ControlFactories
