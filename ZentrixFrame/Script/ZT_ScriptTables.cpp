#include "ZentrixFrame/Script/ZT_ScriptTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_SharedRandom.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace {

// Built-ins work on float registers a, a + 1, ... and leave the result in
// float register a; they continue the chain.
template <float (*F)(float)>
bool unary(ZT_PScript& m) {
    float* r = &m.floatRegs[m.code[m.ip].regA];
    r[0] = F(r[0]);
    ++m.ip;
    return true;
}

template <float (*F)(float, float)>
bool binary(ZT_PScript& m) {
    float* r = &m.floatRegs[m.code[m.ip].regA];
    r[0] = F(r[0], r[1]);
    ++m.ip;
    return true;
}

float fAbs(float x) {
    return std::fabs(x);
}
float fAtan(float x) {
    return std::atan(x);
}
float fCos(float x) {
    return std::cos(x);
}
float fLn(float x) {
    return std::log(x);
}
float fLog2(float x) {
    return std::log(x) * 1.442695f;
}
float fLog10(float x) {
    return std::log(x) * 0.43429446f;
}
float fPow2(float x) {
    return std::exp2(x);
}
float fSin(float x) {
    return std::sin(x);
}
float fSqrt(float x) {
    return std::sqrt(std::max(0.0f, x));
}
float fTan(float x) {
    return std::tan(x);
}
float fTanh(float x) {
    return std::tanh(x);
}
float fClamp(float x, float limit) {
    return std::min(std::max(x, -limit), limit);
}
float fMax(float a, float b) {
    return std::max(a, b);
}
float fMin(float a, float b) {
    return std::min(a, b);
}
float fPow(float x, float y) {
    return std::pow(x, y);
}
float fRand(float a, float b) {
    return a + (b - a) * ZT_SharedRandom::next();
}

// paramTest(float, int, float, int, int, float): floats from register a,
// ints from register b; answers its first float.
bool paramTest(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = m.code[m.ip];
    const float* f = &m.floatRegs[in.regA];
    const int32_t* i = &m.intRegs[in.regB];
    ZT_STD::printv("paramTest( %.2f, %d, %.2f, %d, %d, %.2f )\n", double(f[0]), i[0], double(f[1]),
                   i[1], i[2], double(f[2]));
    ++m.ip;
    return true;
}

const ZT_ScriptBuiltin kBuiltins[] = {
    {"abs", "FF", 2, unary<fAbs>, nullptr},
    {"atan", "FF", 2, unary<fAtan>, nullptr},
    {"cos", "FF", 2, unary<fCos>, nullptr},
    {"clamp", "FFF", 3, binary<fClamp>, nullptr},
    {"ln", "FF", 2, unary<fLn>, nullptr},
    {"log2", "FF", 2, unary<fLog2>, nullptr},
    {"log10", "FF", 2, unary<fLog10>, nullptr},
    {"max", "FFF", 3, binary<fMax>, nullptr},
    {"min", "FFF", 3, binary<fMin>, nullptr},
    {"pow", "FFF", 3, binary<fPow>, nullptr},
    {"pow2", "FF", 2, unary<fPow2>, nullptr},
    {"sin", "FF", 2, unary<fSin>, nullptr},
    {"sqrt", "FF", 2, unary<fSqrt>, nullptr},
    {"rand", "FFF", 3, binary<fRand>, nullptr},
    {"tan", "FF", 2, unary<fTan>, nullptr},
    {"tanh", "FF", 2, unary<fTanh>, nullptr},
    {"paramTest", "FFIFIIF", 7, paramTest, nullptr},
    {"!", "", 0, nullptr, nullptr},
};

}  // namespace

// ---------------------------------------------------------------- user calls

