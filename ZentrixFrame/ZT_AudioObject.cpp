/*
 * Implements the base node of the module tree: names, broadcast messages, parameter lookup,
 * activity and the memory blocks a node works in. Many walks cover an object, its subtree and its
 * following siblings, so a call on a first child covers that whole level. Numbering messages give
 * a node the indices that later messages use as table positions. For memory, sumDataSizes and
 * sumStateSizes must fill the word counts before assignMemory hands out blocks from two running
 * cursors and replicates the blocks of repeated children. Parameter writes go through the audio
 * manager.
 */
#include "ZentrixFrame/ZT_AudioObject.h"

#include <cmath>
#include <cstring>

#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_InterComObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// Short name: the characters before the first colon, at most 7, without
// trailing blanks ("PCore: Core" -> "PCore", "iCom" -> "iCom").
void deriveShortName(const char* fullName, char* shortName) {
    // "Oscillators: Main" gives "Oscilla", and "Env : A" stops at the colon with "Env " and loses
    // the blank. The target needs 8 bytes: 7 characters and the terminator.
    size_t n = 0;
    while (n < 7 && fullName[n] && fullName[n] != ':') ++n;
    while (n > 0 && fullName[n - 1] == ' ') --n;
    std::memcpy(shortName, fullName, n);
    shortName[n] = 0;
}

// The text after the first colon, with the one character that follows the
// colon skipped when there is one; the whole name when there is no colon.
const char* textAfterColon(const char* fullName) {
    const char* colon = std::strchr(fullName, ':');
    if (!colon) return fullName;
    // A name that ends in its colon gives the empty text instead of a pointer past the terminator.
    return colon[1] ? colon + 2 : colon + 1;
}

}  // namespace

ZT_AudioObject::ZT_AudioObject(ZT_AudioMan* audioMan, const char* name) : m_audioMan(audioMan) {
    m_typeMask = ZT_TYPE_AudioObject;
    ZT_STD::copyName(m_fullName, name ? name : "untitled");
    // Reads m_fullName, so it has to follow the copy above.
    deriveShortName(m_fullName, m_shortName);
}

ZT_AudioObject::~ZT_AudioObject() {
    // The record is shared by reference count: getSharedMemory creates it with 1 and
    // setSharedMemory adds 1 for each further holder. The last holder to go frees the buffer and
    // the record, whichever object created it.
    if (m_sharedMemory && --m_sharedMemory->refCount <= 0) {
        ZT_STD::printv("%s deletes sharedMemoryRec of size %d", m_fullName, m_sharedMemory->size);
        if (m_sharedMemory->buffer) ZT_STD::trackedFree(m_sharedMemory->buffer);
        delete m_sharedMemory;
    }
    m_sharedMemory = nullptr;
}

// ---------------------------------------------------------------- names

void ZT_AudioObject::getLongName(char out[24]) const {
    // The colon must lie among the first (length - 2) characters, so that a
    // name ending in ":" or ": " keeps its whole text.
    const size_t length = std::strlen(m_fullName);
    const char* text = m_fullName;
    // Written as i + 2 < length because length is unsigned: length - 2 would wrap to a huge number
    // for names shorter than two characters.
    for (size_t i = 0; i + 2 < length; ++i) {
        if (m_fullName[i] == ':') {
            text = m_fullName + i + 1;
            if (*text == ' ') ++text;
            break;
        }
    }
    ZT_copyTextField(out, 24, text);
}

// Compares by prefix: "PCo" matches "PCore", and an empty text matches any name. When both have
// the same length the last character is ignored, so "Osc1" also matches "Osc2". A text longer than
// the short name fails at the name's terminator.
bool ZT_AudioObject::matchesShortName(const char* text) const {
    const size_t t = std::strlen(text);
    if (t == 0) return true;
    const size_t s = std::strlen(m_shortName);
    return std::strncmp(m_shortName, text, t == s ? t - 1 : t) == 0;
}

