// Objects, trees and the object host: registration, broadcast by type mask,
// removal during a broadcast, tree ownership and name searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_Tree.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace {

// Records every message; optional actions run on delivery.
class RecordingObject : public ZT_Object {
public:
    RecordingObject(ZT_ObjectHost* host, uint32_t mask, std::vector<std::string>* log = nullptr,
                    const char* name = "rec")
        : ZT_Object(nullptr), m_log(log), m_name(name) {
        // The mask must be set before setHost, because the host copies it when the object
        // registers. In the reverse order the object would be filtered by whatever mask it held
        // before.
        setTypeMask(mask);
        setHost(host);
    }
    // The message is recorded before the action runs, so an action or a later check finds it in
    // `received`. The call to ZT_Object comes last and supplies the standard handling, such as
    // answering ZT_Message_Reply, which the reply test depends on.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {
        received.push_back({sender, id, argument, data});
        if (m_log) m_log->push_back(m_name);
        if (onReceive) onReceive(id);
        ZT_Object::receiveMessage(sender, id, argument, data);
    }
    // The host prints this name when it is destroyed with objects still registered. The pointer
    // leads into m_name and is valid only while the object lives.
    const char* getClassName() const override { return m_name.c_str(); }

    struct Msg {
        ZT_Object* sender;
        int32_t id, argument;
        // Only compared by address, never followed. In the destruction test it holds the address
        // of a host that no longer exists.
        void* data;
    };
    std::vector<Msg> received;
    // Runs inside the delivery, so it can register or remove objects while the host is still
    // scanning its list. Empty by default.
    std::function<void(int32_t)> onReceive;

private:
    // Not owned and may be null. Several objects can share one log, which then shows who was
    // reached and in which order across all of them.
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A named tree node that reports its own destruction. Nodes below a root are created with new,
// since deleting a node also deletes its children and later siblings.
class Node : public ZT_Tree {
public:
    Node(const char* name, std::vector<std::string>* deaths = nullptr)
        : m_name(name), m_deaths(deaths) {}
    // This body runs before the ZT_Tree destructor, which deletes the children and siblings. A
    // parent's name therefore enters the list ahead of its children's names.
    ~Node() override {
        if (m_deaths) m_deaths->push_back(m_name);
    }
    const char* getClassName() const override { return m_name.c_str(); }

private:
    std::string m_name;
    std::vector<std::string>* m_deaths;
};

// An object is reached when its mask shares at least one bit with the message's mask, and a
// message mask of 0 reaches everyone. `circuit` carries two bits, so either of them finds it,
// while `plain` with no bits hears only mask 0.
TEST(ObjectHost, BroadcastReachesExactlyTheMaskedObjectsButNotTheSender) {
    ZT_ObjectHost host;
    RecordingObject audioMan(&host, ZT_TYPE_AudioMan);
    RecordingObject module(&host, ZT_TYPE_AudioObject);
    RecordingObject circuit(&host, ZT_TYPE_AudioObject | ZT_TYPE_Circuit);
    RecordingObject plain(&host, 0);

    struct Case {
        uint32_t mask;
        std::vector<RecordingObject*> expected;
    };
    const Case cases[] = {
        {0, {&audioMan, &circuit, &plain}},  // everyone but the sender
        {ZT_TYPE_AudioObject, {&circuit}},
        {ZT_TYPE_AudioMan, {&audioMan}},
        {ZT_TYPE_Circuit | ZT_TYPE_AudioMan, {&audioMan, &circuit}},
    };
    for (const Case& c : cases) {
        for (RecordingObject* r : {&audioMan, &module, &circuit, &plain}) r->received.clear();
        // The result is 4 for each mask, even where a single object is reached. It is therefore
        // not the number of receivers; it matches the number of registered objects.
        EXPECT_EQ(module.sendMessage(c.mask, 14, 7, &host), 4);
        for (RecordingObject* r : {&audioMan, &module, &circuit, &plain}) {
            const bool wanted =
                std::find(c.expected.begin(), c.expected.end(), r) != c.expected.end();
            // A fatal check, so that received[0] below is not read from an empty vector.
            ASSERT_EQ(r->received.size(), wanted ? 1u : 0u) << "mask " << c.mask;
            if (wanted) {
                EXPECT_EQ(r->received[0].sender, &module);
                EXPECT_EQ(r->received[0].argument, 7);
                EXPECT_EQ(r->received[0].data, &host);
            }
        }
    }
}

