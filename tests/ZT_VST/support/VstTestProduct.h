// The test product (tests/support/TestProduct.h) as the VST 2.4 front end's
// tests play it, and an in-tree host that plays it in this process.
//
// Its modules: "Synth" (published integer, float, percent, enumerated and
// constant parameters, one internal parameter and one with a long name),
// "MIDI" (the 16-byte key bitmap "KeyP" the NKS extension reads) and
// "Probe" (a stereo tone of 0.25 and the engine frame of every note it is
// handed). Besides what every test product records and answers, it answers
// controller pages that a test chooses.
//
// The host is HostedEffect over an in-process module whose entry point
// creates the effect with this engine (ZT_VST_base::createPlugin), so the
// tests drive the effect through the binary interface and still reach the
// engine and the effect objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "ZT_VST/common/ZT_VST_edit.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "tests/support/TestProduct.h"

namespace ZT_Test {

class VstTestProduct : public TestProduct {
public:
    explicit VstTestProduct(int32_t pluginCode);
    ~VstTestProduct() override;

    // The engine the tests' effects make (their ZT_EngineFactory).
    static std::unique_ptr<ZT_AudioMan> make(int32_t pluginCode);
    // The engine made last (the one of the effect created last).
    static VstTestProduct* last();

    void createModules() override;
    void getControllerLayout(int32_t pageKind, int32_t slotsPerPage,
                             std::vector<ZT_ControllerLayoutPage>& pages) override;

    // Internal index of a "Synth" parameter by short name (-1 when none).
    int32_t synthParameter(const char* shortName);
    // The key bitmap of "MIDI" "KeyP".
    uint8_t* keys();
    // Engine frames (units rendered x 16 + offset) of the notes the probe
    // was handed, and their keys.
    const std::vector<std::pair<int64_t, float>>& probeHits() const;
    bool playStateChanged() const { return m_playStateChanged.load(); }

    // The controller pages the engine answers.
    std::vector<ZT_ControllerLayoutPage> layout;

private:
    class Probe;
    Probe* m_probe = nullptr;
};

// Opens a hosted effect at 48 kHz with blocks of 256 frames.
void openAt48k(ZT_VST2::HostedEffect& host);

// An effect with the test product in the in-tree host, opened at 48 kHz.
// Null (and a test failure) when it cannot be made.
std::unique_ptr<ZT_VST2::HostedEffect> hostTestProduct(ZT_VST2::HostSettings settings = {});

// The effect object behind a hosted in-process effect.
ZT_VST_Edit* effectOf(ZT_VST2::HostedEffect& host);

// Tests over one hosted test product.
class VstTestProductTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    // A fresh effect in place of the current one.
    void start(ZT_VST2::HostSettings settings = {});

    std::unique_ptr<ZT_VST2::HostedEffect> host;
    VstTestProduct* engine = nullptr;
    ZT_VST_Edit* effect = nullptr;
};

}  // namespace ZT_Test
