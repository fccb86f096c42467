// The patch wires' sockets and their boss over a fake door: plugging,
// hanging, cloning, moving and unplugging cables with the mouse; the
// boss's texts (sequence and colour map) as written and as replayed after
// a load; the wire ids against a Python transcription of the hash; and the
// mends (short "WireUp!" texts, sequence texts that outgrow their
// parameter, sockets deleted while others point at them).
#include <gtest/gtest.h>

#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "tests/ZT_View/Controls/Wires/WireOracle.h"
#include "tests/ZT_View/Controls/Wires/WireRig.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using ZT_WireTest::WireRig;

std::string wireRegisteredId(WireRig& w, int32_t i) {
    return w.ins[i]->wireId();
}

// Destroys one control alone (not the siblings after it), as the GUI
// editor's deletion does in the end.
void destroyWireControl(ZT_ViewControl* c) {
    c->unlink();
    delete c;
}

TEST(WireSockets, ADragFromASourcePlugsADestination) {
    WireRig w;
    ZT_View_WireIn* boss = w.ins[0];
    ASSERT_EQ(boss->registry().size(), 3u);
    for (ZT_View_WireIn* in : w.ins) EXPECT_EQ(in->wireBoss(), boss);

    w.dragTo(w.outs[1], w.ins[2]);  // "Wire@Env" onto the third selector
    EXPECT_EQ(w.value(2), 2);
    EXPECT_EQ(w.ins[2]->sourceSocket(), w.outs[1]);
    // The cable takes the source's drag colour.
    EXPECT_EQ(w.ins[2]->colourIndex(), w.outs[1]->colourIndex());
    const std::string colourName = "WireC" + std::to_string(w.outs[1]->colourIndex() + 1);
    EXPECT_EQ(w.ins[2]->getColour(ZT_View_WireIn::kWire), w.e.vm->getColour(colourName.c_str()));
    EXPECT_GE(w.e.vm->findTopLayerControl(w.ins[2]), 0);
    EXPECT_LT(w.e.vm->findTopLayerControl(w.outs[1]), 0);  // the source left the top layer
    // The boss's colour map holds the cable's colour; no cable hangs from another.
    const std::string entry =
        wireRegisteredId(w, 2) + ">" + std::to_string(w.ins[2]->colourIndex());
    EXPECT_NE(w.text(w.colourMap).find(entry), std::string::npos) << w.text(w.colourMap);
    EXPECT_EQ(w.text(w.sequence), "");

    // A new cable released anywhere but on a destination socket changes nothing.
    w.e.door().calls.clear();
    w.dragTo(w.outs[0], vec2{200, 70});
    w.dragTo(w.outs[0], w.outs[2]);
    EXPECT_EQ(w.e.door().count("view_setParameter " + std::to_string(w.source[0])), 0);
    EXPECT_EQ(w.value(0), 0);
    EXPECT_EQ(w.value(1), 0);
}

TEST(WireSockets, HangingChainsUnplugTogetherInOneUndoStep) {
    WireRig w;
    w.dragTo(w.outs[0], w.ins[0]);
    ASSERT_EQ(w.value(0), 1);
    // From the unplugged second socket onto the first: it hangs from it.
    w.dragTo(w.ins[1], w.ins[0]);
    EXPECT_EQ(w.value(1), 1);
    EXPECT_EQ(w.ins[1]->proxyWire(), w.ins[0]);
    EXPECT_EQ(w.ins[1]->colourIndex(), w.ins[0]->colourIndex());
    w.dragTo(w.ins[2], w.ins[1]);
    EXPECT_EQ(w.ins[2]->proxyWire(), w.ins[1]);
    const std::string id0 = wireRegisteredId(w, 0), id1 = wireRegisteredId(w, 1),
                      id2 = wireRegisteredId(w, 2);
    EXPECT_EQ(w.text(w.sequence), id1 + ">" + id0 + ":" + id2 + ">" + id1 + ":");

    // The first cable's end dropped on empty space: the whole chain goes,
    // the direct hanger through the proxy message, the deeper one as an orphan.
    const int32_t groups = w.e.vm->countUndoGroups();
    w.dragTo(w.ins[0], vec2{200, 75});
    EXPECT_EQ(w.value(0), 0);
    EXPECT_EQ(w.value(1), 0);
    EXPECT_EQ(w.value(2), 0);
    EXPECT_EQ(w.text(w.sequence), "");
    EXPECT_EQ(w.e.vm->countUndoGroups(), groups + 1);
    w.e.vm->undo();
    EXPECT_EQ(w.value(0), 1);
    EXPECT_EQ(w.value(1), 1);
    EXPECT_EQ(w.value(2), 1);
}