void ZT_AudioObject::writeModuleInfo(ZT_parameterModuleInfo* record) const {
    // Clears the whole record first, so fields not set below read as zero.
    std::memset(record, 0, sizeof *record);
    std::memcpy(record->shortName, m_shortName, sizeof record->shortName);
    record->moduleIndex = m_moduleIndex;
    getLongName(record->longName);
    record->aliasFlag = m_aliasFlag;
    record->moduleFlags = m_moduleFlags;
}

// ---------------------------------------------------------------- tree

void ZT_AudioObject::add(ZT_Tree* node) {
    ZT_AssertNotInRender();
    auto* child = dynamic_cast<ZT_AudioObject*>(node);
    if (!child) {
        ZT_STD::printv("ALERT! ZT_AudioObject::add: %s is not an audio object, not added to %s",
                       node->getClassName(), m_fullName);
        return;
    }
    // Climbs to the parent where there is one, otherwise steps to the previous sibling. It ends at
    // the first node of the top level, from which findByShortName reaches the whole tree.
    ZT_Tree* root = this;
    for (;;) {
        if (root->getParent()) {
            root = root->getParent();
        } else if (root->getPrevSibling()) {
            root = root->getPrevSibling();
        } else {
            break;
        }
    }
    // The search runs before the child is linked, otherwise it could find the child itself. A name
    // conflict is only logged and the child is still added; later searches by short name then
    // answer whichever object comes first in the walk.
    if (ZT_AudioObject* existing =
            findByShortName(static_cast<ZT_AudioObject*>(root), child->m_shortName)) {
        ZT_STD::printv("ZT_AudioObject::add: new item \"%s\" is conflicting with module \"%s",
                       child->m_fullName, existing->m_fullName);
    }
    ZT_Tree::add(child);
    // The new child and its whole subtree take over this object's flags; the siblings already
    // present are left alone.
    child->setModuleFlags(m_moduleFlags, true, false);
}

void ZT_AudioObject::addSibling(ZT_Tree* node) {
    if (!dynamic_cast<ZT_AudioObject*>(node)) {
        ZT_STD::printv("ALERT! ZT_AudioObject::add: %s is not an audio object, not added to %s",
                       node->getClassName(), m_fullName);
        return;
    }
    ZT_Tree::addSibling(node);
}

namespace {

// The first object, depth first over `object`, its subtree and its following
// siblings, for which `matches` holds.
template <class Match>
ZT_AudioObject* findFirst(ZT_AudioObject* object, const Match& matches) {
    // An object is tested before its children, and its children before its next sibling. The
    // recursive call starts at the first child and its own loop covers that child's siblings. A
    // null start gives null.
    for (; object; object = object->nextSiblingObject()) {
        if (matches(object)) return object;
        if (ZT_AudioObject* found = findFirst(object->firstChildObject(), matches)) return found;
    }
    return nullptr;
}

}  // namespace

ZT_AudioObject* ZT_AudioObject::findByShortName(ZT_AudioObject* object, const char* shortName) {
    return findFirst(object, [&](const ZT_AudioObject* o) {
        return std::strcmp(o->m_shortName, shortName) == 0;
    });
}

ZT_AudioObject* ZT_AudioObject::findByFullName(ZT_AudioObject* object, const char* fullName) {
    return findFirst(
        object, [&](const ZT_AudioObject* o) { return std::strcmp(o->m_fullName, fullName) == 0; });
}

ZT_AudioObject* ZT_AudioObject::findByIndex(ZT_AudioObject* object, int32_t moduleIndex) {
    return findFirst(object,
                     [&](const ZT_AudioObject* o) { return o->m_moduleIndex == moduleIndex; });
}

// ---------------------------------------------------------------- messages

