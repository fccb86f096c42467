/*
 * Fills the fixed-size unit and program-list records from UTF-16 names, which addProgram converts
 * from UTF-8 once, on adding.
 */
#include "Platform/VST3/ZT_Vst3Units.h"

#include "Platform/VST3/ZT_Vst3String.h"

namespace ZT_Vst3 {

void Unit::fillInfo(UnitInfo& info) const {
    // Clears name units the copy below may leave unwritten.
    std::memset(&info, 0, sizeof(info));
    info.id = id;
    info.parentUnitId = parentId;
    copyUtf16(std::u16string_view(name), info.name, 128);
    info.programListId = programListId;
}

void ProgramList::fillInfo(ProgramListInfo& info) const {
    std::memset(&info, 0, sizeof(info));
    info.id = id;
    copyUtf16(std::u16string_view(name), info.name, 128);
    info.programCount = static_cast<int32>(programs.size());
}

bool ProgramList::programName(int32 index, TChar* out) const {
    // With three programs, 0 to 2 pass; otherwise `out` stays untouched.
    if (index < 0 || index >= static_cast<int32>(programs.size())) return false;
    // `out` must have room for 128 units, terminator included.
    copyUtf16(std::u16string_view(programs[static_cast<std::size_t>(index)]), out, 128);
    return true;
}

void ProgramList::addProgram(std::string_view utf8Name) {
    programs.push_back(toUtf16(utf8Name));
}

}  // namespace ZT_Vst3
