// The name tables of the script language: declared variables, user
// functions (ZT_Symbol), the fixed table of built-in functions and the
// keyword manager that finds functions and resolves object paths.
//
// The compiler resolves every name through these tables at compile time;
// the byte-code machine only ever sees slots, registers and routine
// pointers. One keyword manager serves one script machine (one patch-text
// read): it owns the function symbols and the object accessors that the
// read's blocks create and releases them all when the read ends, so that
// nothing of a script outlives its read. Each read has its own manager
// because reads nest (a parameter change may start the read of another
// text): a manager shared by the engine would let the inner read's release
// delete functions and accessors that the outer read's code still points
// at.
//
// Thread contract: the thread that reads the patch text; one manager per
// read, never shared.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ZT_AudioObjectMethod;
class ZT_PScript;
class ZTM_ObjectAccessor;
class ZTM_ObjectProperty;
struct ZT_ScriptPath;
union ZT_ScriptWord;

// An instruction routine: performs the instruction at the machine's
// instruction pointer and answers true when the chain goes on (the pointer
// then names the next instruction) or false when the chain ends there.
using ZT_ScriptRoutine = bool (*)(ZT_PScript& machine);

enum ZT_ScriptType : int32_t {
    kScriptFloat = 0,
    kScriptInt = 1,
    kScriptFloatArray = 2,
    kScriptIntArray = 3,
    kScriptString = 18,  // reserved: declaring one fails
};

// One declared name.
struct ZT_ScriptVariable {
    char name[32];         // zero-filled
    int32_t slot;          // index in the storage or array table of its type
    int32_t type;          // ZT_ScriptType 0 to 3
    int32_t elementCount;  // 0 for scalars
    int32_t key;           // always 0 in this system
    int32_t scopeDepth;    // at declaration
};

// One user function.
struct ZT_Symbol {
    static constexpr int32_t kMaxParameters = 15;

    int32_t codeStart = 0;  // instruction index of the body
    char name[64] = {};
    int32_t signatureLength = 0;  // 1 + number of parameters
    char signature[16] = {};      // result letter F, I or C, then one letter per parameter
    ZT_ScriptVariable* parameters[kMaxParameters] = {};
    // A definition whose compile failed stays uncallable: its code may end
    // anywhere. (It is callable from its own body on while it compiles.)
    bool failed = false;
};

// One row of the built-in table, and the call record of a user function.
struct ZT_ScriptBuiltin {
    char name[32];
    char signature[16];
    int32_t signatureLength;
    ZT_ScriptRoutine routine;
    ZT_Symbol* symbol;  // user functions only
};

// The routine of user-function calls (instruction row 7).
ZT_ScriptRoutine ZT_userCallRoutine();

// One entry of the machine's scope stack. The machine starts a read with
// one scope of depth 1; a block, a "for" statement or a function body
// pushes on it when it opens and pops when it closes, so that a statement
// body knows it has ended when the depth is back at its value on entry.
// A pop from depth 1 (a "}" the compiler let through) deletes the scope
// and makes the outer one current; the machine makes a new one of depth 0
// when it has none at the next opening.
class ExpScope {
public:
    ExpScope(ZT_PScript* machine, int32_t depth, std::unique_ptr<ExpScope> outer = nullptr)
        : next(std::move(outer)), depth(depth), machine(machine) {}
    virtual ~ExpScope() = default;
    ExpScope(const ExpScope&) = delete;
    ExpScope& operator=(const ExpScope&) = delete;

    virtual uint8_t getFlag() const { return flag; }
    // Depth + 1; true.
    virtual bool push() {
        ++depth;
        return true;
    }
    // Depth - 1; true when the depth was above 1.
    virtual bool pop() { return depth-- > 1; }
    virtual bool hasEntries() const { return count != 0; }

    std::unique_ptr<ExpScope> next;  // the outer scope
    int32_t depth;
    ZT_PScript* machine;  // not owned
    int32_t count = 0;
    uint8_t flag = 1;
};

class KeyWordMan {
public:
    KeyWordMan();
    virtual ~KeyWordMan();
    KeyWordMan(const KeyWordMan&) = delete;
    KeyWordMan& operator=(const KeyWordMan&) = delete;

    // A built-in row (built-ins are searched first) or the call record of
    // the newest user function of that name, or none.
    virtual const ZT_ScriptBuiltin* findFunction(const char* name);
    // Object paths (the base resolves none). The manager keeps what it
    // answers until releaseAll.
    virtual ZTM_ObjectProperty* resolveObject(const ZT_ScriptPath& path);
    virtual ZT_AudioObjectMethod* resolveMethod(const ZT_ScriptPath& path);
    // Takes ownership.
    virtual void addAccessor(std::unique_ptr<ZTM_ObjectAccessor> accessor);
    virtual void addFunction(std::unique_ptr<ZT_Symbol> symbol);
    // Deletes every symbol (including "main") and accessor.
    virtual void releaseAll();
    // Path operations on a path text, without an accessor (ParamKeyWords
    // acts on its engine; the bare manager, which the language's own tests
    // use without an engine, reaches nothing: position 0, every read and
    // write false, every call 0).
    virtual int32_t getReadPosition() const { return 0; }
    virtual void setReadPosition(int32_t position) {}
    virtual bool readProperty(const char* path, float& value) { return false; }
    virtual bool writeProperty(const char* path, float value) { return false; }
    // Three argument words; 1 when a module performed the method, else 0.
    virtual int32_t callMethod(const char* path, const ZT_ScriptWord* arguments) { return 0; }
    virtual void setSpareValue(int32_t value) { m_spare = value; }
    virtual int32_t getSpareValue() const { return m_spare; }

    int32_t functionCount() const { return int32_t(m_functions.size()); }
    int32_t accessorCount() const { return int32_t(m_accessors.size()); }

    // The built-in table, 17 rows and an end row named "!".
    static const ZT_ScriptBuiltin* builtins();

private:
    std::vector<std::unique_ptr<ZTM_ObjectAccessor>> m_accessors;
    std::vector<std::unique_ptr<ZT_Symbol>> m_functions;  // newest last
    int32_t m_spare = 0;
    ZT_ScriptBuiltin m_callRecord{};
};