void ZT_AudioObject::assignModSources(int32_t* counter) {
    // An object without sources takes no number and leaves the counter alone. Otherwise it takes a
    // run: with the counter at 5 and three sources it owns 5, 6 and 7, and the next object starts
    // at 8.
    if (m_modSourceCount <= 0) return;
    m_firstModSource = *counter;
    *counter += m_modSourceCount;
    for (int32_t k = m_firstModSource; k < m_firstModSource + m_modSourceCount; ++k) {
        // The usage words have one bit per source up to 46. A module set
        // with more sources still renders (its lanes exist: block records
        // are counted apart); those sources simply never count as in use.
        if (k > ZT_MAX_MOD_SOURCES) {
            ZT_STD::printv("Modulators exceed 46, need to increse ModUsageBits (%s, source %d)",
                           m_fullName, k);
            continue;
        }
        // Source numbers start at 1 here and each word holds 23 of them: source 1 is bit 0 and
        // source 23 bit 22 of the first word, source 24 is bit 0 and source 46 bit 22 of the
        // second.
        if (k <= 23) {
            m_modUsage[0] |= 1u << (k - 1);
        } else {
            m_modUsage[1] |= 1u << (k - 24);
        }
    }
}

// What data points to depends on the message: a running counter for the Assign messages, a table
// for the Write and Collect messages. Order matters, because the tables are indexed by numbers
// handed out earlier: module indices must be assigned before module info is written or modules are
// collected, source numbers before source names, circuit indices before circuits are collected.
void ZT_AudioObject::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case ZT_Message_InterCom:
            // Only the message object answers what the current message is.
            if (auto* interCom = dynamic_cast<ZT_InterComObject*>(sender)) {
                const char* subject = interCom->getCurrentSubject();
                const char* body = interCom->getCurrentBody();
                if (subject && body) receiveInterCom(subject, body);
            }
            break;
        case ZT_Message_WriteModuleInfo:
            // Data is the start of the table for all modules; each object fills only the entry at
            // its own module index.
            writeModuleInfo(static_cast<ZT_parameterModuleInfo*>(data) + m_moduleIndex);
            break;
        case ZT_Message_AssignModSources:
            assignModSources(static_cast<int32_t*>(data));
            break;
        case ZT_Message_AssignBlockRecords:
            if (m_blockRecordCount != 0) {
                int32_t* counter = static_cast<int32_t*>(data);
                m_firstBlockRecord = *counter;
                *counter += m_blockRecordCount;
            }
            break;
        case ZT_Message_WriteModSourceNames: {
            ZT_ModSourceInfo* table = static_cast<ZT_ModSourceInfo*>(data);
            for (int32_t i = 0; i < m_modSourceCount; ++i) {
                getModSourceInfo(i, table + m_firstModSource + i);
            }
            break;
        }
        case ZT_Message_AssignModuleIndex:
            // Takes the current count and advances it, so objects are numbered in the order in
            // which the message reaches them.
            m_moduleIndex = (*static_cast<int32_t*>(data))++;
            break;
        case ZT_Message_CollectModules:
            static_cast<ZT_AudioObject**>(data)[m_moduleIndex] = this;
            break;
        case ZT_Message_StoreTable:
            // Copies the full size of m_table, so the sender must supply at least that many bytes.
            std::memcpy(m_table, data, sizeof m_table);
            break;
        case ZT_Message_AssignCircuitIndex:
            if (hasTypeBits(ZT_TYPE_Circuit)) m_circuitIndex = (*static_cast<int32_t*>(data))++;
            break;
        case ZT_Message_CollectCircuits:
            // Maps circuit index to module index. Objects with a negative circuit index write
            // nothing.
            if (m_circuitIndex >= 0) static_cast<int32_t*>(data)[m_circuitIndex] = m_moduleIndex;
            break;
        case ZT_Message_Diagnostics:
            printDiagnostics();
            break;
        default:
            // 0 (host gone) and 33 (reply) as every object handles them.
            ZT_Object::receiveMessage(sender, id, argument, data);
            break;
    }
}

// ---------------------------------------------------------------- blocks

int32_t ZT_AudioObject::getTotalLatency() {
    // Adds up this object and its following siblings, so a call on a first child gives the latency
    // of a whole chain: active members with 64 and 32 give 96. Only circuits are entered; the
    // children of other containers must be covered by the container's own m_latency.
    int32_t total = 0;
    for (ZT_AudioObject* o = this; o; o = o->nextSiblingObject()) {
        if (o->isSelfActive()) total += o->m_latency;
        if (o->hasTypeBits(ZT_TYPE_Circuit) && o->firstChildObject()) {
            total += o->firstChildObject()->getTotalLatency();
        }
    }
    return total;
}

