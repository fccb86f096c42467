// Units (the groups a host shows parameters in) and program lists, as an
// edit controller declares them through IUnitInfo.
//
// Thread contract: main thread.
#pragma once

#include "Platform/VST3/ZT_Vst3Abi.h"

#include <string>
#include <string_view>
#include <vector>

namespace ZT_Vst3 {

struct Unit {
    UnitID id = kRootUnitId;
    UnitID parentId = kNoParentUnitId;
    std::u16string name;
    ProgramListID programListId = kNoProgramListId;

    void fillInfo(UnitInfo& info) const;
};

struct ProgramList {
    ProgramListID id = 0;
    std::u16string name;
    std::vector<std::u16string> programs;

    void fillInfo(ProgramListInfo& info) const;
    // The name of program `index` into a String128; false when there is none.
    bool programName(int32 index, TChar* name) const;
    void addProgram(std::string_view utf8Name);
};

}  // namespace ZT_Vst3