TEST(WireSockets, ShiftClonesControlMovesAllDoubleClickUnplugs) {
    WireRig w;
    w.dragTo(w.outs[0], w.ins[0]);
    const int32_t before = w.ins[0]->colourIndex();
    // Shift-drag from a plugged socket: a further cable out of the same source.
    w.dragTo(w.ins[0], w.ins[1], 1);
    EXPECT_EQ(w.value(0), 1);
    EXPECT_EQ(w.value(1), 1);
    EXPECT_EQ(w.ins[1]->sourceSocket(), w.outs[0]);
    EXPECT_EQ(w.ins[1]->proxyWire(), nullptr);
    EXPECT_NE(w.ins[0]->colourIndex(), before);  // the first cable's colour advanced
    // Control-drag from the source onto another source: every cable moves.
    w.dragTo(w.outs[0], w.outs[2], 2);
    EXPECT_EQ(w.value(0), 3);
    EXPECT_EQ(w.value(1), 3);
    EXPECT_EQ(w.ins[0]->sourceSocket(), w.outs[2]);
    // Moving a plugged cable's end onto another socket.
    w.dragTo(w.ins[1], w.ins[2]);
    EXPECT_EQ(w.value(1), 0);
    EXPECT_EQ(w.value(2), 3);
    // A double click unplugs without an undo step.
    const int32_t groups = w.e.vm->countUndoGroups();
    w.ins[2]->mouseDoubleClick(WireRig::centre(w.ins[2]), 0);
    EXPECT_EQ(w.value(2), 0);
    EXPECT_EQ(w.e.vm->countUndoGroups(), groups);
}

TEST(WireBoss, TextsAreReplayedAfterALoad) {
    WireRig w;
    const std::string id0 = wireRegisteredId(w, 0), id1 = wireRegisteredId(w, 1),
                      id2 = wireRegisteredId(w, 2);
    // What a patch load brings: the selectors, then the two texts.
    for (int32_t i = 0; i < 3; ++i) w.load(w.source[i], 2.0f);
    w.loadText(w.sequence, id1 + ">" + id0 + ":" + id2 + ">" + id1 + ":");
    w.loadText(w.colourMap, id0 + ">3:" + id1 + ">3:" + id2 + ">3");
    w.e.tick();  // the boss re-sequences on its timer
    EXPECT_EQ(w.ins[1]->proxyWire(), w.ins[0]);
    EXPECT_EQ(w.ins[2]->proxyWire(), w.ins[1]);
    for (ZT_View_WireIn* in : w.ins) {
        EXPECT_EQ(in->colourIndex(), 3);
        EXPECT_TRUE(in->isSequenced());
        EXPECT_EQ(in->sourceSocket(), w.outs[1]);
    }
    // Entries naming no wire, and pairs of different values, are skipped.
    w.load(w.source[2], 3.0f);
    w.loadText(w.sequence, "zz9>" + id0 + ":" + id2 + ">" + id0 + ":");
    w.e.tick();
    EXPECT_EQ(w.ins[2]->proxyWire(), nullptr);
    EXPECT_EQ(w.ins[1]->proxyWire(), nullptr);
}

