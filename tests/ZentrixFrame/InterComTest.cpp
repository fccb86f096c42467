// The inter-object message queue: the engine-to-editor ring, and delivery of
// editor messages to type names, module short names and "Preferences".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZentrixFrame/ZT_Messages.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

using ZT_Test::FakeModule;
using ZT_Test::TestEngine;

namespace {

// A circuit that records the text messages it gets.
class RecordingCircuit : public ZT_CircuitObject {
public:
    RecordingCircuit(ZT_AudioMan* am, const char* name) : ZT_CircuitObject(am, name, 2) {}
    // Copies both strings, because the message object's current subject and body are null again
    // once a delivery has ended.
    void receiveInterCom(const char* subject, const char* body) override {
        texts.emplace_back(subject, body);
    }
    std::vector<std::pair<std::string, std::string>> texts;
};

std::string take(ZT_InterComObject* ic) {
    std::lock_guard<std::mutex> lock(ZT_InterComObject::queueMutex());
    const char* text = static_cast<const char*>(ic->getParameterData(1));
    return text ? text : "<none>";
}

// Hands a message to parameter 0, which delivers it before returning. The size counts the
// terminating zero, hence the + 1.
void deliver(ZT_InterComObject* ic, const std::string& text) {
    ic->setParameterComplex(0, text.c_str(), int32_t(text.size() + 1));
}

// The ring holds 63 messages. Posting a 64th keeps the count at 63 by giving up the oldest one and
// logs a warning.
TEST(InterComQueue, MessagesWaitInOrderAndAFullRingDropsTheOldest) {
    TestEngine e;
    e.engage();
    ZT_InterComObject* ic = e.interCom;
    EXPECT_EQ(take(ic), "<none>");     // an empty ring answers none ...
    EXPECT_EQ(ic->getReadIndex(), 0);  // ... and keeps its indices
    EXPECT_EQ(ic->getWriteIndex(), 0);

    // Filling the ring to exactly 63 must not warn yet; the output is captured separately for the
    // post that overflows it.
    testing::internal::CaptureStderr();
    for (int i = 1; i <= 63; ++i) {
        e.audioMan.messageToInterCom("ViewMan", "N", std::to_string(i).c_str());
    }
    EXPECT_EQ(ic->getQueuedCount(), 63.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Too many"), std::string::npos);
    // Parameter 2 exposes the queue count as a float that can be read through its address.
    EXPECT_EQ(*static_cast<float*>(ic->getParameterAddress(2)), 63.0f);  // "MSGqd"

    testing::internal::CaptureStderr();
    ic->postMessage("ViewMan", "N", "64");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Too many messages queued"),
              std::string::npos);
    EXPECT_EQ(ic->getQueuedCount(), 63.0f);

    EXPECT_EQ(take(ic), "\\@ViewMan\\#N\\+2");  // message 1 was dropped
    // Messages 3 to 63 follow in posting order. ASSERT stops at the first mismatch, as every later
    // one would be off too.
    for (int i = 3; i <= 63; ++i) ASSERT_EQ(take(ic), "\\@ViewMan\\#N\\+" + std::to_string(i));
    EXPECT_EQ(take(ic), "\\@ViewMan\\#N\\+64");  // the newest last
    EXPECT_EQ(take(ic), "<none>");
    EXPECT_EQ(ic->getQueuedCount(), 0.0f);
}

// The markers, addressee and subject count towards the limit: "\@ViewMan\#Long\+" is 2 + 7 + 2 + 4
// + 2 = 17 characters, and with the 600 of the body that makes 617, of which 511 are kept.
TEST(InterComQueue, ATextLongerThanItsSlotIsCutAndLogged) {
    TestEngine e;
    e.engage();
    const std::string body(600, 'b');
    testing::internal::CaptureStderr();
    e.interCom->postMessage("ViewMan", "Long", body.c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cut from 617 to 511 characters"), std::string::npos);
    const std::string text = take(e.interCom);
    EXPECT_EQ(text.size(), 511u);
    // 21 characters cover the 17 of the prefix and the first four of the body, so the cut took the
    // end of the text.
    EXPECT_EQ(text.substr(0, 21), "\\@ViewMan\\#Long\\+bbbb");
    // The next message in the next slot is whole.
    e.interCom->postMessage("ViewMan", "Short", "ok");
    EXPECT_EQ(take(e.interCom), "\\@ViewMan\\#Short\\+ok");
}

// Four threads post 500 messages each while this thread takes. How many get dropped depends on
// timing, so only bounds on the number taken can be checked.
TEST(InterComQueue, PostingFromSeveralThreadsKeepsTheRingConsistent) {
    TestEngine e;
    e.engage();
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&e, t] {
            for (int i = 0; i < 500; ++i) {
                e.interCom->postMessage("ViewMan", "T", std::to_string(t * 1000 + i).c_str());
            }
        });
    }
    int taken = 0;
    // Overflow warnings are expected here and are captured only to keep them out of the test
    // output.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2000; ++i) {
        if (take(e.interCom) != "<none>") ++taken;
    }
    // The posters must have finished before the last drain; otherwise a message could arrive after
    // the ring was seen empty.
    for (std::thread& t : posters) t.join();
    testing::internal::GetCapturedStderr();
    while (take(e.interCom) != "<none>") ++taken;
    EXPECT_EQ(e.interCom->getQueuedCount(), 0.0f);
    // A drop happens only when the ring is full and leaves 63 messages to be taken, so 63 is the
    // least possible; without drops all 4 * 500 = 2000 arrive. More than that would mean a message
    // was taken twice.
    EXPECT_GE(taken, 63);
    EXPECT_LE(taken, 2000);
}

