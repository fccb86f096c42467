// The base classes a plug-in builds on, exercised in-process through the
// same tables a host calls: parameters and their text, the edit
// controller's defaults, units and program lists, the component's buses,
// and the factory.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/VST3/Host/ZT_Vst3HostApplication.h"
#include "Platform/VST3/ZT_Vst3AudioEffect.h"
#include "Platform/VST3/ZT_Vst3EditController.h"
#include "Platform/VST3/ZT_Vst3Factory.h"
#include "Platform/VST3/ZT_Vst3String.h"

// Inside a namespace of its own, so that the using-directive stays in this
// file when several test files are compiled as one unit.
namespace ZT_Vst3BaseClassesTest {

using namespace ZT_Vst3;

namespace {

std::string valueString(const Parameter& p, ParamValue v) {
    TChar s[128];
    p.toString(v, s);
    return toUtf8(s, 128);
}

class TestController : public EditController {
public:
    TestController() {
        parameters().add(
            std::make_unique<RangeParameter>("Cutoff", 7, "Hz", 20.0, 20000.0, 1000.0));
        addUnit(kRootUnitId, "Root", kNoParentUnitId, 3);
        addUnit(1, "Filter");
        ProgramList& list = addProgramList(3, "Factory");
        list.addProgram("Init");
        list.addProgram("Bass");
    }
};

class TestEffect : public AudioEffect {
public:
    TestEffect() {
        addAudioInput("In", Speakers::kStereo);
        addAudioInput("Side", Speakers::kMono, kAux, 0);
        addAudioOutput("Out", Speakers::kStereo);
        addEventInput("MIDI", 16);
    }
    tresult process(ProcessData&) override { return kResultOk; }
};

}  // namespace

TEST(Vst3Parameter, ConversionsAndText) {
    RangeParameter stepped("Mode", 1, "", 0.0, 4.0, 2.0, 4);
    EXPECT_DOUBLE_EQ(stepped.info().defaultNormalizedValue, 0.5);
    EXPECT_DOUBLE_EQ(stepped.toPlain(0.5), 2.0);
    EXPECT_DOUBLE_EQ(stepped.toPlain(1.0), 4.0);
    EXPECT_DOUBLE_EQ(stepped.toPlain(0.19), 0.0);
    EXPECT_DOUBLE_EQ(stepped.toNormalized(3.0), 0.75);
    EXPECT_EQ(valueString(stepped, 0.75), "3");

    RangeParameter cont("Freq", 2, "Hz", 20.0, 220.0, 20.0);
    cont.setPrecision(1);
    EXPECT_DOUBLE_EQ(cont.toPlain(0.5), 120.0);
    EXPECT_DOUBLE_EQ(cont.toNormalized(500.0), 1.0);  // clamped
    EXPECT_DOUBLE_EQ(cont.toNormalized(-5.0), 0.0);
    EXPECT_EQ(valueString(cont, 0.25), "70.0");
    ParamValue v = -1;
    EXPECT_TRUE(cont.fromString(u"170 Hz", v));
    EXPECT_DOUBLE_EQ(v, 0.75);
    v = -1;
    EXPECT_FALSE(cont.fromString(u"high", v));
    EXPECT_EQ(v, -1);  // left alone

    RangeParameter flat("Fixed", 3, "", 5.0, 5.0, 5.0);
    EXPECT_DOUBLE_EQ(flat.toNormalized(5.0), 0.0);

    StringListParameter wave("Wave", 4, {"Sine", "Saw", "Square"}, 1);
    EXPECT_EQ(wave.info().stepCount, 2);
    EXPECT_EQ(wave.info().flags, kCanAutomate | kIsList);
    EXPECT_EQ(valueString(wave, 0.5), "Saw");
    EXPECT_EQ(valueString(wave, 1.0), "Square");
    EXPECT_TRUE(wave.fromString(u"Square", v));
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_TRUE(wave.fromString(u"0", v));
    EXPECT_DOUBLE_EQ(v, 0.0);
    EXPECT_FALSE(wave.fromString(u"3", v));
    EXPECT_FALSE(wave.fromString(u"Triangle", v));

    Parameter unit("Mix", 5);
    EXPECT_FALSE(unit.setNormalized(0.0));
    EXPECT_TRUE(unit.setNormalized(7.0));
    EXPECT_EQ(unit.normalized(), 1.0);
    EXPECT_TRUE(unit.setNormalized(std::nan("")));
    EXPECT_EQ(unit.normalized(), 0.0);

    ParameterContainer c;
    EXPECT_NE(c.add(std::make_unique<Parameter>("A", 9)), nullptr);
    EXPECT_EQ(c.add(std::make_unique<Parameter>("B", 9)), nullptr);  // id taken
    EXPECT_EQ(c.count(), 1);
}

TEST(Vst3EditController, AnswersThroughItsFaces) {
    Ptr<TestController> owner = Ptr<TestController>::adopt(new TestController);
    auto ctrl = Ptr<IEditController>::query(owner->unknown());
    auto units = Ptr<IUnitInfo>::query(owner->unknown());
    ASSERT_TRUE(ctrl && units);
    EXPECT_FALSE(Ptr<IMidiMapping>::query(owner->unknown()));  // not offered
    EXPECT_FALSE(Ptr<IComponent>::query(owner->unknown()));

    ParameterInfo info;
    ASSERT_EQ(ctrl->getParameterInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, 7u);
    EXPECT_EQ(toUtf8(info.units, 128), "Hz");
    EXPECT_EQ(ctrl->getParameterInfo(-1, info), kInvalidArgument);
    EXPECT_EQ(ctrl->getParameterInfo(1, info), kInvalidArgument);

    TChar s[128];
    EXPECT_EQ(ctrl->getParamStringByValue(7, 0.0, s), kResultOk);
    EXPECT_EQ(toUtf8(s, 128), "20.0000");
    EXPECT_EQ(ctrl->getParamStringByValue(8, 0.0, s), kInvalidArgument);
    ParamValue v = 0;
    TChar junk[] = u"?";
    EXPECT_EQ(ctrl->getParamValueByString(7, junk, v), kResultFalse);
    EXPECT_EQ(ctrl->setParamNormalized(8, 0.5), kInvalidArgument);
    EXPECT_EQ(ctrl->setParamNormalized(7, 0.5), kResultOk);
    EXPECT_DOUBLE_EQ(ctrl->getParamNormalized(7), 0.5);
    EXPECT_DOUBLE_EQ(ctrl->normalizedParamToPlain(7, 1.0), 20000.0);
    EXPECT_EQ(ctrl->setComponentState(nullptr), kNotImplemented);
    EXPECT_EQ(ctrl->createView("editor"), nullptr);
    // A null out-argument through the table is refused.
    const auto& table = *reinterpret_cast<const IEditController::Vtbl*>(ctrl->vtbl);
    EXPECT_EQ(table.getParameterInfo(ctrl.get(), 0, nullptr), kInvalidArgument);

    EXPECT_EQ(units->getUnitCount(), 2);
    UnitInfo u;
    ASSERT_EQ(units->getUnitInfo(1, u), kResultOk);
    EXPECT_EQ(toUtf8(u.name, 128), "Filter");
    EXPECT_EQ(u.parentUnitId, kRootUnitId);
    EXPECT_EQ(units->getUnitInfo(2, u), kInvalidArgument);
    ProgramListInfo pl;
    ASSERT_EQ(units->getProgramListInfo(0, pl), kResultOk);
    EXPECT_EQ(pl.programCount, 2);
    EXPECT_EQ(units->getProgramName(3, 1, s), kResultOk);
    EXPECT_EQ(toUtf8(s, 128), "Bass");
    EXPECT_EQ(units->getProgramName(3, 2, s), kInvalidArgument);
    EXPECT_EQ(units->getProgramName(4, 0, s), kInvalidArgument);
    EXPECT_EQ(units->selectUnit(1), kResultOk);
    EXPECT_EQ(units->getSelectedUnit(), 1);
    EXPECT_EQ(units->selectUnit(9), kInvalidArgument);
    EXPECT_EQ(units->getSelectedUnit(), 1);
}

TEST(Vst3EditController, HoldsTheComponentHandlerWithAReference) {
    Ptr<TestController> owner = Ptr<TestController>::adopt(new TestController);
    auto ctrl = Ptr<IEditController>::query(owner->unknown());
    EXPECT_EQ(owner->beginEdit(7), kResultFalse);  // no handler yet
    Ptr<HostComponentHandler> h = Ptr<HostComponentHandler>::adopt(new HostComponentHandler);
    EXPECT_EQ(ctrl->setComponentHandler(h->face()), kResultOk);
    EXPECT_EQ(h->refCount(), 2u);
    EXPECT_EQ(ctrl->setComponentHandler(h->face()), kResultOk);  // same again: no change
    EXPECT_EQ(h->refCount(), 2u);
    owner->beginEdit(7);
    owner->performEdit(7, 0.25);
    owner->endEdit(7);
    owner->restartComponent(kParamValuesChanged);
    const auto edits = h->takeEdits();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[1].kind, HostComponentHandler::EditKind::Perform);
    EXPECT_EQ(edits[1].value, 0.25);
    EXPECT_EQ(h->takeRestartFlags(), kParamValuesChanged);
    EXPECT_EQ(ctrl->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(h->refCount(), 1u);
}

TEST(Vst3AudioEffect, BusesArrangementsAndSetUp) {
    Ptr<TestEffect> owner = Ptr<TestEffect>::adopt(new TestEffect);
    auto comp = Ptr<IComponent>::query(owner->unknown());
    auto proc = Ptr<IAudioProcessor>::query(owner->unknown());
    ASSERT_TRUE(comp && proc);
    EXPECT_TRUE(Ptr<IPluginBase>::query(owner->unknown()));
    EXPECT_TRUE(Ptr<IConnectionPoint>::query(owner->unknown()));
    EXPECT_FALSE(Ptr<IEditController>::query(owner->unknown()));

    EXPECT_EQ(comp->getBusCount(kAudio, kInput), 2);
    EXPECT_EQ(comp->getBusCount(kEvent, kOutput), 0);
    BusInfo b;
    ASSERT_EQ(comp->getBusInfo(kAudio, kInput, 1, b), kResultOk);
    EXPECT_EQ(toUtf8(b.name, 128), "Side");
    EXPECT_EQ(b.busType, kAux);
    EXPECT_EQ(b.channelCount, 1);
    EXPECT_EQ(b.flags, 0u);
    ASSERT_EQ(comp->getBusInfo(kEvent, kInput, 0, b), kResultOk);
    EXPECT_EQ(b.channelCount, 16);
    EXPECT_EQ(comp->getBusInfo(kEvent, kInput, 1, b), kInvalidArgument);
    EXPECT_EQ(comp->getBusInfo(kAudio, 2, 0, b), kInvalidArgument);
    const auto& table = *reinterpret_cast<const IComponent::Vtbl*>(comp->vtbl);
    EXPECT_EQ(table.getBusInfo(comp.get(), kAudio, kInput, 0, nullptr), kInvalidArgument);
    char8 cid[16];
    EXPECT_EQ(comp->getControllerClassId(cid), kResultFalse);
    RoutingInfo in{}, out{};
    EXPECT_EQ(comp->getRoutingInfo(in, out), kNotImplemented);
    EXPECT_EQ(comp->setIoMode(kAdvanced), kNotImplemented);

    SpeakerArrangement ins[2] = {Speakers::kStereo, Speakers::kStereo};
    SpeakerArrangement outs[1] = {Speakers::kMono};
    EXPECT_EQ(proc->setBusArrangements(ins, 2, outs, 1), kResultOk);
    ASSERT_EQ(comp->getBusInfo(kAudio, kInput, 1, b), kResultOk);
    EXPECT_EQ(b.channelCount, 2);
    EXPECT_EQ(proc->setBusArrangements(ins, 1, outs, 1), kResultFalse);
    EXPECT_EQ(proc->setBusArrangements(nullptr, 2, outs, 1), kInvalidArgument);
    EXPECT_EQ(proc->setBusArrangements(ins, -1, outs, 1), kInvalidArgument);

    ProcessSetup setup{kOffline, kSample64, 256, 96000.0};
    EXPECT_EQ(proc->setupProcessing(setup), kResultFalse);
    EXPECT_EQ(owner->processSetup().sampleRate, 44100.0);  // untouched
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ(proc->setupProcessing(setup), kResultOk);
    EXPECT_EQ(owner->processSetup().processMode, kOffline);
    EXPECT_EQ(proc->setProcessing(1), kNotImplemented);

    // initialize keeps the context once; terminate removes the buses.
    Ptr<HostApplication> host = Ptr<HostApplication>::adopt(new HostApplication);
    EXPECT_EQ(comp->initialize(host->face()), kResultOk);
    EXPECT_EQ(comp->initialize(host->face()), kResultFalse);
    EXPECT_EQ(host->refCount(), 2u);
    EXPECT_EQ(comp->terminate(), kResultOk);
    EXPECT_EQ(host->refCount(), 1u);
    EXPECT_EQ(comp->getBusCount(kAudio, kInput), 0);
}

TEST(Vst3Factory, DescribesAndCreatesItsClasses) {
    Ptr<PluginFactory> f = Ptr<PluginFactory>::adopt(
        new PluginFactory(FactoryInfo{"Vendor", "https://x.invalid", "mailto:a@x.invalid"}));
    ClassInfo c;
    c.cid = Uid::make(1, 2, 3, 4);
    c.name = "Pl\xC3\xBCgin";  // not ASCII: the UTF-16 record carries it whole
    c.subCategories = "Instrument";
    c.version = "1.0.2";
    c.create = [](void*) -> Object* { return new TestEffect; };
    f->registerClass(c);
    IPluginFactory3* face = f->face();
    EXPECT_TRUE(Ptr<IPluginFactory>::query(face));
    EXPECT_TRUE(Ptr<IPluginFactory2>::query(face));

    PFactoryInfo fi;
    ASSERT_EQ(face->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Vendor");
    EXPECT_EQ(fi.flags, kUnicode);
    EXPECT_EQ(face->countClasses(), 1);
    PClassInfoW w;
    ASSERT_EQ(face->getClassInfoUnicode(0, &w), kResultOk);
    EXPECT_EQ(toUtf8(w.name, 64), "Pl\xC3\xBCgin");
    EXPECT_STREQ(w.category, "Audio Module Class");
    EXPECT_EQ(toUtf8(w.sdkVersion, 64), "VST 3.7.0");
    PClassInfo2 i2;
    EXPECT_EQ(face->getClassInfo2(1, &i2), kInvalidArgument);
    EXPECT_EQ(face->getClassInfo(0, nullptr), kInvalidArgument);

    void* obj = reinterpret_cast<void*>(1);
    ASSERT_EQ(face->createInstance(c.cid.data(), IAudioProcessor::iid.data(), &obj), kResultOk);
    auto proc = Ptr<IAudioProcessor>::adopt(static_cast<IAudioProcessor*>(obj));
    EXPECT_EQ(proc->canProcessSampleSize(kSample32), kResultTrue);
    // An interface the class lacks: no object, and the instance is gone
    // (the leak checker would see it otherwise).
    EXPECT_EQ(face->createInstance(c.cid.data(), IPlugView::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    const Uid other = Uid::make(9, 9, 9, 9);
    EXPECT_EQ(face->createInstance(other.data(), IComponent::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(face->createInstance(nullptr, IComponent::iid.data(), &obj), kInvalidArgument);

    Ptr<HostApplication> host = Ptr<HostApplication>::adopt(new HostApplication);
    EXPECT_EQ(face->setHostContext(host->face()), kResultOk);
    EXPECT_EQ(host->refCount(), 2u);
}

}  // namespace ZT_Vst3BaseClassesTest