TEST(WireBoss, ColourMapEscapesReadBackUnchanged) {
    WireRig w;
    const std::string text = "a\\:b>1:c\\>d>2:e>3\\:4";
    w.loadText(w.colourMap, text);
    ASSERT_NE(w.ins[0]->colourMap(), nullptr);
    EXPECT_EQ(w.ins[0]->colourMap()->size(), 3u);
    EXPECT_EQ(w.ins[0]->colourMap()->lookup("a:b"), "1");
    EXPECT_EQ(w.ins[0]->colourMap()->lookup("c>d"), "2");
    EXPECT_EQ(w.ins[0]->colourMap()->toString(), text);
}

TEST(WireBoss, IdsFollowTheHashAndCollideOneStepApart) {
    // Names as the engine gives them, bytes of 0x80 and above included
    // (taken as signed bytes by the hash).
    struct Case {
        std::string parameter, module;
        uint32_t bump;
    };
    const std::vector<Case> cases = {
        {"Osc Src1", "Osc", 0},
        {"WireSequence", "Oscillator", 0},
        {"Mod \xC3\xBC\xC3\x9F", "Filt\xE2\x82\xAC", 0},
        {"\xFF\xFE\x80", "", 0},
        {"", "", 0},
        {"Osc Src2", "Osc", 1},
        {"A rather long parameter name of many letters", "Envelope 2", 0},
    };
    auto hex = [](const std::string& s) {
        if (s.empty()) return std::string("-");
        std::string h;
        char b[3];
        for (unsigned char c : s) {
            std::snprintf(b, sizeof b, "%02x", c);
            h += b;
        }
        return h;
    };
    std::vector<std::string> commands;
    for (const Case& c : cases)
        commands.push_back("id " + hex(c.parameter) + " " + hex(c.module) + " " +
                           std::to_string(c.bump));
    const std::vector<std::string> answers = ZT_WireTest::askWireOracle(commands);
    ASSERT_EQ(answers.size(), cases.size()) << "python3 did not answer";
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ZT_View_WireIn::makeWireId(cases[i].parameter.c_str(), cases[i].module.c_str(),
                                             cases[i].bump),
                  answers[i])
            << cases[i].parameter;

    // Two sockets on the same parameter: the later one registers one hash step on.
    WireRig w(2048.0f, true);
    ZT_View_Interface* door = &w.e.door();
    const ZT_parameter* p = w.e.parameter(w.source[1]);
    const char* module = door->getModuleInfo(p->moduleIndex)->longName;
    EXPECT_EQ(wireRegisteredId(w, 1), ZT_View_WireIn::makeWireId(p->longName, module, 0));
    EXPECT_EQ(wireRegisteredId(w, 2), ZT_View_WireIn::makeWireId(p->longName, module, 1));
    EXPECT_EQ(w.ins[0]->findWireById(wireRegisteredId(w, 2).c_str()), w.ins[2]);
}

TEST(WireBoss, LongSequencesAreRefusedCutOrKeptWithinTheirParameter) {
    {
        WireRig w(12000.0f);
        for (int32_t i = 0; i < 3; ++i) w.load(w.source[i], 1.0f);
        const std::string entry = wireRegisteredId(w, 1) + ">" + wireRegisteredId(w, 0) + ":";
        auto padded = [&](size_t total) {
            std::string filler(total - entry.size(), 'x');
            filler.back() = ':';
            return filler + entry;
        };
        w.loadText(w.sequence, padded(9999));
        w.e.tick();
        EXPECT_EQ(w.ins[1]->proxyWire(), w.ins[0]);
        w.loadText(w.sequence, padded(10000));  // refused: the hang is dropped and not replayed
        w.e.tick();
        EXPECT_EQ(w.ins[1]->proxyWire(), nullptr);
    }
    {
        // The product's 2048 bytes: a longer text is cut to 2047 characters.
        WireRig w;
        w.loadText(w.sequence, std::string(3000, 'q'));
        EXPECT_EQ(w.ins[0]->sequenceText().size(), 2047u);
    }
    {
        // Room for one entry and the terminator: the boss writes one, not two.
        WireRig w(10.0f);
        w.dragTo(w.outs[0], w.ins[0]);
        w.dragTo(w.ins[1], w.ins[0]);
        w.dragTo(w.ins[2], w.ins[0]);
        EXPECT_EQ(w.ins[1]->proxyWire(), w.ins[0]);
        EXPECT_EQ(w.ins[2]->proxyWire(), w.ins[0]);
        EXPECT_EQ(w.ins[0]->sequenceText(),
                  wireRegisteredId(w, 1) + ">" + wireRegisteredId(w, 0) + ":");
    }
}

