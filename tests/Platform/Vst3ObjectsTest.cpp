// The object model and the host-and-plug-in-side helpers of the VST3 layer:
// faces and reference counts, memory streams, attribute lists and messages,
// parameter-change queues and event lists.
#include <gtest/gtest.h>

#include "Platform/VST3/Host/ZT_Vst3HostApplication.h"
#include "Platform/VST3/ZT_Vst3EventList.h"
#include "Platform/VST3/ZT_Vst3MemoryStream.h"
#include "Platform/VST3/ZT_Vst3ParameterChanges.h"
#include "Platform/VST3/ZT_Vst3String.h"

// Inside a namespace of its own, so that the using-directive stays in this
// file when several test files are compiled as one unit.
namespace ZT_Vst3ObjectsTest {

using namespace ZT_Vst3;

TEST(Vst3Object, FacesAnswerTheirInterfacesAndShareOneIdentity) {
    Ptr<MemoryStream> s = Ptr<MemoryStream>::adopt(new MemoryStream({}, true));
    EXPECT_EQ(s->refCount(), 1u);
    auto stream = Ptr<IBStream>::query(s->face());
    auto attrs = Ptr<IStreamAttributes>::query(s->face());
    ASSERT_TRUE(stream && attrs);
    EXPECT_EQ(s->refCount(), 3u);
    EXPECT_EQ(identityOf(stream.get()), identityOf(attrs.get()));
    EXPECT_EQ(static_cast<void*>(stream.get()), static_cast<void*>(s->face()));

    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->face()->queryInterface(IComponent::iid.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(s->face()->queryInterface(nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(s->face()->queryInterface(IBStream::iid.data(), nullptr), kInvalidArgument);
    stream.reset();
    attrs.reset();
    EXPECT_EQ(s->refCount(), 1u);

    // Without the flag the stream offers no attributes, as many hosts' streams.
    Ptr<MemoryStream> plain = Ptr<MemoryStream>::adopt(new MemoryStream);
    EXPECT_FALSE(Ptr<IStreamAttributes>::query(plain->face()));
}

TEST(Vst3Object, IdentifiersAreStoredWordByWordMostSignificantByteFirst) {
    const uint8 expected[16] = {0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C,
                                0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D};
    EXPECT_EQ(std::memcmp(IAudioProcessor::iid.data(), expected, 16), 0);
    EXPECT_TRUE(IAudioProcessor::iid.matches(expected));
    EXPECT_FALSE(IAudioProcessor::iid.matches(nullptr));
    EXPECT_EQ(static_cast<uint8>(FUnknown::iid.bytes[8]), 0xC0);
    EXPECT_EQ(static_cast<uint8>(FUnknown::iid.bytes[15]), 0x46);
}

// A stream written the way a C++ host built from the public interface
// writes one: an abstract class with virtual functions in the documented
// order. Called through our C-shaped struct, each call must land in the
// right function with the right arguments.
namespace {
class CxxStream {
public:
    virtual tresult queryInterface(const char8*, void** obj) {
        *obj = this;
        return kResultOk;
    }
    virtual uint32 addRef() { return ++refs; }
    virtual uint32 release() { return --refs; }
    virtual tresult read(void* buffer, int32 n, int32* got) {
        std::memset(buffer, 'r', static_cast<std::size_t>(n));
        if (got) *got = n;
        return kResultOk;
    }
    virtual tresult write(void*, int32 n, int32* done) {
        written += n;
        if (done) *done = n;
        return kResultOk;
    }
    virtual tresult seek(int64 pos, int32 mode, int64* result) {
        lastSeek = pos * 10 + mode;
        if (result) *result = pos;
        return kResultFalse;
    }
    virtual tresult tell(int64* pos) {
        *pos = 1234;
        return kResultOk;
    }
    virtual ~CxxStream() = default;
    uint32 refs = 1;
    int32 written = 0;
    int64 lastSeek = 0;
};
}  // namespace

TEST(Vst3Object, OurInterfaceStructsCallAnObjectWithACxxVtable) {
    CxxStream cxx;
    IBStream* s = reinterpret_cast<IBStream*>(&cxx);
    char buf[3];
    int32 got = 0;
    EXPECT_EQ(s->read(buf, 3, &got), kResultOk);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(buf[2], 'r');
    EXPECT_EQ(s->write(buf, 2), kResultOk);
    EXPECT_EQ(cxx.written, 2);
    EXPECT_EQ(s->seek(7, kIBSeekEnd), kResultFalse);
    EXPECT_EQ(cxx.lastSeek, 72);
    int64 pos = 0;
    EXPECT_EQ(s->tell(&pos), kResultOk);
    EXPECT_EQ(pos, 1234);
    EXPECT_EQ(s->addRef(), 2u);
    EXPECT_EQ(s->release(), 1u);
}

TEST(Vst3MemoryStream, ReadsWritesAndSeeksWithinBounds) {
    Ptr<MemoryStream> m = Ptr<MemoryStream>::adopt(new MemoryStream);
    IBStream* s = m->face();
    char data[] = "hello";
    int32 n = 0;
    EXPECT_EQ(s->write(data, 5, &n), kResultOk);
    EXPECT_EQ(n, 5);
    int64 pos = -1;
    EXPECT_EQ(s->seek(-2, kIBSeekCur, &pos), kResultOk);
    EXPECT_EQ(pos, 3);
    char out[8] = {};
    EXPECT_EQ(s->read(out, 8, &n), kResultOk);  // short read: what is there, counted
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(out, "lo");
    EXPECT_EQ(s->read(out, 4, &n), kResultOk);  // at the end
    EXPECT_EQ(n, 0);

    EXPECT_EQ(s->read(out, -1, &n), kInvalidArgument);
    EXPECT_EQ(s->read(nullptr, 1, &n), kInvalidArgument);
    EXPECT_EQ(s->write(nullptr, 3, &n), kInvalidArgument);
    EXPECT_EQ(s->seek(-6, kIBSeekEnd, &pos), kInvalidArgument);
    EXPECT_EQ(s->seek(0, 9, &pos), kInvalidArgument);
    EXPECT_EQ(s->tell(&pos), kResultOk);
    EXPECT_EQ(pos, 5);  // failed seeks left the position alone
    EXPECT_EQ(s->tell(nullptr), kInvalidArgument);

    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(s->seek(7, kIBSeekSet), kResultOk);
    EXPECT_EQ(s->write(data, 1), kResultOk);
    ASSERT_EQ(m->bytes().size(), 8u);
    EXPECT_EQ(m->bytes()[6], 0);
    EXPECT_EQ(m->bytes()[7], 'h');
}

TEST(Vst3AttributeList, TypedValuesStringsAndBinaries) {
    Ptr<AttributeList> a = Ptr<AttributeList>::adopt(new AttributeList);
    IAttributeList* l = a->face();
    int64 i = 0;
    double f = 0;
    EXPECT_EQ(l->setInt("n", -7), kResultOk);
    EXPECT_EQ(l->getInt("n", i), kResultOk);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(l->getFloat("n", f), kResultFalse);  // another type
    EXPECT_EQ(l->getInt("missing", i), kResultFalse);
    EXPECT_EQ(l->setInt(nullptr, 1), kInvalidArgument);

    EXPECT_EQ(l->setString("s", u"Project"), kResultOk);
    TChar small[4];
    EXPECT_EQ(l->getString("s", small, sizeof(small)), kResultOk);
    EXPECT_EQ(toUtf8(small, 4), "Pro");  // truncated to the caller's bytes, terminated
    EXPECT_EQ(l->getString("s", small, 1), kInvalidArgument);

    const uint8 bytes[3] = {1, 2, 3};
    EXPECT_EQ(l->setBinary("b", bytes, 3), kResultOk);
    const void* d = nullptr;
    uint32 size = 0;
    EXPECT_EQ(l->getBinary("b", d, size), kResultOk);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(static_cast<const uint8*>(d)[2], 3);
    EXPECT_EQ(l->setBinary("b", nullptr, 2), kInvalidArgument);

    // Through the raw table, a null out-argument is refused, not dereferenced.
    const auto& table = *reinterpret_cast<const IAttributeList::Vtbl*>(l->vtbl);
    EXPECT_EQ(table.getInt(l, "n", nullptr), kInvalidArgument);
}

TEST(Vst3Message, HostApplicationMakesMessagesAndAttributeLists) {
    Ptr<HostApplication> host = Ptr<HostApplication>::adopt(new HostApplication("Test Host"));
    TChar name[128];
    EXPECT_EQ(host->face()->getName(name), kResultOk);
    EXPECT_EQ(toUtf8(name, 128), "Test Host");

    void* obj = nullptr;
    ASSERT_EQ(host->face()->createInstance(IMessage::iid.data(), IMessage::iid.data(), &obj),
              kResultOk);
    auto msg = Ptr<IMessage>::adopt(static_cast<IMessage*>(obj));
    EXPECT_EQ(msg->getMessageID(), nullptr);
    msg->setMessageID("Hello");
    EXPECT_STREQ(msg->getMessageID(), "Hello");
    ASSERT_NE(msg->getAttributes(), nullptr);
    EXPECT_EQ(msg->getAttributes()->setFloat("x", 2.5), kResultOk);

    ASSERT_EQ(
        host->face()->createInstance(IAttributeList::iid.data(), IAttributeList::iid.data(), &obj),
        kResultOk);
    Ptr<IAttributeList>::adopt(static_cast<IAttributeList*>(obj));
    EXPECT_EQ(host->face()->createInstance(IBStream::iid.data(), IBStream::iid.data(), &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(Vst3ParameterChanges, QueuesKeepPointsOrderedAndListsReuseQueues) {
    Ptr<ParameterChanges> c = Ptr<ParameterChanges>::adopt(new ParameterChanges(2, 3));
    IParameterChanges* list = c->face();
    int32 index = -1;
    IParamValueQueue* q = list->addParameterData(10, index);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list->addParameterData(10, index), q);  // the same id, the same queue
    EXPECT_EQ(q->getParameterId(), 10u);

    int32 at = -1;
    EXPECT_EQ(q->addPoint(50, 0.5, at), kResultOk);
    EXPECT_EQ(q->addPoint(10, 0.1, at), kResultOk);
    EXPECT_EQ(at, 0);                                // inserted before the later point
    EXPECT_EQ(q->addPoint(50, 0.7, at), kResultOk);  // same offset: replaced
    EXPECT_EQ(at, 1);
    EXPECT_EQ(q->addPoint(90, 0.9, at), kResultOk);
    EXPECT_EQ(q->addPoint(95, 1.0, at), kResultFalse);  // full (3 points)
    ASSERT_EQ(q->getPointCount(), 3);
    int32 offset = 0;
    ParamValue v = 0;
    EXPECT_EQ(q->getPoint(1, offset, v), kResultOk);
    EXPECT_EQ(offset, 50);
    EXPECT_EQ(v, 0.7);
    EXPECT_EQ(q->getPoint(3, offset, v), kInvalidArgument);
    EXPECT_EQ(q->getPoint(-1, offset, v), kInvalidArgument);

    EXPECT_NE(list->addParameterData(11, index), nullptr);
    EXPECT_EQ(list->addParameterData(12, index), nullptr);  // all queues in use
    EXPECT_EQ(list->getParameterData(2), nullptr);
    const auto& table = *reinterpret_cast<const IParameterChanges::Vtbl*>(list->vtbl);
    EXPECT_EQ(table.addParameterData(list, nullptr, &index), nullptr);

    c->clear();
    EXPECT_EQ(list->getParameterCount(), 0);
    IParamValueQueue* again = list->addParameterData(12, index);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getPointCount(), 0);  // a reused queue starts empty
}

TEST(Vst3EventList, HoldsEventsUpToItsCapacity) {
    Ptr<EventList> e = Ptr<EventList>::adopt(new EventList(2));
    EXPECT_TRUE(e->addNoteOn(5, 60, 0.5f, 3));
    EXPECT_TRUE(e->addPolyPressure(6, 60, 0.25f));
    EXPECT_FALSE(e->addNoteOff(7, 60));
    IEventList* list = e->face();
    EXPECT_EQ(list->getEventCount(), 2);
    Event ev;
    ASSERT_EQ(list->getEvent(0, ev), kResultOk);
    EXPECT_EQ(ev.type, kNoteOnEvent);
    EXPECT_EQ(ev.sampleOffset, 5);
    EXPECT_EQ(ev.noteOn.channel, 3);
    EXPECT_EQ(ev.noteOn.velocity, 0.5f);
    EXPECT_EQ(list->getEvent(2, ev), kInvalidArgument);
    e->clear();
    EXPECT_EQ(list->addEvent(ev), kResultOk);
}

}  // namespace ZT_Vst3ObjectsTest
