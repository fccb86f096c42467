// The wire paint thread: its job list, the worker loop and the joins. The
// rules it keeps are in the header.
#include "ZT_View/Controls/Wires/ZT_WirePaintThread.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>
#include <memory>
#include <system_error>

namespace {

// The renderer's own context: a pixel buffer and nothing native, so it can
// be made and filled on the paint thread.
class ZT_WireSoftwareContext final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
};

}  // namespace

bool ZT_WireLook::sameAs(const ZT_WireLook& other) const {
    const auto same = [](const auto& a, const auto& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    if (count != other.count || count < 0 || count > ZT_Wires::kWireInPoints) return false;
    return same(red, other.red) && same(green, other.green) && same(blue, other.blue) &&
           same(alpha, other.alpha) && same(rect, other.rect) && same(scale, other.scale) &&
           same(width, other.width) && same(shading, other.shading) &&
           std::memcmp(points, other.points, sizeof(vec2) * static_cast<size_t>(count)) == 0;
}

ZT_WirePaintThread& ZT_WirePaintThread::shared() {
    // A process-wide object (ZT_ProcessLifetime.h): the sockets of an editor
    // that a host closes after the module's static destructors (a host
    // exiting with the editor open) still take their jobs out of it. Its
    // worker is a thread of our own: joined at module exit and not started
    // again after it.
    static ZT_Platform::ProcessObject<ZT_WirePaintThread> instance;
    static const bool marked = [] {
        instance->m_shared = true;
        return true;
    }();
    (void)marked;
    return *instance;
}

void ZT_WirePaintThread::stopAtModuleExit(void* paintThread) {
    static_cast<ZT_WirePaintThread*>(paintThread)->stop();
}

ZT_WirePaintThread::~ZT_WirePaintThread() {
    stop();
}

ZT_Context* ZT_WirePaintThread::makeSoftwareContext(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    auto* context = new ZT_WireSoftwareContext();
    context->setSize(width, height);
    return context;
}

void ZT_WirePaintThread::paintJob(const ZT_WirePaintJob& job) {
    if (job.image == nullptr) return;
    // At the GUI scale, so that the runs land pixel for pixel in the window.
    const float scale = ZT_Wires::wireScale(job.scale);
    const ZT_Wires::PixelRect pixels = ZT_Wires::wirePixelRect(job.rect, scale);
    ZT_WireContextFactory make =
        job.makeContext != nullptr ? job.makeContext : &makeSoftwareContext;
    std::unique_ptr<ZT_Context> context(make(pixels.w, pixels.h));
    if (context == nullptr) {
        // The next paint pass finds no image and queues a new job.
        std::lock_guard<std::mutex> lock(job.image->mutex);
        if (job.generation == job.image->generation) job.image->pending = false;
        return;
    }
    context->clear();
    if (scale != 1.0f) context->setScaleFactor(scale);
    context->setOrigin(static_cast<float>(-pixels.x), static_cast<float>(-pixels.y));
    ZT_Wires::paintWireUsingFillPath(context.get(), job.points, job.count, job.red, job.green,
                                     job.blue, job.alpha, true, job.width, job.shading);
    std::lock_guard<std::mutex> lock(job.image->mutex);
    // Asked for again meanwhile (another colour, shape or weight): the newer
    // job paints it; this picture is already out of date.
    if (job.generation != job.image->generation) return;
    job.image->image.clear();
    job.image->image.compress(context.get());
    job.image->look = job;
    job.image->pending = false;
}

bool ZT_WirePaintThread::queue(const ZT_WirePaintJob& job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable() && mayStartWorker()) {
        ZT_STD::printv("start new WireCacheUpdater thread");
        try {
            m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
        } catch (const std::system_error& error) {
            ZT_STD::printv("could not start the wire paint thread: %s", error.what());
        }
    }
    m_jobs.remove_if([&](const ZT_WirePaintJob& queued) { return queued.owner == job.owner; });
    m_jobs.push_back(job);
    m_wake.notify_one();
    return m_thread.joinable();
}

bool ZT_WirePaintThread::mayStartWorker() {
    if (!m_shared) return true;
    // Registered once (the table outlives module exits); refused once the
    // module has exited, and then no worker starts: the cables stay
    // unshaded until the process ends.
    if (!m_stopRegistered)
        m_stopRegistered = ZT_Platform::ProcessLifetime::atModuleExit(&stopAtModuleExit, this);
    return m_stopRegistered && !ZT_Platform::ProcessLifetime::moduleExited();
}

void ZT_WirePaintThread::forget(const void* owner) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobs.remove_if([&](const ZT_WirePaintJob& queued) { return queued.owner == owner; });
    m_done.wait(lock, [&] { return m_current != owner; });
}

void ZT_WirePaintThread::removeJobsIf(const std::function<bool(const void*)>& drop) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.remove_if([&](const ZT_WirePaintJob& queued) { return drop(queued.owner); });
}

void ZT_WirePaintThread::stopEditor(const void* editor) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.remove_if([&](const ZT_WirePaintJob& queued) { return queued.editor == editor; });
    }
    stop();
}

void ZT_WirePaintThread::stop() {
    std::jthread worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        worker = std::move(m_thread);
    }
    if (!worker.joinable()) return;
    ZT_STD::printv("killing wirePaintWorker thread");
    worker.request_stop();
    worker.join();
    ZT_STD::printv("WirePaintWorker killed");
}

size_t ZT_WirePaintThread::queuedJobs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size();
}

bool ZT_WirePaintThread::isRunning() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

bool ZT_WirePaintThread::waitUntilIdle(std::chrono::milliseconds guard) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_done.wait_for(lock, guard, [&] {
        return m_current == nullptr && (m_jobs.empty() || !m_thread.joinable());
    });
}

void ZT_WirePaintThread::run(std::stop_token stop) {
    for (;;) {
        ZT_WirePaintJob job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Stops between jobs only: the queued jobs stay for the next worker.
            if (!m_wake.wait(lock, stop, [&] { return !m_jobs.empty(); }) || stop.stop_requested())
                break;
            job = m_jobs.front();
            m_jobs.pop_front();
            m_current = job.owner;
        }
        paintJob(job);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_current = nullptr;
        }
        m_done.notify_all();
    }
}
