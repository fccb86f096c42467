// Parameter changes of one processing block: per parameter a queue of
// (sample offset, normalised value) points. The host fills the input list
// before process and reads the output list after it; the plug-in reads the
// one and fills the other. Both sides use these classes.
//
// Capacities are fixed at construction so that nothing allocates while a
// block is processed: a full queue or list refuses further entries
// (kResultFalse / null), as the interface allows.
//
// Thread contract: constructed and cleared by the owner outside or between
// blocks; read and filled on the audio thread during process, one thread at
// a time.
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"

#include <vector>

namespace ZT_Vst3 {

class ParamValueQueue : public Object {
public:
    explicit ParamValueQueue(int32 maxPoints = 64);
    IParamValueQueue* face() { return &m_face; }

    void setParameterId(ParamID id) { m_id = id; }
    void clear() { m_points.clear(); }

    ParamID getParameterId() { return m_id; }
    int32 getPointCount() { return static_cast<int32>(m_points.size()); }
    // kInvalidArgument for an index outside 0 .. count-1.
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value);
    // Keeps the points ordered by offset; a point at an offset already
    // present replaces that point's value. kResultFalse when full.
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index);

private:
    struct Point {
        int32 offset;
        ParamValue value;
    };
    std::vector<Point> m_points;
    std::size_t m_capacity;
    ParamID m_id = 0;
    Face<IParamValueQueue> m_face;
};

class ParameterChanges : public Object {
public:
    explicit ParameterChanges(int32 maxQueues = 256, int32 maxPointsPerQueue = 64);
    ~ParameterChanges() override;
    IParameterChanges* face() { return &m_face; }

    // Empties every queue in use.
    void clear();

    int32 getParameterCount() { return m_used; }
    // Null for an index outside 0 .. count-1.
    IParamValueQueue* getParameterData(int32 index);
    // The queue of `id`, opened when the block has none yet; null when all
    // queues are in use.
    IParamValueQueue* addParameterData(const ParamID& id, int32& index);

    // Convenience for our own code: one point for `id`; false when full.
    bool addChange(ParamID id, int32 sampleOffset, ParamValue value);
    // The queue of `id` in this block, or null.
    ParamValueQueue* find(ParamID id);

private:
    std::vector<ParamValueQueue*> m_queues;
    int32 m_used = 0;
    Face<IParameterChanges> m_face;
};

}  // namespace ZT_Vst3