void ZT_AudioObject::setPropagatedValue(uint32_t value) {
    m_propagatedValue = value;
    if (ZT_AudioObject* child = firstChildObject()) child->setPropagatedValue(value);
}

void* ZT_AudioObject::getSharedMemory(int32_t size) {
    // The creating object counts as the first holder, which the destructor later takes back.
    if (!m_sharedMemory) m_sharedMemory = new ZT_SharedMemoryRec{nullptr, 0, this, 1};
    // The buffer only grows. Growing frees the old block and starts with a zeroed one, so earlier
    // contents are lost and pointers that other holders of the record fetched before no longer
    // hold; they have to ask again. A request that fits answers the existing buffer unchanged.
    if (m_sharedMemory->size < size) {
        if (m_sharedMemory->buffer) ZT_STD::trackedFree(m_sharedMemory->buffer);
        m_sharedMemory->buffer = ZT_TRACKED_ALLOC(size_t(size));
        std::memset(m_sharedMemory->buffer, 0, size_t(size));
        m_sharedMemory->size = size;
    }
    return m_sharedMemory->buffer;
}

// Joins a record that another object holds. The first record stays: a second one, even the same
// one again, is logged and not counted, so the destructor's single decrement stays in balance.
void ZT_AudioObject::setSharedMemory(ZT_SharedMemoryRec* record) {
    if (!m_sharedMemory) {
        if (!record) return;
        m_sharedMemory = record;
        ++record->refCount;
    } else if (record) {
        ZT_STD::printv("Duplicate Shared Memory Pointer ERROR in %s", m_fullName);
    }
}

// ---------------------------------------------------------------- parameters

float ZT_AudioObject::getParameterValue(int32_t index) {
    void* address = getParameterAddress(index);
    if (!address) return 0.0f;
    const ZT_parameter* record = getParameterInfo(index);
    // Integer and target parameters are stored as int32.
    if (record && (record->type == k_integer || record->type == k_target)) {
        return float(*static_cast<int32_t*>(address));
    }
    return *static_cast<float*>(address);
}

// The local index becomes a global ID by adding m_firstParameterID, so that ID must have been
// assigned before. The host is told after the value is set, and only on request.
void ZT_AudioObject::setParameter(int32_t index, float value, bool notify) {
    const int32_t id = m_firstParameterID + index;
    m_audioMan->setParameterValue(id, false, value);
    if (notify) m_audioMan->callHostCallback(ZT_AudioMan::kHostParameterChanged, id);
}

float ZT_AudioObject::getParameter(int32_t index) {
    return m_audioMan->getParameterValue(m_firstParameterID + index, false);
}

// Moves this module's own parameters by an amount that works like a percentage. Hidden and read
// only parameters keep their values, as do types other than float and integer.
void ZT_AudioObject::randomize(float amount) {
    for (int32_t i = 0; i < m_paramCount; ++i) {
        const int32_t id = m_audioMan->findParameterIndex(m_moduleIndex, i);
        if (id < 0) continue;
        const ZT_parameter* record = m_audioMan->getParamInfo(id, false);
        if (!record || (record->flags & (ZT_ParamFlag_Hidden | ZT_ParamFlag_ReadOnly))) continue;
        const float range = record->maxValue - record->minValue;
        if ((record->type & 0xFF) == k_float) {
            // Goes part of the way to a random target: from 0.2 toward 0.8 with amount 50 the new
            // value is 0.2 + 0.6 * 0.5 = 0.5. Amount 100 lands on the target and amount 0 changes
            // nothing.
            const float target = record->minValue + range * m_audioMan->nextRandom();
            const float current = m_audioMan->getParameterValue(id, false);
            m_audioMan->setParameterValue(id, false, current + (target - current) * 0.01f * amount);
        } else if ((record->type & 0xFF) == k_integer) {
            // One draw g picks between three outcomes. With amount 40, a g of 30 gives a new
            // random value, 70 keeps the current one and 120 restores the default. The random pick
            // is tested last, so it wins over the default when amount is above g.
            const float g = m_audioMan->nextRandom() * 150.0f;
            float v = g > 100.0f ? record->defaultValue : m_audioMan->getParameterValue(id, false);
            if (amount > g) v = std::roundf(record->minValue + range * m_audioMan->nextRandom());
            m_audioMan->setParameterValue(id, false, v);
        }
    }
}