TEST(WireSockets, ShortWireUpTextsAndDeletedSocketsAreSafe) {
    WireRig w;
    for (const char* text : {"", "Wir", "Wire", static_cast<const char*>(nullptr)})
        w.ins[1]->setProperty("WireUp!", 0, text);
    EXPECT_EQ(w.e.door().count("view_setParameter " + std::to_string(w.source[1])), 0);
    w.ins[1]->setProperty("WireUp!", 0, "Wire@Velo");
    EXPECT_EQ(w.value(1), 3);

    w.dragTo(w.ins[2], w.ins[1]);  // hangs from the second
    ASSERT_EQ(w.ins[2]->proxyWire(), w.ins[1]);
    // Deleting sockets others point at leaves no reference behind.
    destroyWireControl(w.outs[2]);
    w.outs[2] = nullptr;
    EXPECT_EQ(w.ins[1]->sourceSocket(), nullptr);
    const void* gone = w.ins[1];
    destroyWireControl(w.ins[1]);
    w.ins[1] = nullptr;
    EXPECT_EQ(w.ins[2]->proxyWire(), nullptr);
    for (const auto& entry : w.ins[0]->registry())
        EXPECT_NE(static_cast<const void*>(entry.wire), gone);
    w.e.vm->redrawAll();
    w.e.tick();
    destroyWireControl(w.ins[0]);  // the boss
    w.ins[0] = nullptr;
    EXPECT_EQ(w.ins[2]->wireBoss(), nullptr);
    w.ins[2]->setProperty("WireColor", 0, nullptr);  // logged, no boss to tell
    w.e.tick();
}

}  // namespace

namespace {

TEST(WireSockets, ACablePassingAnotherCablesEndIsRaisedAboveIt) {
    WireRig w;
    // A: "Wire@LFO" to the third socket sags through (112, 129.5), 7.5 below
    // the end of B, the straight cable from "Wire@Env" to the second socket.
    w.dragTo(w.outs[0], w.ins[2]);
    w.dragTo(w.outs[1], w.ins[1]);
    ASSERT_EQ(w.value(2), 1);
    ASSERT_EQ(w.value(1), 2);
    const int32_t a = w.e.vm->findTopLayerControl(w.ins[2]),
                  b = w.e.vm->findTopLayerControl(w.ins[1]);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_GT(a, b) << "the crossing cable is painted over the other's end";
}

}  // namespace

