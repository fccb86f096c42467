/*
 * Dresses a PatchEngine as a product and drives its time and messages by hand. The set-up runs as
 * the PatchEngine's `before` hook, so identity and host callback are in place before engage.
 */
#include "tests/ZentrixFrame/support/ProductEngine.h"

#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Test {

namespace {

void record(int32_t code, int32_t value, void* user) {
    static_cast<ProductEngine*>(user)->callbacks.emplace_back(code, value);
}

}  // namespace

ProductEngine::ProductEngine(const ProductSetup& setup)
    : patch([this, setup](TestEngine& engine) {
          ZT_AudioMan& a = engine.audioMan;
          a.setPluginID(setup.pluginID);
          ZT_ProcessDescription* d = a.getProcessDescription();
          ZT_STD::copyName(d->manufacturer, "Vorn");
          ZT_STD::copyName(d->main, setup.sub);
          ZT_STD::copyName(d->sub, setup.sub);
          d->isSynth = setup.isSynth ? 1 : 0;
          d->hasModSources = setup.hasModSources ? 1 : 0;
          // Calls made during engage are recorded too: `callbacks` is declared ahead of `patch`,
          // so the vector already exists here.
          a.setHostCallback(&record, this);
          if (setup.before) setup.before(engine);
      }) {}

ProductEngine::~ProductEngine() = default;

void ProductEngine::tick() {
    patch.engine.runLoop.advance(0.05);
}

std::vector<std::string> ProductEngine::takeEditorMessages() {
    std::vector<std::string> out;
    ZT_InterComObject* interCom = *audioMan().getInterComLocation();
    // Held across the whole loop, so each text is copied out before other users of this mutex can
    // touch the queue.
    std::lock_guard<std::mutex> lock(ZT_InterComObject::queueMutex());
    while (interCom->getQueuedCount() > 0.0f) {
        const char* text = static_cast<const char*>(interCom->getParameterData(1));
        if (!text) break;
        out.emplace_back(text);
    }
    return out;
}

void ProductEngine::advance(double seconds) {
    ZT_RenderInfo* info = audioMan().getRenderInfo();
    // Adding 0.5 rounds a positive span to the nearest unit: 2.6 units add 3, 2.4 add 2. The run
    // loop stays where it is; tick() moves that.
    info->unitCounter += int64_t(seconds * info->sampleRateD / ZT_UNIT_FRAMES + 0.5);
}

}  // namespace ZT_Test