// Without the subtree this is the object's own count. With it, the following siblings are counted
// too, which ownerOfTreeIndex relies on when it skips a whole level of children.
int32_t ZT_AudioObject::countParameters(bool withSubtree) {
    if (!withSubtree) return m_paramCount;
    int32_t n = 0;
    for (ZT_AudioObject* o = this; o; o = o->nextSiblingObject()) {
        n += o->m_paramCount;
        if (ZT_AudioObject* child = o->firstChildObject()) n += child->countParameters(true);
    }
    return n;
}

namespace {

// Finds the object that owns tree index `i` below and after `object` (see
// copyParameterInfo) and its local index.
ZT_AudioObject* ownerOfTreeIndex(ZT_AudioObject* object, int32_t& i) {
    // Tree indices run through an object's own parameters, then its children, then its next
    // sibling. Say an object has 3, its two children 2 and 4: index 5 becomes 2 after the object,
    // 2 is below 6 so the children are entered, the first child takes off 2, and the second owns
    // it as local index 0. Index 9 passes all of them and becomes 0 at the next sibling. A
    // negative index has no owner.
    for (; object && i >= 0; object = object->nextSiblingObject()) {
        if (i < object->getParamCount()) return object;
        i -= object->getParamCount();
        if (ZT_AudioObject* child = object->firstChildObject()) {
            const int32_t inChildren = child->countParameters(true);
            // countParameters of the first child covers its siblings too;
            // the sibling loop of the child's own walk finds the owner.
            if (i < inChildren) return ownerOfTreeIndex(child, i);
            i -= inChildren;
        }
    }
    return nullptr;
}

}  // namespace

// Fills a copy, so the owner's record stays as it is. The copy is stamped with the owner's module
// index and local index, which lets the caller find the parameter without the tree index. On
// failure out is left untouched.
bool ZT_AudioObject::copyParameterInfo(int32_t treeIndex, ZT_parameter* out) {
    int32_t i = treeIndex;
    ZT_AudioObject* owner = ownerOfTreeIndex(this, i);
    if (!owner) return false;
    const ZT_parameter* record = owner->getParameterInfo(i);
    if (!record) return false;
    *out = *record;
    out->moduleIndex = owner->m_moduleIndex;
    out->indexInModule = uint32_t(i);
    return true;
}

// Answers the owner's own record, not a copy. An index without an owner quietly gives null, while
// an owner that has no record for an index within its declared count raises an assertion.
ZT_parameter* ZT_AudioObject::getParameterInfoInTree(int32_t treeIndex) {
    int32_t i = treeIndex;
    ZT_AudioObject* owner = ownerOfTreeIndex(this, i);
    if (!owner) return nullptr;
    ZT_parameter* record = owner->getParameterInfo(i);
    if (!record) {
        ZT_STD::printv("getParameterInfo ( %d ) is NULL in %s", i, owner->m_fullName);
        ZT_STD::assertFailed(
            __FILE__, __LINE__,
            "Object does not return ParameterInfo for declared numer of parameters");
    }
    return record;
}

void* ZT_AudioObject::getParameterAddressInTree(int32_t treeIndex) {
    if (treeIndex < 0) return nullptr;
    int32_t i = treeIndex;
    ZT_AudioObject* owner = ownerOfTreeIndex(this, i);
    return owner ? owner->getParameterAddress(i) : nullptr;
}

// ---------------------------------------------------------------- processing

ZT_ProcessFunction ZT_AudioObject::getProcessFunction(ZT_RenderInfo* renderContext) {
    return &ZT_AudioObject::defaultProcess;
}

