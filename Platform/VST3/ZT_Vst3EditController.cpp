/*
 * Answers a VST3 host's controller, unit and MIDI-mapping calls from records kept in the object,
 * and passes the plug-in's own edits the other way. The constructor publishes the controller and
 * unit interfaces; host calls then land on the virtual methods here, which find a parameter, unit
 * or program list by index or id and let that record do the filling or converting. Edits go out
 * through the handler the host has set. A derived class must fill the parameters, units and
 * program lists before a lookup can find anything.
 */
#include "Platform/VST3/ZT_Vst3EditController.h"

#include "Platform/VST3/ZT_Vst3String.h"

namespace ZT_Vst3 {

EditController::EditController()
    : m_controller(&Bind::kEditController<EditController>, this),
      m_unitInfo(&Bind::kUnitInfo<EditController>, this),
      m_midiMapping(&Bind::kMidiMapping<EditController>, this) {
    addFace(IEditController::iid, &m_controller);
    // The table of IEditController begins with that of IPluginBase, so one face can answer both
    // ids.
    addFace(IPluginBase::iid, &m_controller);
    addFace(IUnitInfo::iid, &m_unitInfo);
    offerConnectionPoint();
}

EditController::~EditController() = default;

tresult EditController::terminate() {
    // The handler goes before the base steps, so an edit call made during them would find none and
    // return kResultFalse.
    m_handler.reset();
    return ComponentBase::terminate();
}

tresult EditController::setComponentState(IBStream*) {
    return kNotImplemented;
}
tresult EditController::setState(IBStream*) {
    return kNotImplemented;
}
tresult EditController::getState(IBStream*) {
    return kNotImplemented;
}

int32 EditController::getParameterCount() {
    return m_parameters.count();
}

tresult EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    // This is a position, not a ParamID: the host walks the positions to learn the ids that the
    // other parameter calls take.
    const Parameter* p = m_parameters.at(paramIndex);
    if (p == nullptr) return kInvalidArgument;
    info = p->info();
    return kResultOk;
}

tresult EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                              TChar* string) {
    const Parameter* p = m_parameters.find(id);
    if (p == nullptr) return kInvalidArgument;
    p->toString(valueNormalized, string);
    return kResultOk;
}

tresult EditController::getParamValueByString(ParamID id, TChar* string,
                                              ParamValue& valueNormalized) {
    const Parameter* p = m_parameters.find(id);
    if (p == nullptr) return kInvalidArgument;
    return p->fromString(string, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    const Parameter* p = m_parameters.find(id);
    // A ParamValue return has no room for an error, so with an unknown id 0.25 comes back as 0.25.
    return p ? p->toPlain(valueNormalized) : valueNormalized;
}

ParamValue EditController::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    const Parameter* p = m_parameters.find(id);
    return p ? p->toNormalized(plainValue) : plainValue;
}

ParamValue EditController::getParamNormalized(ParamID id) {
    const Parameter* p = m_parameters.find(id);
    // The 0.0 for an unknown id looks the same as a parameter whose normalized value is 0.
    return p ? p->normalized() : 0.0;
}

tresult EditController::setParamNormalized(ParamID id, ParamValue value) {
    Parameter* p = m_parameters.find(id);
    if (p == nullptr) return kInvalidArgument;
    // The handler is not called from this method; a change the host must hear about goes through
    // performEdit.
    p->setNormalized(value);
    return kResultOk;
}

tresult EditController::setComponentHandler(IComponentHandler* handler) {
    if (handler == m_handler.get()) return kResultOk;
    m_handler = Ptr<IComponentHandler>::share(handler);
    return kResultOk;
}

IPlugView* EditController::createView(FIDString) {
    return nullptr;
}

tresult EditController::getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID&) {
    return kResultFalse;
}

int32 EditController::getUnitCount() {
    return static_cast<int32>(m_units.size());
}

tresult EditController::getUnitInfo(int32 unitIndex, UnitInfo& info) {
    // The range is tested before the cast, since -1 as std::size_t would become a huge index. With
    // three units, 0 to 2 pass.
    if (unitIndex < 0 || unitIndex >= getUnitCount()) return kInvalidArgument;
    m_units[static_cast<std::size_t>(unitIndex)].fillInfo(info);
    return kResultOk;
}

int32 EditController::getProgramListCount() {
    return static_cast<int32>(m_programLists.size());
}

tresult EditController::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
    if (listIndex < 0 || listIndex >= getProgramListCount()) return kInvalidArgument;
    m_programLists[static_cast<std::size_t>(listIndex)].fillInfo(info);
    return kResultOk;
}

tresult EditController::getProgramName(ProgramListID listId, int32 programIndex, TChar* name) {
    // The first list with this id decides the answer, so a later list with the same id is not
    // reached.
    for (const ProgramList& list : m_programLists)
        if (list.id == listId)
            return list.programName(programIndex, name) ? kResultOk : kInvalidArgument;
    return kInvalidArgument;
}

tresult EditController::getProgramInfo(ProgramListID, int32, CString, TChar*) {
    return kNotImplemented;
}
tresult EditController::hasProgramPitchNames(ProgramListID, int32) {
    return kResultFalse;
}
tresult EditController::getProgramPitchName(ProgramListID, int32, int16, TChar*) {
    return kNotImplemented;
}

UnitID EditController::getSelectedUnit() {
    return m_selectedUnit;
}

tresult EditController::selectUnit(UnitID unitId) {
    // The selection moves only to a unit that was added; an unknown id leaves the earlier
    // selection in place.
    for (const Unit& u : m_units) {
        if (u.id == unitId) {
            m_selectedUnit = unitId;
            return kResultOk;
        }
    }
    return kInvalidArgument;
}

tresult EditController::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) {
    return kResultFalse;
}

tresult EditController::setUnitProgramData(int32, int32, IBStream*) {
    return kNotImplemented;
}

// The reference points into m_units, and a later addUnit may move the elements, so use it before
// adding another unit.
Unit& EditController::addUnit(UnitID id, std::string_view name, UnitID parentId,
                              ProgramListID programListId) {
    // The members of Unit take the parent before the name, unlike the parameters of this method.
    return m_units.emplace_back(Unit{id, parentId, toUtf16(name), programListId});
}

ProgramList& EditController::addProgramList(ProgramListID id, std::string_view name) {
    // The third member starts empty; the caller completes the list through the returned reference,
    // which the next addProgramList may invalidate.
    return m_programLists.emplace_back(ProgramList{id, toUtf16(name), {}});
}

// One gesture on a control is a beginEdit, then its performEdit calls, then an endEdit with the
// same id.
tresult EditController::beginEdit(ParamID id) {
    return m_handler ? m_handler->beginEdit(id) : kResultFalse;
}
tresult EditController::performEdit(ParamID id, ParamValue v) {
    return m_handler ? m_handler->performEdit(id, v) : kResultFalse;
}
tresult EditController::endEdit(ParamID id) {
    return m_handler ? m_handler->endEdit(id) : kResultFalse;
}
tresult EditController::restartComponent(int32 flags) {
    return m_handler ? m_handler->restartComponent(flags) : kResultFalse;
}

}  // namespace ZT_Vst3