TEST(ObjectHost, MaskIsTheOneCopiedAtRegistration) {
    ZT_ObjectHost host;
    RecordingObject r(&host, ZT_TYPE_AudioObject);
    // This changes only the object's own mask. The host keeps filtering by its copy, so the next
    // broadcast with the new mask misses the object and the one with the old mask still reaches
    // it.
    r.setTypeMask(ZT_TYPE_AudioMan);
    host.broadcast(nullptr, ZT_TYPE_AudioMan, 1, 0, nullptr);
    EXPECT_TRUE(r.received.empty());
    host.broadcast(nullptr, ZT_TYPE_AudioObject, 1, 0, nullptr);
    EXPECT_EQ(r.received.size(), 1u);
    r.setHost(&host);  // re-registering takes the new mask
    host.broadcast(nullptr, ZT_TYPE_AudioMan, 1, 0, nullptr);
    EXPECT_EQ(r.received.size(), 2u);
}

TEST(ObjectHost, WithoutHostNothingIsSent) {
    // A null host is accepted: the object registers nowhere, and sendMessage returns 0.
    RecordingObject r(nullptr, 0);
    EXPECT_EQ(r.sendMessage(0, 1, 0, nullptr), 0);
}

TEST(ObjectHost, UnregisterMovesTheLastEntryIntoTheGap) {
    ZT_ObjectHost host;
    RecordingObject a(&host, 2, nullptr, "a"), b(&host, 2, nullptr, "b"), c(&host, 2, nullptr, "c");
    host.unregisterObject(&a);
    EXPECT_EQ(host.getCount(), 2);
    // The list was a, b, c. Removing place 0 puts the last entry, c, there and gives c, b. An
    // index from getObject is thus good only until the next removal.
    EXPECT_EQ(host.getObject(0), &c);
    EXPECT_EQ(host.getObject(1), &b);
    EXPECT_EQ(a.getHost(), nullptr);
    host.unregisterObject(&a);  // not registered: only clears the host
    EXPECT_EQ(host.getCount(), 2);
}

// Removing objects while a broadcast runs must neither skip nor repeat
// anybody: every object that is registered when the scan reaches it gets
// the message once.
TEST(ObjectHost, RemovalDuringBroadcastSkipsNobodyAndRepeatsNobody) {
    struct Case {
        const char* what;
        int remover;  // index of the object that removes during its delivery
        int removed;  // index of the object it removes (-1: itself)
        std::vector<std::string> expected;
    };
    // If the gap were closed at once, o2 removing o0 would move o4 to place 0, and the scan going
    // on from place 3 would end without o4. When o1 removes itself, o4 would land in place 1,
    // which the scan has just left.
    const Case cases[] = {
        // The last entry would move into the visited place 0.
        {"earlier object", 2, 0, {"o0", "o1", "o2", "o3", "o4"}},
        {"itself", 1, -1, {"o0", "o1", "o2", "o3", "o4"}},
        // A later object that is gone when the scan reaches it is not told.
        {"later object", 1, 3, {"o0", "o1", "o2", "o4"}},
    };
    for (const Case& c : cases) {
        // The order of these declarations matters: locals are destroyed in reverse, so the objects
        // unregister while the host and the log still exist.
        ZT_ObjectHost host;
        std::vector<std::string> log;
        std::vector<std::unique_ptr<RecordingObject>> objects;
        for (int i = 0; i < 5; ++i) {
            objects.push_back(std::make_unique<RecordingObject>(&host, 2, &log,
                                                                ("o" + std::to_string(i)).c_str()));
        }
        RecordingObject* victim = objects[size_t(c.removed < 0 ? c.remover : c.removed)].get();
        bool done = false;
        objects[size_t(c.remover)]->onReceive = [&](int32_t id) {
            // The removal happens once and only for message 5. The second broadcast uses id 6 and
            // so tests the list as it was left.
            if (id == 5 && !done) {
                done = true;
                victim->setHost(nullptr);
            }
        };
        host.broadcast(nullptr, 0, 5, 0, nullptr);
        // Sorting drops the delivery order from the comparison, while a name that is missing or
        // logged twice still shows.
        std::sort(log.begin(), log.end());
        EXPECT_EQ(log, c.expected) << c.what;
        EXPECT_EQ(host.getCount(), 4) << c.what;
        // Compacted after the broadcast: the next one reaches the four once.
        log.clear();
        host.broadcast(nullptr, 0, 6, 0, nullptr);
        EXPECT_EQ(log.size(), 4u) << c.what;
    }
}