void ZT_AudioObject::defaultProcess(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                                    ZT_RenderInfo* renderInfo) {
    // The module comes from the routing record, so this one function can serve any object that
    // supplies no process function of its own.
    record->module->process(firstUnit, unitCount, record, renderInfo);
}

void ZT_AudioObject::getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) {
    const char* text = textAfterColon(m_fullName);
    char name[64];
    // Objects with several sources number them from 0: "LFO: Wave" with two sources gives "Wave 0"
    // and "Wave 1", with one just "Wave".
    if (m_modSourceCount >= 2) {
        ZT_STD::snprintv(name, sizeof name, "%s %d", text, index);
    } else {
        ZT_STD::snprintv(name, sizeof name, "%s", text);
    }
    ZT_copyTextField(entry->name, sizeof entry->name, name);
    entry->kind = 0x000A0000;
    entry->defined = 1;
}

void ZT_AudioObject::setModuleFlags(int32_t flags, bool toChildren, bool toSiblings) {
    // The outer call decides whether siblings are included. Below it they always are, since the
    // recursion starts at a first child and has to reach that child's whole level.
    for (ZT_AudioObject* o = this; o; o = toSiblings ? o->nextSiblingObject() : nullptr) {
        o->m_moduleFlags = flags;
        if (toChildren && o->firstChildObject()) {
            o->firstChildObject()->setModuleFlags(flags, true, true);
        }
    }
}

// Busy when the object or a descendant has a busy count. The search does not descend into a
// circuit, so work below a circuit does not make its ancestors busy.
bool ZT_AudioObject::isBusy() {
    if (m_busyCount != 0) return true;
    if (hasTypeBits(ZT_TYPE_Circuit)) return false;
    for (ZT_AudioObject* c = firstChildObject(); c; c = c->nextSiblingObject()) {
        if (c->isBusy()) return true;
    }
    return false;
}

// Keeps a list of the objects added during one block and answers the one added before, or null for
// the first, so the caller can chain them. A proxy passes the call up, which puts the list in the
// nearest ancestor that is not a proxy.
ZT_AudioObject* ZT_AudioObject::addInObject(ZT_AudioObject* object, int64_t blockStamp) {
    if (hasTypeBits(ZT_TYPE_AudioProxy) && parentObject()) {
        return parentObject()->addInObject(object, blockStamp);
    }
    ZT_AudioObject* previousLast = m_lastInObject;
    m_lastInObject = object;
    // A new stamp starts a new list. The last object of the earlier block is then not answered, so
    // entries of two blocks are never chained together.
    if (blockStamp != m_inObjectStamp) {
        m_inObjectStamp = blockStamp;
        m_firstInObject = object;
        return nullptr;
    }
    return previousLast;
}

std::unique_ptr<ZT_AudioObjectMethod> ZT_AudioObject::createScriptMethod(const char (*)[32],
                                                                         int32_t, int32_t) {
    return nullptr;
}

void ZT_AudioObject::printDiagnostics() {
    ZT_STD::printv("----------------------------------------\n");
    ZT_STD::printv("DataDiagnostics Object %s:\n", m_fullName);
    ZT_STD::printv("----------------------------------------\n");
}

void ZT_AudioObject::checkTestValue(const char* label) {
    if (!m_testValue || *m_testValue != 0.0f) ZT_STD::printv("#TEST# %s %s\n", label, m_fullName);
}

namespace {

void setNext(ZT_MidiEventChain* tail, ZT_AudioObject* next) {
    tail->setNextMidiLink(next);
}
void setNext(ZT_GateEventChain* tail, ZT_AudioObject* next) {
    tail->setNextGateLink(next);
}

// Appends every member with `bit` of `object`, its subtree and its following
// siblings behind `tail`, depth first; answers the new tail.
template <class Chain>
Chain* linkChain(ZT_AudioObject* object, Chain* tail, uint32_t bit) {
    for (ZT_AudioObject* o = object; o; o = o->nextSiblingObject()) {
        if (o->hasTypeBits(bit)) {
            setNext(tail, o);
            tail = o;
        }
        // The children's new tail is carried on to the next sibling; without that, the sibling
        // would overwrite the link to the first child member.
        if (o->firstChildObject()) tail = linkChain(o->firstChildObject(), tail, bit);
    }
    return tail;
}

}  // namespace