namespace {

// The user-function call (row 7): value = the callee, register a = the
// first float argument (nf), register b = the first int argument (ni).
// Saves the caller's partial results (float registers below nf, int
// registers below ni) and the parameters' values, so recursion sees its
// own parameters, runs the body and restores both.
bool callUser(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = m.code[m.ip];
    const int32_t at = m.ip;
    ZT_Symbol* s = in.value.symbol;
    const int32_t nf = std::min<int32_t>(in.regA, ZT_PScript::kMaxSavedRegisters);
    const int32_t ni = std::min<int32_t>(in.regB, ZT_PScript::kMaxSavedRegisters);
    if (m.halted || !s) {
        ++m.ip;
        return true;
    }
    if (m.callDepth >= ZT_PScript::kMaxCallDepth) {
        ZT_STD::printv("stopped machine: calls nested deeper than %d in %d\n",
                       ZT_PScript::kMaxCallDepth, at);
        m.halted = true;
        m.runError = ZT_PScript::kErrorCallDepth;
        ++m.ip;
        return true;
    }
    float savedF[ZT_PScript::kMaxSavedRegisters];
    int32_t savedI[ZT_PScript::kMaxSavedRegisters];
    std::memcpy(savedF, m.floatRegs, sizeof(float) * size_t(nf));
    std::memcpy(savedI, m.intRegs, sizeof(int32_t) * size_t(ni));

    union Saved {
        float f;
        int32_t i;
    } savedParameters[ZT_Symbol::kMaxParameters];
    const int32_t parameterCount = std::clamp(s->signatureLength - 1, 0, ZT_Symbol::kMaxParameters);
    int32_t nextF = in.regA;
    int32_t nextI = in.regB;
    for (int32_t k = 0; k < parameterCount; ++k) {
        ZT_ScriptVariable* v = s->parameters[k];
        const char letter = s->signature[k + 1];
        if (!v || (letter != 'F' && letter != 'I')) {
            ZT_STD::printv("ERROR: unknown ObjFunc Attribute '%c' on execution\n", letter);
            continue;
        }
        if (letter == 'F') {
            float& slot = m.floats[v->slot & (ZT_PScript::kMaxFloats - 1)];
            savedParameters[k].f = slot;
            slot = m.floatRegs[nextF++ & 0xFF];
        } else {
            int32_t& slot = m.ints[v->slot & (ZT_PScript::kMaxInts - 1)];
            savedParameters[k].i = slot;
            slot = m.intRegs[nextI++ & 0xFF];
        }
    }

    ++m.callDepth;
    m.runBody(s->codeStart);
    --m.callDepth;

    if (s->signature[0] == 'I') {
        m.intRegs[in.regB] = m.intRegs[0];
    } else if (s->signature[0] == 'F') {
        m.floatRegs[in.regA] = m.floatRegs[0];
    } else {
        ZT_STD::printv("ERROR: unknown ObjFunc Attribute '%c' on execution\n", s->signature[0]);
    }
    std::memcpy(m.floatRegs, savedF, sizeof(float) * size_t(nf));
    std::memcpy(m.intRegs, savedI, sizeof(int32_t) * size_t(ni));
    for (int32_t k = 0; k < parameterCount; ++k) {
        ZT_ScriptVariable* v = s->parameters[k];
        const char letter = s->signature[k + 1];
        if (!v) continue;
        if (letter == 'F') m.floats[v->slot & (ZT_PScript::kMaxFloats - 1)] = savedParameters[k].f;
        if (letter == 'I') m.ints[v->slot & (ZT_PScript::kMaxInts - 1)] = savedParameters[k].i;
    }
    m.ip = at + 1;
    return true;
}

}  // namespace

ZT_ScriptRoutine ZT_userCallRoutine() {
    return callUser;
}

// ---------------------------------------------------------------- KeyWordMan

KeyWordMan::KeyWordMan() {
    // The function list starts with "main" (no signature): calling it fails
    // to compile with the argument-count error.
    auto main = std::make_unique<ZT_Symbol>();
    ZT_STD::copyName(main->name, "main");
    m_functions.push_back(std::move(main));
}

KeyWordMan::~KeyWordMan() = default;

const ZT_ScriptBuiltin* KeyWordMan::builtins() {
    return kBuiltins;
}

const ZT_ScriptBuiltin* KeyWordMan::findFunction(const char* name) {
    ZT_STD::printv("searching function '%s'\n", name);
    for (const ZT_ScriptBuiltin* b = kBuiltins; b->routine; ++b) {
        if (std::strcmp(b->name, name) == 0) return b;
    }
    for (auto it = m_functions.rbegin(); it != m_functions.rend(); ++it) {
        ZT_Symbol& s = **it;
        if (s.failed || std::strncmp(s.name, name, 63) != 0) continue;
        ZT_STD::printv("found Symbol '%s'\n", s.name);
        std::memset(&m_callRecord, 0, sizeof m_callRecord);
        std::memcpy(m_callRecord.name, s.name, sizeof m_callRecord.name - 1);
        std::memcpy(m_callRecord.signature, s.signature, sizeof m_callRecord.signature);
        m_callRecord.signatureLength = s.signatureLength;
        m_callRecord.routine = callUser;
        m_callRecord.symbol = &s;
        return &m_callRecord;
    }
    ZT_STD::printv("Not found... returning NULL\n");
    return nullptr;
}

ZTM_ObjectProperty* KeyWordMan::resolveObject(const ZT_ScriptPath&) {
    return nullptr;
}

ZT_AudioObjectMethod* KeyWordMan::resolveMethod(const ZT_ScriptPath&) {
    return nullptr;
}

void KeyWordMan::addAccessor(std::unique_ptr<ZTM_ObjectAccessor> accessor) {
    m_accessors.push_back(std::move(accessor));
}

void KeyWordMan::addFunction(std::unique_ptr<ZT_Symbol> symbol) {
    m_functions.push_back(std::move(symbol));
}

void KeyWordMan::releaseAll() {
    m_accessors.clear();
    m_functions.clear();
    m_spare = 0;
}
