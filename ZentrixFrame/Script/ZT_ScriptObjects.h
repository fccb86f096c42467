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
// Method paths ("Name.method(...)", "Name[i].method(...)") resolve to an
// accessor that the named module makes (ZT_AudioObject::createScriptMethod);
// a module that makes none leaves the call unresolved.
//
// ParamKeyWords also acts on a path text directly, without an accessor:
// readProperty, writeProperty and callMethod (their messages go to the
// log), and the read position of the patch text being read.
//
// Thread contract: the thread that reads the patch text (main thread).
#pragma once

#include <cstdint>
#include <memory>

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

    // A path text split at its dots: at most 8 segments of at most 31
    // characters (longer ones are cut); a ninth dot is logged and the text
    // behind it overwrites the eighth segment.
    static ZT_ScriptPath split(const char* text);
};

// One argument of a method call: a float, an int or (for array arguments)
// the array's slot number in the machine.
union ZT_ScriptWord {
    float f;
    int32_t i;
    int64_t wide;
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

// A method of a module, made by the module for a method path. A module
// derives from it and performs the call in getFloat or getInt (by the
// result letter); before each call the machine copies the path's index
// values and the arguments into the accessor.
class ZT_AudioObjectMethod : public ZTM_ObjectProperty {
public:
    static constexpr int32_t kMaxArguments = 8;

    // `signature`: the result letter (F float, I int), then one letter per
    // argument (F float, I int, f float array, i int array), at most 8.
    explicit ZT_AudioObjectMethod(const char* signature);

    // Writing to a method path does nothing.
    void setInt(int32_t) override {}
    void setFloat(float) override {}

    // Adds a module the path selects (in the order of their numbers).
    void addModule(ZT_AudioObject* module);
    // The module the path's first index selects: the only one, or among
    // the numbered ones 1-based (0 counts as 1); none beyond them.
    ZT_AudioObject* targetModule() const;

    // The script's arrays that array arguments name by slot number; none
    // (count 0) for a slot that holds no array.
    static float* floatArray(ZT_PScript& machine, int32_t slot, int32_t& count);
    static int32_t* intArray(ZT_PScript& machine, int32_t slot, int32_t& count);

    char resultLetter = 'F';
    char argumentLetters[kMaxArguments + 1] = {};  // zero-terminated
    ZT_ScriptWord arguments[kMaxArguments] = {};
    int32_t moduleCount = 0;
    ZT_AudioObject* modules[8] = {};
};

class ParamKeyWords final : public KeyWordMan {
public:
    explicit ParamKeyWords(ZT_ParaMan& manager);
    ZTM_ObjectProperty* resolveObject(const ZT_ScriptPath& path) override;
    // The method accessor the first selected module makes (see
    // ZT_AudioObject::createScriptMethod), holding every selected module.
    ZT_AudioObjectMethod* resolveMethod(const ZT_ScriptPath& path) override;

    // ---- path operations (ZT_ScriptPaths.cpp) ----
    // The parameter manager's position in the text it reads: the parameter
    // the last line named, from which the next name is looked for.
    int32_t getReadPosition() const override;
    // Limited to the parameter table.
    void setReadPosition(int32_t position) override;
    // "Module.id", "Module.NumParameters", "Module.Param",
    // "Module.Param.id|type|min|max|isModSource", "Module.Parameter<id>..."
    // (the parameter with that id; 0 is refused), complex parameters
    // through the module's getComplexByPath, "Modulator.count" and
    // "Modulator.<source name>". A path that names nothing gives 1.0 and
    // false.
    bool readProperty(const char* path, float& value) override;
    // "Module.Param" (integers truncated toward zero) queued like host
    // automation; longer paths to a complex parameter through the module's
    // setComplexByPath. False when nothing was written.
    bool writeProperty(const char* path, float value) override;
    // "Module.Complex.method...": the module's callScriptMethod decides.
    int32_t callMethod(const char* path, const ZT_ScriptWord* arguments) override;

private:
    bool selectModules(const ZT_ScriptPath& path, ZT_ModuleList& modules);
    ZTM_ObjectProperty* resolveGlobal(const ZT_ScriptPath& path);
    ZTM_ObjectProperty* resolveParameter(const ZT_ScriptPath& path, const ZT_ModuleList& modules);
    ZTM_ObjectProperty* keep(ZTM_ObjectProperty* accessor);
    // The parameter a path's second segment names in `module` ("Parameter"
    // followed by an id, or a name), or none; `refused` for "Parameter0".
    ZT_parameter* pathParameter(int32_t module, const char* segment, bool& refused);

    ZT_ParaMan& m_manager;
};
