/*
 * Stores one block's parameter changes in queues that are all created up front and reused from
 * block to block. The first m_used entries of m_queues belong to the current block; opening a
 * queue for a new id takes the next one, and clear returns them all. Queues past m_used may still
 * carry an old id, so every search stops at m_used.
 */
#include "Platform/VST3/ZT_Vst3ParameterChanges.h"

#include <algorithm>

namespace ZT_Vst3 {

// At least one point is allowed even when maxPoints is zero or negative.
ParamValueQueue::ParamValueQueue(int32 maxPoints)
    : m_capacity(static_cast<std::size_t>(std::max<int32>(1, maxPoints))),
      m_face(&Bind::kParamValueQueue<ParamValueQueue>, this) {
    m_points.reserve(m_capacity);
    addFace(IParamValueQueue::iid, &m_face);
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    sampleOffset = m_points[static_cast<std::size_t>(index)].offset;
    value = m_points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    std::size_t at = 0;
    while (at < m_points.size() && m_points[at].offset < sampleOffset) ++at;
    // An equal offset is handled before the capacity test, so a full queue still accepts a new
    // value for a point it holds. With points at 0 and 32, adding 16 inserts at index 1, while
    // adding 32 only overwrites.
    if (at < m_points.size() && m_points[at].offset == sampleOffset) {
        m_points[at].value = value;
    } else {
        if (m_points.size() >= m_capacity) return kResultFalse;
        m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(at),
                        Point{sampleOffset, value});
    }
    index = static_cast<int32>(at);
    return kResultOk;
}

ParameterChanges::ParameterChanges(int32 maxQueues, int32 maxPointsPerQueue)
    : m_face(&Bind::kParameterChanges<ParameterChanges>, this) {
    m_queues.reserve(static_cast<std::size_t>(std::max<int32>(0, maxQueues)));
    // Each queue keeps the reference it was created with until the destructor releases it.
    for (int32 i = 0; i < maxQueues; ++i)
        m_queues.push_back(new ParamValueQueue(maxPointsPerQueue));
    addFace(IParameterChanges::iid, &m_face);
}

ParameterChanges::~ParameterChanges() {
    for (ParamValueQueue* q : m_queues) q->release();
}

void ParameterChanges::clear() {
    for (int32 i = 0; i < m_used; ++i) m_queues[static_cast<std::size_t>(i)]->clear();
    m_used = 0;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= m_used) return nullptr;
    return m_queues[static_cast<std::size_t>(index)]->face();
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (int32 i = 0; i < m_used; ++i) {
        if (m_queues[static_cast<std::size_t>(i)]->getParameterId() == id) {
            index = i;
            return m_queues[static_cast<std::size_t>(i)]->face();
        }
    }
    // On refusal index is left as it was, so callers must test the pointer before they use it.
    if (m_used >= static_cast<int32>(m_queues.size())) return nullptr;
    ParamValueQueue* q = m_queues[static_cast<std::size_t>(m_used)];
    q->clear();
    q->setParameterId(id);
    index = m_used++;
    return q->face();
}

bool ParameterChanges::addChange(ParamID id, int32 sampleOffset, ParamValue value) {
    int32 index = 0;
    IParamValueQueue* q = addParameterData(id, index);
    int32 pointIndex = 0;
    // A newly opened queue has room for at least one point, so a false answer means that no queue
    // was free or that the existing queue of this id was full.
    return q != nullptr && q->addPoint(sampleOffset, value, pointIndex) == kResultOk;
}

ParamValueQueue* ParameterChanges::find(ParamID id) {
    for (int32 i = 0; i < m_used; ++i)
        if (m_queues[static_cast<std::size_t>(i)]->getParameterId() == id)
            return m_queues[static_cast<std::size_t>(i)];
    return nullptr;
}

}  // namespace ZT_Vst3