TEST(ObjectHost, ObjectsRegisteredDuringABroadcastReceiveIt) {
    ZT_ObjectHost host;
    std::vector<std::string> log;
    RecordingObject first(&host, 2, &log, "first");
    std::unique_ptr<RecordingObject> late;
    first.onReceive = [&](int32_t) {
        // The new object is registered behind `first`, so the running scan still comes to it. A
        // count taken before the scan began would leave it out.
        if (!late) late = std::make_unique<RecordingObject>(&host, 2, &log, "late");
    };
    host.broadcast(nullptr, 0, 1, 0, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(ObjectHost, GrowsInStepsAndRefusesAtTheLimit) {
    ZT_ObjectHost host;
    std::vector<std::unique_ptr<ZT_Object>> objects;
    std::vector<int32_t> capacities{host.getCapacity()};
    ZT_Test::LogCapture log;
    for (int i = 0; i < 100056; ++i) {
        objects.push_back(std::make_unique<ZT_Object>(&host));
        // Only changes are noted, so the list holds the starting capacity followed by one entry
        // for each growth step.
        if (host.getCapacity() != capacities.back()) capacities.push_back(host.getCapacity());
    }
    const std::string out = log.text();
    EXPECT_NE(out.find("Number of Objects exceeded 256. Please increase initial size in ZT_Host!"),
              std::string::npos);
    // Growth goes in steps of 100 up to 1056 and by 1000 from there. The final 100056 fits this,
    // being 1056 plus 99 steps of 1000.
    EXPECT_EQ(std::vector<int32_t>(capacities.begin(), capacities.begin() + 10),
              (std::vector<int32_t>{256, 356, 456, 556, 656, 756, 856, 956, 1056, 2056}));
    EXPECT_EQ(capacities.back(), 100056);
    // One entry always stays spare; the 100,056th object is refused.
    EXPECT_EQ(host.getCount(), 100055);
    // A refused object is left with a null host, which is how a caller can tell. Index 100054
    // below is the 100,055th object, the last one accepted.
    EXPECT_EQ(objects.back()->getHost(), nullptr);
    EXPECT_EQ(objects[100054]->getHost(), &host);
    // Unregistering scans from the first entry and moves the last one into
    // the gap: taking the first object, then the others from the back,
    // always finds its entry first.
    objects.front().reset();
    while (!objects.empty()) objects.pop_back();
    EXPECT_EQ(host.getCount(), 0);
}

TEST(ObjectHost, DestructionTellsAndNamesTheObjectsStillRegistered) {
    auto host = std::make_unique<ZT_ObjectHost>();
    RecordingObject a(host.get(), 2, nullptr, "alpha"), b(host.get(), 2, nullptr, "beta");
    testing::internal::CaptureStderr();
    // Kept because reset clears the smart pointer. The address is needed afterwards for comparison
    // with the message's data.
    ZT_ObjectHost* raw = host.get();
    host.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Object still alive while shutting down: alpha"), std::string::npos);
    EXPECT_NE(err.find("Object still alive while shutting down: beta"), std::string::npos);
    for (RecordingObject* r : {&a, &b}) {
        // The pointer has to be cleared: `a` and `b` outlive the host, and unregistering from it
        // in their destructors would touch freed memory.
        EXPECT_EQ(r->getHost(), nullptr);
        ASSERT_EQ(r->received.size(), 1u);
        EXPECT_EQ(r->received[0].id, ZT_Message_HostGone);
        EXPECT_EQ(r->received[0].sender, nullptr);
        EXPECT_EQ(r->received[0].data, raw);
    }
}

TEST(Object, ReplyRequestIsAnsweredDirectlyToTheSender) {
    ZT_ObjectHost host;
    RecordingObject asker(&host, ZT_TYPE_AudioMan), a(&host, 2), b(&host, 2);
    // The argument of a reply request names the id the answer should have. The answer carries the
    // request's id as its argument and returns the same data pointer. The raw mask 2 of `a` and
    // `b` has to overlap ZT_TYPE_AudioObject for both to answer.
    asker.sendMessage(ZT_TYPE_AudioObject, ZT_Message_Reply, ZT_Message_CountReply, &host);
    ASSERT_EQ(asker.received.size(), 2u);
    for (const auto& m : asker.received) {
        EXPECT_EQ(m.id, ZT_Message_CountReply);
        EXPECT_EQ(m.argument, ZT_Message_Reply);
        EXPECT_EQ(m.data, &host);
    }
    // A request without a sender has nobody to answer and is dropped.
    host.broadcast(nullptr, 0, ZT_Message_Reply, 25, nullptr);
}

TEST(Object, SettingTheSameHostAgainMovesAPlainObjectToTheEnd) {
    ZT_ObjectHost host;
    RecordingObject a(&host, 2), b(&host, 2);
    // The object leaves the list and enters it again: b moves into place 0 and a is appended at
    // place 1. Trees behave differently, as the next test shows.
    a.setHost(&host);
    EXPECT_EQ(host.getCount(), 2);
    EXPECT_EQ(host.getObject(1), &a);
}

TEST(Tree, AddingGivesTheHostToTheWholeSubtreeAndSameHostDoesNothing) {
    ZT_ObjectHost host;
    Node* root = new Node("root");
    Node* child = new Node("child");
    // Neither node has a host yet. The grandchild gets its host later, when `child` is added to a
    // root that has one.
    child->add(new Node("grandchild"));
    root->setHost(&host);
    root->add(child);
    root->add(new Node("second"));
    EXPECT_EQ(host.getCount(), 4);
    EXPECT_EQ(root->getNumChildren(), 2);
    root->setHost(&host);  // already there: nothing moves
    // Had the root been registered again like a plain object, it would now stand at the end and
    // another node at place 0.
    EXPECT_EQ(host.getObject(0), root);
    root->setHost(nullptr);
    EXPECT_EQ(host.getCount(), 0);
    delete root;
}

TEST(Tree, DeletingANodeDeletesItsChildrenAndItsLaterSiblings) {
    std::vector<std::string> deaths;
    Node* a = new Node("a", &deaths);
    a->addSibling(new Node("b", &deaths));
    a->addSibling(new Node("c", &deaths));
    a->add(new Node("a1", &deaths));
    // The next sibling of `a` is still b after c was added, because addSibling appends at the end
    // of the chain.
    a->getNextSibling()->add(new Node("b1", &deaths));
    delete a;
    // Each node is followed by its own subtree and only then by its next sibling: a with a1, b
    // with b1, then c.
    EXPECT_EQ(deaths, (std::vector<std::string>{"a", "a1", "b", "b1", "c"}));
}

TEST(Tree, FindSearchesTheNodeItsSubtreeThenItsLaterSiblings) {
    // The root may live on the stack because no parent or earlier sibling will delete it. The
    // nodes added to it come from new, and its destructor deletes them.
    Node root("main: Main Output");
    Node* core = new Node("PCore: Core");
    root.add(core);
    core->add(new Node("iCom"));
    Node* lfo1 = new Node("LFO1: LFO1");
    root.add(lfo1);
    root.add(new Node("LFO2: LFO2"));

    EXPECT_EQ(root.findByName("main: Main Output"), &root);  // the node itself first
    EXPECT_EQ(root.findByName("iCom")->getClassName(), std::string("iCom"));
    // The search starts at `core`, goes through its child iCom, then along its later siblings LFO1
    // and LFO2.
    EXPECT_EQ(core->findByName("LFO2: LFO2")->getClassName(), std::string("LFO2: LFO2"));
    EXPECT_EQ(lfo1->findByName("PCore: Core"), nullptr);  // earlier siblings are not searched
    EXPECT_EQ(root.findByName("LFO1"), nullptr);          // exact names only

    // A length of 0 compares the whole given text as the prefix. A positive length limits it: with
    // 4, "LFO2: xyz" is searched for as "LFO2".
    EXPECT_EQ(root.findByNamePrefix("PCore", 0), core);
    EXPECT_EQ(root.findByNamePrefix("LFO", 0), lfo1);  // first in depth-first order
    EXPECT_EQ(root.findByNamePrefix("LFO2: xyz", 4)->getClassName(), std::string("LFO2: LFO2"));
    EXPECT_EQ(root.findByNamePrefix("VCF", 0), nullptr);
}

}  // namespace