ZT_MidiEventChain* ZT_AudioObject::linkMidiChain(ZT_MidiEventChain* tail) {
    return linkChain(this, tail, ZT_TYPE_MidiChain);
}

ZT_GateEventChain* ZT_AudioObject::linkGateChain(ZT_GateEventChain* tail) {
    return linkChain(this, tail, ZT_TYPE_GateChain);
}

// ---------------------------------------------------------------- arena

int64_t ZT_AudioObject::sumDataSizes(ZT_AudioObject* object) {
    int64_t sum = 0;
    for (ZT_AudioObject* o = object; o; o = o->nextSiblingObject()) {
        // Size is rounded per copy and then multiplied: 40 bytes become 48, and three copies take
        // 144 bytes or 36 words. The word count stored here is what assignMemory and getDataBlock
        // work with, so this walk has to come first.
        const int64_t own = ZT_roundUp16(o->getDataSize()) * o->m_dataMultiplicity;
        o->m_dataWords = int32_t(own / 4);
        sum += own;
        if (ZT_AudioObject* child = o->firstChildObject()) {
            // The children's sum covers their whole level and is taken once per instance, which
            // reserves the room that replicateInstances fills.
            sum += int64_t(o->m_childInstanceCount) * sumDataSizes(child);
        }
    }
    return sum;
}

int64_t ZT_AudioObject::sumStateSizes(ZT_AudioObject* object) {
    int64_t sum = 0;
    for (ZT_AudioObject* o = object; o; o = o->nextSiblingObject()) {
        // State is counted once per object, whatever the multiplicity or instance count;
        // assignMemory likewise advances the state cursor only once per object.
        const int64_t own = ZT_roundUp16(o->getStateSize());
        o->m_stateWords = int32_t(own / 4);
        sum += own;
        if (ZT_AudioObject* child = o->firstChildObject()) sum += sumStateSizes(child);
    }
    return sum;
}

void ZT_AudioObject::assignMemory(uint8_t*& dataCursor, uint8_t*& stateCursor,
                                  ZT_RenderInfo* renderContext) {
    ZT_AssertNotInRender();
    // The cursors are shared by reference through the whole walk, so blocks follow each other as
    // object, children, next sibling. The buffers must be at least as large as the two size sums.
    m_dataBlock = dataCursor;
    m_stateBlock = stateCursor;
    dataCursor += int64_t(m_dataWords) * 4;
    stateCursor += int64_t(m_stateWords) * 4;
    if (ZT_AudioObject* child = firstChildObject()) {
        child->assignMemory(dataCursor, stateCursor, renderContext);
        const int32_t c = m_childInstanceCount;
        if (c >= 2) {
            // The first instance has been placed by the child's assignMemory, which also ran
            // getProcessData for that level, so the copies include whatever that put in the data
            // blocks. With 4 instances of 96 bytes the cursor has moved 96 and now moves 288 more,
            // which makes the 384 that sumDataSizes counted.
            const int64_t s = sumDataSizes(child);
            child->replicateInstances(c, int32_t(s));
            dataCursor += ((c - 1) * s) & ~int64_t(3);
        }
    }
    if (ZT_AudioObject* next = nextSiblingObject()) {
        next->assignMemory(dataCursor, stateCursor, renderContext);
    }
    // Runs last, when the blocks of this object, its subtree and its following siblings all have
    // their addresses.
    getProcessData(renderContext);
}

void ZT_AudioObject::finishSetupAll() {
    // The object itself comes last: for A with child a1 and next sibling B the order is a1, B, A.
    // An object can therefore count on its subtree and later siblings being finished.
    if (ZT_AudioObject* child = firstChildObject()) child->finishSetupAll();
    if (ZT_AudioObject* next = nextSiblingObject()) next->finishSetupAll();
    finishSetup();
}

