// Object access for scripts: the accessors that object paths resolve to,
// and ParamKeyWords, the keyword manager that resolves them against one
// engine.
//
// A path is resolved once, at compile time, into an accessor that
// remembers which modules and parameter records it names and how the
// path's bracketed indexes select among them. Before every access the
// machine copies the current index values into the accessor. Reads go
// through the parameter manager's getValue, writes through
// queueParameterChange, the way host automation reaches the engine, so a
// script can do nothing to a parameter that a host could not.
//
// Path forms (segments joined by dots, "[]" after a segment that carries a
// bracketed index):
//   Global.numModules, Global.numParameters, Global.Parameter[n](.kind)
//   Module[i].active | id | numParameters
//   Module[i].Parameter[n](.kind)        any module (0-based), n-th parameter
//   Name.active | id | numParameters     module by name ("Current", "Selected")
//   Name[i]...                           modules Name1 .. Name8 (1-based)
//   Name.Param(.kind)                    parameter value or property
//   Name.Param[i](.kind)                 parameters Param1, Param2, ... (1-based)
//   Name.A.B, Name.A[i].B[j](.kind)      sub-parameter "A B", "A2 B", "A B3"
// kinds: type, id, min, max, moduleID, modSource.
//
// Thread contract: the thread that reads the patch text (main thread).
#pragma once

#include <cstdint>

#include "ZentrixFrame/Script/ZT_ScriptTables.h"

class ZT_AudioMan;
class ZT_AudioObject;
class ZT_ParaMan;
struct ZT_parameter;

// An object path as the compiler collected it.
struct ZT_ScriptPath {
    static constexpr int32_t kMaxSegments = 8;
    char segments[kMaxSegments][32] = {};
    bool indexed[kMaxSegments] = {};
    int8_t registers[kMaxSegments] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t count = 0;
};

class ZTM_ObjectAccessor {
public:
    virtual ~ZTM_ObjectAccessor() = default;
};

class ZTM_ObjectProperty : public ZTM_ObjectAccessor {
public:
    virtual int32_t getInt(ZT_PScript& machine) = 0;
    virtual float getFloat(ZT_PScript& machine) = 0;
    virtual void setInt(int32_t value) = 0;
    virtual void setFloat(float value) = 0;

    int32_t reserved = 0;
    int16_t indexValues[ZT_ScriptPath::kMaxSegments] = {};
    int8_t indexMap[ZT_ScriptPath::kMaxSegments] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t resultIsInt = 0;
    int32_t signatureLength = 1;
};

// Property kinds of parameters, by the segment that names them.
enum ZT_PropertyKind : int32_t {
    kPropertyValue = 0,
    kPropertyType = 1,
    kPropertyId = 2,
    kPropertyMin = 3,
    kPropertyMax = 4,
    kPropertyModuleID = 5,
    kPropertyModSource = 6,
};

class ZT_GlobalProperty final : public ZTM_ObjectProperty {
public:
    ZT_GlobalProperty(int32_t kind, ZT_AudioMan* audioMan);
    int32_t getInt(ZT_PScript& machine) override;
    float getFloat(ZT_PScript& machine) override;
    void setInt(int32_t) override {}
    void setFloat(float) override {}

private:
    int32_t m_kind;  // 0 number of modules, 1 number of parameters
    ZT_AudioMan* m_audioMan;
};

// The module list of a path: one module, the numbered modules Name1 ..
// Name8, or (first entry -1) any module by a 0-based index.
struct ZT_ModuleList {
    int32_t count = 0;
    int32_t indexes[8] = {};
    bool any() const { return count == 1 && indexes[0] == -1; }
};

class ZT_AnyModuleProperty final : public ZTM_ObjectProperty {
public:
    ZT_AnyModuleProperty(const ZT_ModuleList& modules, int32_t kind, ZT_ParaMan& manager);
    int32_t getInt(ZT_PScript& machine) override;
    float getFloat(ZT_PScript& machine) override;
    void setInt(int32_t) override {}
    void setFloat(float) override {}
    ZT_AudioObject* findTarget();

private:
    ZT_ModuleList m_modules;
    int32_t m_kind;  // 0 active, 1 id, 2 numParameters
    ZT_ParaMan& m_manager;
};

class ZT_AnyParamProperty final : public ZTM_ObjectProperty {
public:
    ZT_AnyParamProperty(const ZT_ModuleList& modules, int32_t kind, ZT_ParaMan& manager);
    int32_t getInt(ZT_PScript& machine) override;
    float getFloat(ZT_PScript& machine) override;
    void setInt(int32_t value) override;
    void setFloat(float value) override;
    // The parameter id the current indexes select, or -1.
    int32_t findTarget();

private:
    ZT_ModuleList m_modules;
    int32_t m_kind;
    ZT_ParaMan& m_manager;
};

class ZT_ParamProperty final : public ZTM_ObjectProperty {
public:
    struct Layout {
        int32_t moduleCount = 1;
        int32_t parameterCount = 1;
        int32_t parameterStride = 0;
        int32_t subCount = 1;
        int32_t subStride = 0;
        bool direct = false;  // Global.Parameter[n]: the index is the id
        int32_t kind = kPropertyValue;
        int32_t baseIds[8] = {};  // first record per module
    };
    ZT_ParamProperty(const Layout& layout, ZT_ParaMan& manager);
    int32_t getInt(ZT_PScript& machine) override;
    float getFloat(ZT_PScript& machine) override;
    void setInt(int32_t value) override;
    void setFloat(float value) override;
    // The record the current indexes select, or none.
    ZT_parameter* findRecord();

private:
    Layout m_layout;
    ZT_ParaMan& m_manager;
};

class ParamKeyWords final : public KeyWordMan {
public:
    explicit ParamKeyWords(ZT_ParaMan& manager);
    ZTM_ObjectProperty* resolveObject(const ZT_ScriptPath& path) override;
    // No module of this product offers script methods: always none.
    ZTM_ObjectAccessor* resolveMethod(const ZT_ScriptPath& path) override;

private:
    bool selectModules(const ZT_ScriptPath& path, ZT_ModuleList& modules);
    ZTM_ObjectProperty* resolveGlobal(const ZT_ScriptPath& path);
    ZTM_ObjectProperty* resolveParameter(const ZT_ScriptPath& path, const ZT_ModuleList& modules);
    ZTM_ObjectProperty* keep(ZTM_ObjectProperty* accessor);

    ZT_ParaMan& m_manager;
};