TEST(InterComQueue, ParameterRecords) {
    TestEngine e;
    e.engage();
    struct Case {
        const char *shortName, *longName;
        int32_t type;
        float maximum, defaultValue;
        uint32_t flags;
    };
    // The rows stand in parameter order, since the loop uses its index for both the row and
    // getParameterInfo.
    const Case cases[] = {
        {"iMSG", "intercom MSG", k_complexText, 511, 1, 0x8001180},
        {"iMSGt", "MSG transmit", k_complexText, 511, 1, 0x8000180},
        {"MSGqd", "messages queued", k_meter, 64, 0, 0},
    };
    for (int i = 0; i < 3; ++i) {
        ZT_parameter* p = e.interCom->getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->shortName), cases[i].shortName);
        EXPECT_EQ(std::string(p->longName), cases[i].longName);
        EXPECT_EQ(p->type, cases[i].type);
        EXPECT_EQ(p->minValue, 0.0f);
        EXPECT_EQ(p->maxValue, cases[i].maximum);
        EXPECT_EQ(p->defaultValue, cases[i].defaultValue);
        EXPECT_EQ(p->flags, cases[i].flags);
    }
    EXPECT_EQ(e.interCom->getParamCount(), 3);
    EXPECT_EQ(e.interCom->getTypeMask(), 0x10Au);
    // Parameter 0 is text passed by setParameterComplex and has no float to point at, unlike the
    // count in parameter 2.
    EXPECT_EQ(e.interCom->getParameterAddress(0), nullptr);
    EXPECT_EQ(e.interCom->getDataSize(), 0);
    EXPECT_EQ(e.interCom->getStateSize(), 0);
}

// An engaged engine with two plain modules and a circuit nested in another circuit. The tree is
// complete before engage runs. In names such as "VCF1: Filter" the part before the colon is the
// short name and the part after it the long one; messages can use either.
struct DeliveryEngine : TestEngine {
    DeliveryEngine() {
        vcf = add(new FakeModule(&audioMan, "VCF1: Filter"));
        circuit = add(new RecordingCircuit(&audioMan, "VCC: VoiceCircuit"));
        inner = new RecordingCircuit(&audioMan, "Sub: Inner");
        circuit->add(inner);
        lfo = add(new FakeModule(&audioMan, "LFO1: LFO1"));
        engage();
    }
    FakeModule *vcf, *lfo;
    RecordingCircuit *circuit, *inner;
};

// One message names a module and a type, separated by a comma. VCF1 reaches a single module, while
// AudioCircuit reaches both recording circuits, including the one nested inside the other.
TEST(InterComDelivery, TypeNamesBroadcastAndShortNamesAddressOneModule) {
    DeliveryEngine e;
    deliver(e.interCom, "\\@VCF1,AudioCircuit\\#lock Parameter\\+12");
    const std::pair<std::string, std::string> expected{"lock Parameter", "12"};
    EXPECT_EQ(e.vcf->texts, (std::vector<std::pair<std::string, std::string>>{expected}));
    for (RecordingCircuit* c : {e.circuit, e.inner}) {
        ASSERT_EQ(c->texts.size(), 1u) << c->getName();
        EXPECT_EQ(c->texts[0], expected);
    }
    // The main loop is a circuit too; the other modules heard nothing.
    EXPECT_TRUE(e.lfo->texts.empty());
    // Record 12 is the one the body names, so its lock flag would show that the message had
    // reached the core as well.
    EXPECT_FALSE(e.core->getRecord(12)->flags & ZT_ParamFlag_Locked);  // PCore was not addressed
    EXPECT_EQ(e.interCom->getCurrentSubject(), nullptr);               // none outside a delivery
    EXPECT_EQ(e.interCom->getCurrentBody(), nullptr);

    // Type names reach the audio manager too; a long name finds its module.
    deliver(e.interCom, "\\@AudioMan,Filter\\#PRESET_CHANGED_VIA_GUI\\+");
    EXPECT_EQ(e.audioMan.interComSubjects, std::vector<std::string>{"PRESET_CHANGED_VIA_GUI"});
    // One text from the first message and one from this, found through "Filter".
    EXPECT_EQ(e.vcf->texts.size(), 2u);
}

