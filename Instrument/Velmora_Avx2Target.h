// The target of the AVX2 voice path: AVX2 and FMA instructions, and
// products and sums fused only where the source says so (fmadd and its
// kin). The compiler would otherwise fuse others at -O2 and up but not at
// -O1, and the tests, built at -O1, would not hear what the release plays.
//
// GCC takes the target for a stretch of code from its pragmas, which these
// two macros wrap. clang has no such pragmas (it warns that they are
// unknown and ignores them): it gets the same target as options of the
// files that need it (-mavx2 -mfma -ffp-contract=off, Instrument/ and
// tests/CMakeLists.txt), and the macros are empty there.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define VELMORA_AVX2_TARGET_BEGIN                                   \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")") \
        _Pragma("GCC optimize(\"fp-contract=off\")")
#define VELMORA_AVX2_TARGET_END _Pragma("GCC pop_options")
#else
#define VELMORA_AVX2_TARGET_BEGIN
#define VELMORA_AVX2_TARGET_END
#endif
