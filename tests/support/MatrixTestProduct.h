// A small product with a modulation matrix, for the editor's modulation
// tests and benchmarks (the product's own engine has no matrix modules):
// the test product (TestProduct.h) with
//
//   "Mod: Modulators"  Src: the widest modulation-source selector, 0..6,
//                      value names none, LFO 1, LFO 2, Env 1, Env 2, Velocity
//   "Osc1: Oscillator" Pitch, Shape (modulatable, -100..100); PSrc: a
//                      source selector 0..6 with its depth PDep (-1..1)
//   "Flt1: Filter"     Cutoff (modulatable, 0..100, 50); FSrc 0..6 with FDep
//   "MM1".."MM4"       the matrix modules ("MM<n>: Matrix <n>"): Source and
//                      Via (0..6), and per slot k of 2: Dest<k> (a
//                      parameter index, -1..4096, 0 empty), Depth<k>
//                      (-100..100), Qntze<k>, Curve<k>, Rect<k>, SH<k>,
//                      Slew<k>
//
// Every value is 4 bytes in the module's state block (int32 for integer
// parameters, float otherwise); the engine's own patch text saves and loads
// them all. No module renders anything.
#pragma once

#include "tests/support/TestProduct.h"

#include <cstdint>
#include <string>

namespace ZT_Test {

class MatrixTestProduct : public TestProduct {
public:
    static constexpr int32_t kMatrices = 4;
    static constexpr int32_t kSlots = 2;
    static constexpr const char* kSourceNames[] = {"none",  "LFO 1", "LFO 2",
                                                   "Env 1", "Env 2", "Velocity"};

    explicit MatrixTestProduct(int32_t pluginID = 0x4D747850);
    void createModules() override;

    // The internal index of "<module short name>:<parameter short name>",
    // -1 when there is none.
    int32_t index(const std::string& moduleAndParameter);
    float value(const std::string& moduleAndParameter);
    void set(const std::string& moduleAndParameter, float value);
};

}  // namespace ZT_Test