// Count and stride go unchanged to the whole subtree and the siblings, because an instance is a
// copy of that entire level. With a stride of 96, a block at offset 16 has its instance 2 at 16 +
// 192 = 208.
void ZT_AudioObject::replicateInstances(int32_t count, int32_t stride) {
    m_instanceStride = stride;
    m_instanceCount = count;
    // Instance 0 is the original and the source for the others. An object without a data block
    // still records count and stride.
    if (m_dataBlock && count >= 2) {
        const size_t bytes = size_t(m_dataWords) * 4;
        for (int32_t k = 1; k < count; ++k) {
            std::memcpy(m_dataBlock + int64_t(k) * stride, m_dataBlock, bytes);
        }
    }
    if (ZT_AudioObject* child = firstChildObject()) child->replicateInstances(count, stride);
    if (ZT_AudioObject* next = nextSiblingObject()) next->replicateInstances(count, stride);
    instancesReplicated();
}

void* ZT_AudioObject::getDataBlock(int32_t part) const {
    if (!m_dataBlock) return nullptr;
    // Steps by one copy, not by the whole block: 36 words in 3 copies give 12 words each, so part
    // 2 starts at byte 96. The part is not checked and must be below the multiplicity.
    return m_dataBlock + int64_t(part) * (m_dataWords / m_dataMultiplicity) * 4;
}

void ZT_AudioObject::prepareAll() {
    // Children of an inactive object are skipped, while the siblings are visited regardless, since
    // each of them decides about its own children.
    if (firstChildObject() && isActive(0)) firstChildObject()->prepareAll();
    if (ZT_AudioObject* next = nextSiblingObject()) next->prepareAll();
    prepare();
}

void ZT_AudioObject::randomizeAll(float amount) {
    if (ZT_AudioObject* child = firstChildObject()) child->randomizeAll(amount);
    if (ZT_AudioObject* next = nextSiblingObject()) next->randomizeAll(amount);
    randomize(amount);
}

// ---------------------------------------------------------------- activity

bool ZT_AudioObject::isActive(int32_t childIndex) {
    // A forced object answers at once without asking its parent, so it stays active below an
    // inactive one. Otherwise all ancestors up to the first forced one must be active too. This
    // version ignores childIndex; the parent is handed the asking module's index so that an
    // override can decide per child.
    if (hasTypeBits(ZT_TYPE_ForceActive)) return true;
    if (parentObject() && !parentObject()->isActive(m_moduleIndex)) return false;
    return isModSourceUsed(m_audioMan ? m_audioMan->getRenderInfo() : nullptr);
}

void ZT_AudioObject::setForceActive(bool on) {
    if (on) {
        m_typeMask |= ZT_TYPE_ForceActive;
    } else {
        m_typeMask &= ~uint32_t(ZT_TYPE_ForceActive);
    }
}

bool ZT_AudioObject::isModSourceUsed(const ZT_RenderInfo* renderInfo) {
    // Only objects gated by their sources depend on usage; others count as used even without
    // render info. A gated object is used as soon as one of its own source bits is set in the
    // usage words.
    if (!hasTypeBits(ZT_TYPE_ModSourceGated) || hasTypeBits(ZT_TYPE_ForceActive)) return true;
    if (!renderInfo) return false;
    // The usage words carry a float exponent above bit 22; the own masks
    // never have those bits.
    return ((m_modUsage[0] & renderInfo->usedSourceWords[0]) |
            (m_modUsage[1] & renderInfo->usedSourceWords[1])) != 0;
}

void ZT_AudioObject::setChannelOffsets(int32_t input, int32_t output) {
    m_inputChannelOffset = input;
    m_outputChannelOffset = output;
}

void ZT_AudioObject::setSideChainBuffer(int32_t sideChain, float* const* buffers,
                                        int32_t channels) {
    // The base stores neither buffers nor channels; a module without side chain support leaves
    // only this log entry.
    ZT_STD::printv(
        "ALERT! ZT_AudioObject::setSideChainBuffer called on side chain agnostic module %s "
        "SideChain: %d\n",
        m_fullName, sideChain);
}