// The unknown name comes first in the list on purpose: it is logged, and the two addressees after
// it still get the message. "Preferences" is no module; its messages go to the audio manager.
TEST(InterComDelivery, PreferencesAndUnknownAddressees) {
    DeliveryEngine e;
    testing::internal::CaptureStderr();
    deliver(e.interCom, "\\@Nobody,Preferences,LFO1\\#SINGLE_MIDI_ASSIGN_DELETED\\+3");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ZT_InterComObject::setParameterComplex addressee not found for name: "
                       "\"Nobody\""),
              std::string::npos);
    ASSERT_EQ(e.audioMan.preferenceMessages.size(), 1u);
    EXPECT_EQ(e.audioMan.preferenceMessages[0].subject, "SINGLE_MIDI_ASSIGN_DELETED");
    EXPECT_EQ(e.audioMan.preferenceMessages[0].body, "3");
    EXPECT_EQ(e.lfo->texts.size(), 1u);  // the others are still served
}

// The text is split at the markers \@, \# and \+, and these cases cover what may stand between
// them.
TEST(InterComDelivery, ParsingEdgeCases) {
    DeliveryEngine e;
    struct Case {
        std::string text;
        std::string subject, body;
    };
    const Case cases[] = {
        // A backslash before any other character is an ordinary character.
        {"\\@VCF1\\#a\\b\\+c\\d", "a\\b", "c\\d"},
        // An empty body.
        {"\\@VCF1\\#subject\\+", "subject", ""},
        // A subject over 31 characters keeps its first 31.
        {"\\@VCF1\\#" + std::string(40, 's') + "\\+x", std::string(31, 's'), "x"},
        // The body may hold the addressee and subject markers' characters.
        {"\\@VCF1\\#s\\+a,b@#+", "s", "a,b@#+"},
    };
    for (const Case& c : cases) {
        e.vcf->texts.clear();
        deliver(e.interCom, c.text);
        ASSERT_EQ(e.vcf->texts.size(), 1u) << c.text;
        EXPECT_EQ(e.vcf->texts[0].first, c.subject) << c.text;
        EXPECT_EQ(e.vcf->texts[0].second, c.body) << c.text;
    }

    // Only one slot's length is read: a body beyond it is cut.
    e.vcf->texts.clear();
    deliver(e.interCom, "\\@VCF1\\#s\\+" + std::string(2000, 'x'));
    ASSERT_EQ(e.vcf->texts.size(), 1u);
    // The text before the body takes 2 + 4 + 2 + 1 + 2 = 11 characters of the slot, and the body
    // gets the rest.
    EXPECT_EQ(e.vcf->texts[0].second.size(), size_t(ZT_InterComObject::kSlotSize - 11));

    // Overlong and surplus addressees are cut and ignored, never overrun.
    e.vcf->texts.clear();
    // Nine names of 40 characters come before VCF1. Each is cut to 31 characters, as the log
    // shows, and names after the eighth are dropped with a warning.
    std::string many = "\\@";
    for (int i = 0; i < 9; ++i) many += std::string(40, 'Q') + ",";
    many += "VCF1\\#s\\+b";
    testing::internal::CaptureStderr();
    deliver(e.interCom, many);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("not found for name: \"" + std::string(31, 'Q') + "\""), std::string::npos);
    EXPECT_NE(log.find("more than 8 addressees"), std::string::npos);
    EXPECT_TRUE(e.vcf->texts.empty());  // VCF1 was the tenth

    // Other parameter indices are ignored.
    e.interCom->setParameterComplex(1, "\\@VCF1\\#s\\+b", 12);
    EXPECT_TRUE(e.vcf->texts.empty());
}

// The same message type sent by an ordinary module must not be taken for a delivery, so the filter
// records nothing.
TEST(InterComDelivery, MessageEightFromAnotherSenderIsIgnored) {
    DeliveryEngine e;
    e.lfo->sendMessage(ZT_TYPE_AudioObject, ZT_Message_InterCom, 0, nullptr);
    EXPECT_TRUE(e.vcf->texts.empty());
}

// An audio manager built without the test engine has no message object, and posting through it
// logs an error and returns.
TEST(InterComDelivery, WithoutAMessageObjectPostingIsLogged) {
    ZT_Test::TestAudioMan am;
    testing::internal::CaptureStderr();
    am.messageToInterCom("ViewMan", "x", "y");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "ZT_AudioMan::messageToInterCom can't send InterCom is NULL"),
              std::string::npos);
}

}  // namespace
