// The ordered spline editor's curves: cubic Bezier segments in a fixed
// array of 1024 records that holds several curves one after another (each
// ended by a record with isEndOfCurve), then one end-of-container record.
//
// Invariants every edit keeps: a curve's first knot has x = 0; segment
// k + 1 starts where segment k ends; knot x never decreases along a curve;
// every y lies in 0..1; a cubic segment's handles have x within its knots'.
// A knot between two segments is selected on both sides (the end bit of
// the one before, the start bit of the one after).
//
// Every loop over the records is bounded by the 1024 records; a container
// whose marker is missing (or an insertion into a full one) is reported in
// the debug log and keeps a marker.
//
// Thread contract: plain values; the editor's copies live on the main thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

struct SplineSegment {
    enum : uint8_t {
        kKindMask = 0x07,
        kStraight = 0,
        kQuadratic = 1,
        kCubic = 2,
        kCarried = 0x3F,
        kEndOfCurve = 0x40,
        kEndOfContainer = 0x80
    };
    enum : uint8_t { kStartSelected = 1, kEndSelected = 2 };

    vec2 p0 = {0, 0}, p1 = {0, 0}, p2 = {0, 0}, p3 = {0, 0};
    uint8_t flags = 0;
    uint8_t selection = 0;

    int32_t kind() const { return flags & kKindMask; }
    bool endsCurve() const { return (flags & kEndOfCurve) != 0; }
    bool endsContainer() const { return (flags & kEndOfContainer) != 0; }

    // Clamps the y values to 0..1 and puts the handles where the kind
    // wants them (a third of the way for straight lines, one shared point
    // for quadratics, within the knots' x for cubics).
    void normalize();
    void clampY();
    void move(vec2 d, bool start);
    // The point at Bezier parameter t (de Casteljau).
    vec2 at(float t) const;
    // de Casteljau split at t into two segments that together trace this
    // one (flags and selection are the caller's).
    void split(float t, SplineSegment& left, SplineSegment& right) const;
    // The t at which x(t) = x: Newton steps from `guess` (when above 0,
    // else the linear guess) until |x(t) - x| < 0.001, at most 20; t is
    // not clamped. `steps` (when given) receives the number of steps.
    float findTForX(float x, float guess = 0.0f, int32_t* steps = nullptr) const;
};

struct SplineContainer {
    static constexpr int32_t kCapacity = 1024;

    int32_t maxSegments = kCapacity;
    SplineSegment segments[kCapacity];

    // All records zeroed, record 0 the end-of-container marker.
    void clear();
    // The first record of curve n; -1 (logged) when it lies beyond.
    int32_t getCurve(int32_t n) const;
    // Records of curve n up to its end of curve; without one (logged) the
    // records up to the container's end.
    int32_t getNumSegments(int32_t n) const;
    // Records up to and including the end-of-container marker.
    int32_t segmentsUsed() const;
    float getCurveLength(int32_t n) const;
    // A new one-segment curve before record 0. False (logged) when full.
    bool insertCurve(const SplineSegment& segment);
    // A segment after record 0 (the end of curve moves along). False
    // (logged) when full.
    bool insertSegments(const SplineSegment& segment);
    // Takes record i out: later records move down, the last record is
    // cleared to zeros.
    void removeRecord(int32_t i);
    // Shifts segments so that each starts where the one before ends and
    // each curve starts at x = 0.
    void continuityPass();
};
