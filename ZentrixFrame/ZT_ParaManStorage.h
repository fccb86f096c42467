// Reads and writes of a parameter's storage, the field in its module where
// the module reads the value: an int32 for integer and target parameters, a
// float otherwise. Through memcpy, so that one storage pointer type serves
// both kinds without breaking aliasing rules; the compiler turns each into
// one plain load or store.
//
// Thread contract: any thread; no allocation, no lock.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ZentrixFrame/ZT_parameter.h"

namespace ZT_ParamStorage {

inline float loadFloat(const void* storage) {
    float v;
    std::memcpy(&v, storage, sizeof v);
    return v;
}

inline int32_t loadInt(const void* storage) {
    int32_t v;
    std::memcpy(&v, storage, sizeof v);
    return v;
}

inline void storeFloat(void* storage, float v) {
    std::memcpy(storage, &v, sizeof v);
}

inline void storeInt(void* storage, int32_t v) {
    std::memcpy(storage, &v, sizeof v);
}

// Integer kinds round to floor(v + 0.5).
inline int32_t roundToInt(float v) {
    return int32_t(std::floor(v + 0.5f));
}

inline bool isIntegerType(int32_t type) {
    return type == k_integer || type == k_target;
}

}  // namespace ZT_ParamStorage
