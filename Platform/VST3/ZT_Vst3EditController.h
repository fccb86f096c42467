// The edit-controller side of a plug-in: parameters (declared, converted,
// displayed and scanned through a ParameterContainer), units and program
// lists (IUnitInfo), the host's component handler (edits and restarts), and
// optionally MIDI controller mapping (IMidiMapping, offered only when the
// derived class calls offerMidiMapping in its constructor).
//
// Every operation is virtual: a controller that answers from records of its
// own (rather than Parameter objects) overrides the parameter operations and
// leaves the container empty.
//
// Defaults: ids and indices that do not exist answer kInvalidArgument (the
// value conversions give back their argument); text that is no number
// answers kResultFalse; the three state calls answer kNotImplemented;
// createView gives null.
//
// Thread contract: main thread, all of it; the component handler is called
// from here only, never from the audio thread.
#pragma once

#include "Platform/VST3/ZT_Vst3ComponentBase.h"
#include "Platform/VST3/ZT_Vst3Parameter.h"
#include "Platform/VST3/ZT_Vst3Units.h"

namespace ZT_Vst3 {

class EditController : public virtual ComponentBase {
public:
    // Releases the component handler, then the ComponentBase steps. The
    // parameters, units and program lists stay (a plug-in that builds them
    // in initialize clears them itself).
    tresult terminate() override;

    // IEditController.
    virtual tresult setComponentState(IBStream* state);
    virtual tresult setState(IBStream* state);
    virtual tresult getState(IBStream* state);
    virtual int32 getParameterCount();
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info);
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          TChar* string /*String128*/);
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized);
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized);
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue);
    virtual ParamValue getParamNormalized(ParamID id);
    virtual tresult setParamNormalized(ParamID id, ParamValue value);
    // The same handler again changes nothing; otherwise the held one is
    // released and the new one (null allowed) kept with a reference.
    virtual tresult setComponentHandler(IComponentHandler* handler);
    virtual IPlugView* createView(FIDString name);

    // IMidiMapping.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID& id);

    // IUnitInfo.
    virtual int32 getUnitCount();
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info);
    virtual int32 getProgramListCount();
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info);
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex,
                                   TChar* name /*String128*/);
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   TChar* attributeValue /*String128*/);
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex);
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        TChar* name /*String128*/);
    virtual UnitID getSelectedUnit();
    virtual tresult selectUnit(UnitID unitId);
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId);
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data);

    // Our own side.
    ParameterContainer& parameters() { return m_parameters; }
    Unit& addUnit(UnitID id, std::string_view name, UnitID parentId = kRootUnitId,
                  ProgramListID programListId = kNoProgramListId);
    ProgramList& addProgramList(ProgramListID id, std::string_view name);
    IComponentHandler* componentHandler() const { return m_handler.get(); }
    // Forwarded to the host's handler; kResultFalse without one.
    tresult beginEdit(ParamID id);
    tresult performEdit(ParamID id, ParamValue valueNormalized);
    tresult endEdit(ParamID id);
    tresult restartComponent(int32 flags);

protected:
    EditController();
    ~EditController() override;
    void offerMidiMapping() { addFace(IMidiMapping::iid, &m_midiMapping); }

private:
    ParameterContainer m_parameters;
    std::vector<Unit> m_units;
    std::vector<ProgramList> m_programLists;
    UnitID m_selectedUnit = kRootUnitId;
    Ptr<IComponentHandler> m_handler;
    Face<IEditController> m_controller;
    Face<IUnitInfo> m_unitInfo;
    Face<IMidiMapping> m_midiMapping;
};

}  // namespace ZT_Vst3
