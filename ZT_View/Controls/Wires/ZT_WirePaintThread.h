// The one process-wide wire paint thread: renders the cables of the weight
// "natural" (whose shader runs per pixel) into run-length images, so that
// the editor's paint pass only copies pixels.
//
// Safety rules, which every change here must keep:
// - A job carries copies of everything the worker reads (points, colour,
//   alpha, rectangle, width, shading). The worker renders into a context
//   of its own from the job's context factory (a plain software context by
//   default, safe on any thread) and never touches a view manager, a
//   control or a colour object of the editor. It writes only the job's
//   ZT_WireImage, under that image's mutex.
// - The owner of an image (a destination socket) calls forget() in its
//   destructor before the image dies: its queued jobs are removed under the
//   job mutex and the call waits while the worker is on one of its jobs.
// - An editor that goes away calls stopEditor(): its jobs are purged and
//   the worker is joined. The shared instance's worker is joined at module
//   exit (ZT_ProcessLifetime.h) and not started again after it; the
//   instance itself stays until its last user is gone, so that editors
//   closed after the module's static destructors still reach it.
// - The job mutex is held only for list operations, never while painting;
//   the worker waits on a condition variable (idle costs nothing) and stops
//   between jobs, never in the middle of one.
//
// Thread contract: queue, forget, removeJobsIf, stopEditor and stop on the
// editor's main thread; the worker is the only other thread. The image's
// fields are read and written only under its mutex.
#pragma once

#include "ZT_View/Controls/Wires/ZT_WirePainting.h"
#include "ZT_View/Graphics/ZT_ViewCompressedImageData.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

class ZT_Context;

// Everything a cable's image depends on: its points, colour, place, scale,
// width and shading.
struct ZT_WireLook {
    int32_t count = 0;
    float red = 0, green = 0, blue = 0, alpha = 1;
    vec2 points[ZT_Wires::kWireInPoints] = {};
    ZT_Rect rect = {0, 0, 0, 0};  // drawing units
    float scale = 1.0f;           // device pixels per unit (the GUI scale)
    float width = 3.0f;
    ZT_Wires::Shading shading;

    // The same bits in every field and in the first `count` points.
    bool sameAs(const ZT_WireLook& other) const;
};

// The cached cable of one destination socket.
struct ZT_WireImage {
    std::mutex mutex;
    ZT_ViewCompressedImageData image;  // complete = valid; second flag = shown
    bool pending = false;              // a job is queued or being painted
    // What the image shows: its top left lies at pixel
    // wirePixelRect(look.rect, look.scale).
    ZT_WireLook look;
    // The number of the newest job queued for it: a job that finds a newer
    // one queued leaves the image as it was and pending, so an image never
    // shows an older colour or shape once a newer job has been asked for.
    uint64_t generation = 0;
};

// Makes an offscreen context of that size, or null; must be safe to call on
// the paint thread.
using ZT_WireContextFactory = ZT_Context* (*)(int32_t width, int32_t height);

struct ZT_WirePaintJob : ZT_WireLook {
    const void* owner = nullptr;   // identity of the socket, never dereferenced here
    const void* editor = nullptr;  // identity of its view manager
    ZT_WireImage* image = nullptr;
    ZT_WireContextFactory makeContext = nullptr;  // null: the plain software context
    uint64_t generation = 0;                      // the image's generation when it was queued
};

class ZT_WirePaintThread {
public:
    static ZT_WirePaintThread& shared();
    // A software context of that size (pixels zeroed), safe on any thread.
    static ZT_Context* makeSoftwareContext(int32_t width, int32_t height);
    // Paints one job into its image now, on the calling thread (the worker's
    // step; the benchmarks call it directly).
    static void paintJob(const ZT_WirePaintJob& job);

    ZT_WirePaintThread() = default;
    ~ZT_WirePaintThread();
    ZT_WirePaintThread(const ZT_WirePaintThread&) = delete;
    ZT_WirePaintThread& operator=(const ZT_WirePaintThread&) = delete;

    // Appends the job (replacing a queued job of the same owner) and starts
    // the worker when none runs. The caller has set the image's pending flag
    // and given the job the image's new generation.
    // False when the worker cannot be started (logged; the job stays queued
    // for the next attempt).
    bool queue(const ZT_WirePaintJob& job);
    // Removes the owner's queued jobs and waits while the worker paints one.
    void forget(const void* owner);
    // Removes every queued job whose owner `drop` names (the worker's
    // current job is left to finish).
    void removeJobsIf(const std::function<bool(const void* owner)>& drop);
    // Purges the editor's jobs and joins the worker; other editors' jobs stay
    // queued and start it again with their next job.
    void stopEditor(const void* editor);
    // Joins the worker between jobs; the queued jobs stay.
    void stop();

    size_t queuedJobs();
    bool isRunning();
    // Waits until no job is queued or being painted; false when `guard`
    // passed first (tests).
    bool waitUntilIdle(std::chrono::milliseconds guard);

private:
    void run(std::stop_token stop);
    // Under m_mutex: whether a worker may start now.
    bool mayStartWorker();
    static void stopAtModuleExit(void* paintThread);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;  // a job arrived, or stop
    std::condition_variable m_done;      // a job finished
    std::list<ZT_WirePaintJob> m_jobs;
    const void* m_current = nullptr;  // owner of the job being painted
    std::jthread m_thread;
    // The process's instance (shared()), whose worker stops at module exit;
    // both under m_mutex once it is made.
    bool m_shared = false;
    bool m_stopRegistered = false;
};
