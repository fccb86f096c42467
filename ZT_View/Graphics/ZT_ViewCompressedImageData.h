// A compact copy of the visible pixels of an offscreen context: only the
// horizontal runs of pixels that are not fully transparent, each with its
// position. The patch-wire control paints each cable once into an offscreen
// context on its paint thread, compresses it here, and on every repaint
// blends the runs straight into the window (or, for a window the platform
// draws, expands them into a cleared context and composites that).
//
// Thread contract: no lock of its own. compress runs on the wire-painting
// thread and expansion on the main thread, both under the owning control's
// mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ZT_Context;

class ZT_ViewPixelRun {
public:
    static constexpr int kMaxLength = 65535;

    // Copies `count` pixel words (premultiplied RGBA in memory order) into
    // an exactly sized array. A count of 0 is logged and keeps no pixels.
    ZT_ViewPixelRun(int32_t x, int32_t y, const uint32_t* pixelWords, int count);
    virtual ~ZT_ViewPixelRun();
    ZT_ViewPixelRun(const ZT_ViewPixelRun&) = delete;
    ZT_ViewPixelRun& operator=(const ZT_ViewPixelRun&) = delete;

    int32_t x;
    int32_t y;
    uint8_t* pixels = nullptr;  // length * 4 bytes, owned
    uint16_t length = 0;        // 1 to 65535
};

class ZT_ViewCompressedImageData {
public:
    ZT_ViewCompressedImageData() = default;
    virtual ~ZT_ViewCompressedImageData();
    ZT_ViewCompressedImageData(const ZT_ViewCompressedImageData&) = delete;
    ZT_ViewCompressedImageData& operator=(const ZT_ViewCompressedImageData&) = delete;

    // Appends the runs of the context's pixels, row by row from the top and
    // left to right (the list is not emptied first: the owner clears it),
    // and sets complete. Pixels outside the context's buffer count as
    // transparent; a context without pixels adds no run. A run longer than
    // 65535 pixels is stored as several runs.
    void compress(ZT_Context* context);
    // Writes every run's pixels into `target` (which the caller has
    // cleared), skipping positions outside its buffer.
    void expandInto(ZT_Context* target) const;
    // Blends the runs straight into `target`'s pixel buffer with blend mode
    // `mode` (0: the target's own), the image's top left at pixel (x, y)
    // plus the target's origin, within the target's clip and buffer. Each
    // covered pixel gets the bytes that expanding into a cleared context of
    // the image's size and drawing that context at the same place would
    // give it; pixels between the runs stay as they are. False, and nothing
    // drawn, when the target has no pixel buffer of its own (a native view).
    bool compositeInto(ZT_Context* target, int32_t x, int32_t y, int mode) const;
    // Deletes every run and clears both flags.
    void clear();

    const std::vector<std::unique_ptr<ZT_ViewPixelRun>>& getRuns() const { return m_runs; }
    bool isComplete() const { return m_complete; }
    // Kept for the owner (the wire control clears it together with complete).
    bool getSecondFlag() const { return m_secondFlag; }
    void setSecondFlag(bool on) { m_secondFlag = on; }

private:
    std::vector<std::unique_ptr<ZT_ViewPixelRun>> m_runs;
    bool m_complete = false;
    bool m_secondFlag = false;
};