// Cables rest ghosted, so that the captions under them stay readable; the
// pointer on a cable's own socket, on its source socket or on the cable
// itself paints that cable solid (and no other), redrawn at once, while
// the hover stays with the control under the cable. A socket deleted
// while pointed at leaves nothing pointing at it.
TEST(WireSockets, ACableRestsGhostedAndIsSolidWhilePointedAt) {
    WireRig w;
    ASSERT_EQ(ZT_WireState::get().transparencyIndex, ZT_Wires::kGhosted) << "the default at rest";
    w.dragTo(w.outs[0], w.ins[2]);  // a sagging cable from (42, 32) to (182, 122)
    w.dragTo(w.outs[1], w.ins[1]);  // a straight one down x = 112
    ASSERT_EQ(w.value(2), 1);
    ASSERT_EQ(w.value(1), 2);
    int32_t count = 0;
    const vec2* points = w.ins[2]->getWirePoints(&count);
    ASSERT_GE(count, 4);
    const vec2 onCable = points[count / 4];
    ASSERT_LT(onCable.x, 100.0f) << "clear of the straight cable";
    const vec2 nowhere = {250, 200};
    const auto move = [&](vec2 p) { w.e.vm->handleMouseMove(&p, 0); };
    const auto shown = [&](int32_t i) { return w.ins[i]->shownTransparency(); };
    struct Case {
        const char* where;
        vec2 at;
        int32_t curved, straight;  // the transparencies of the two cables
    };
    const Case cases[] = {
        {"nowhere", nowhere, ZT_Wires::kGhosted, ZT_Wires::kGhosted},
        {"the curved cable's source", WireRig::centre(w.outs[0]), ZT_Wires::kSolid,
         ZT_Wires::kGhosted},
        // Its top: the curved cable sags past the socket's middle.
        {"the straight cable's socket",
         {WireRig::centre(w.ins[1]).x, w.ins[1]->getBounds().y + 2},
         ZT_Wires::kGhosted,
         ZT_Wires::kSolid},
        {"the curved cable", onCable, ZT_Wires::kSolid, ZT_Wires::kGhosted},
        {"nowhere again", nowhere, ZT_Wires::kGhosted, ZT_Wires::kGhosted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const int32_t before[3] = {0, shown(1), shown(2)};
        w.e.vm->paint();
        ASSERT_EQ(w.e.vm->countDirtyRects(), 0);
        move(c.at);
        EXPECT_EQ(shown(2), c.curved);
        EXPECT_EQ(shown(1), c.straight);
        // A cable that changed is redrawn where it runs.
        for (const int32_t i : {1, 2}) {
            if (shown(i) == before[i]) continue;
            int32_t n = 0;
            const vec2 mid = w.ins[i]->getWirePoints(&n)[n / 2];
            bool redrawn = false;
            for (int32_t d = 0; d < ZT_ViewMan::kNumDirtyRects; ++d) {
                const ZT_Rect& r = w.e.vm->getDirtyRect(d);
                redrawn |= mid.x >= r.x && mid.x <= r.x + r.w && mid.y >= r.y && mid.y <= r.y + r.h;
            }
            EXPECT_TRUE(redrawn) << "cable " << i;
        }
    }
    // On the cable, the hover belongs to what lies under it.
    move(onCable);
    EXPECT_NE(w.e.vm->hoverControl(), w.ins[2]);
    EXPECT_TRUE(w.ins[2]->cableHits(onCable));
    EXPECT_FALSE(w.ins[2]->cableHits({onCable.x, onCable.y + 30}));

    // The player's choice holds at rest; pointed at, a cable is solid.
    w.e.vm->setPreference(ZT_View_WireIn::kTypeName, "WireTransparency", "see thru", 0, 1, 0);
    move(nowhere);
    EXPECT_EQ(shown(2), ZT_Wires::kSeeThru);
    move(WireRig::centre(w.ins[2]));
    EXPECT_EQ(shown(2), ZT_Wires::kSolid);

    // Deleted while pointed at: the next moves find nothing dangling.
    destroyWireControl(w.ins[2]);
    w.ins[2] = nullptr;
    EXPECT_EQ(ZT_WireState::get().pointedSocket, nullptr);
    move(onCable);
    move(nowhere);
    w.e.vm->paint();
    // The transparency is the process's: back to the default for the tests after.
    w.e.vm->setPreference(ZT_View_WireIn::kTypeName, "WireTransparency", "ghosted", 0, 1, 0);
    EXPECT_EQ(ZT_WireState::get().transparencyIndex, ZT_Wires::kGhosted);
}
