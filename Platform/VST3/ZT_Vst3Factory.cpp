/*
 * Describes a module's registered classes to the host and creates instances of them. Registration
 * fills m_classes; the host reads the records by index and passes a class id to createInstance,
 * which answers with the interface asked for. One ClassInfo serves the three description formats,
 * and the last of them takes its name, vendor and versions as UTF-16.
 */
#include "Platform/VST3/ZT_Vst3Factory.h"

#include "Platform/VST3/ZT_Vst3String.h"

namespace ZT_Vst3 {

PluginFactory::PluginFactory(FactoryInfo info)
    : m_info(std::move(info)), m_face(&Bind::kPluginFactory3<PluginFactory>, this) {
    // Each factory table extends the one before it, so a single face can answer all three ids.
    addFace(IPluginFactory3::iid, &m_face);
    addFace(IPluginFactory2::iid, &m_face);
    addFace(IPluginFactory::iid, &m_face);
}

PluginFactory::~PluginFactory() {
    // The hook runs before the members are destroyed, so it can still read the factory.
    if (m_destroyHook) m_destroyHook(this);
}

// The pointer leads into m_classes and lasts only until the next registerClass, which may move the
// elements.
const ClassInfo* PluginFactory::classAt(int32 index) const {
    return index >= 0 && index < static_cast<int32>(m_classes.size())
               ? &m_classes[static_cast<std::size_t>(index)]
               : nullptr;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    copyAscii(m_info.vendor, info->vendor);
    copyAscii(m_info.url, info->url);
    copyAscii(m_info.email, info->email);
    info->flags = m_info.flags;
    return kResultOk;
}

namespace {
// The fields every version of the class record starts with.
template <class Record>
void fillHead(const ClassInfo& c, Record& info) {
    // Zeroing has to come first, as it wipes the whole record; the callers add their own fields
    // after fillHead.
    std::memset(&info, 0, sizeof(info));
    std::memcpy(info.cid, c.cid.bytes, 16);
    info.cardinality = c.cardinality;
    copyAscii(c.category, info.category);
}
}  // namespace

tresult PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    const ClassInfo* c = classAt(index);
    if (c == nullptr || info == nullptr) return kInvalidArgument;
    fillHead(*c, *info);
    copyAscii(c->name, info->name);
    return kResultOk;
}

tresult PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const ClassInfo* c = classAt(index);
    if (c == nullptr || info == nullptr) return kInvalidArgument;
    fillHead(*c, *info);
    copyAscii(c->name, info->name);
    info->classFlags = c->classFlags;
    copyAscii(c->subCategories, info->subCategories);
    copyAscii(c->vendor, info->vendor);
    copyAscii(c->version, info->version);
    copyAscii(c->sdkVersion, info->sdkVersion);
    return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const ClassInfo* c = classAt(index);
    if (c == nullptr || info == nullptr) return kInvalidArgument;
    fillHead(*c, *info);
    copyUtf16(c->name, info->name);
    info->classFlags = c->classFlags;
    copyAscii(c->subCategories, info->subCategories);
    copyUtf16(c->vendor, info->vendor);
    copyUtf16(c->version, info->version);
    copyUtf16(c->sdkVersion, info->sdkVersion);
    return kResultOk;
}

tresult PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    for (const ClassInfo& c : m_classes) {
        // An entry without a create function counts as no match, so the search goes on to later
        // entries with the same id.
        if (!c.cid.matches(cid) || c.create == nullptr) continue;
        Object* instance = c.create(c.context);
        if (instance == nullptr) return kOutOfMemory;
        const tresult r = instance->queryInterface(iid, obj);
        // The count is 1 after create, 2 after a successful query and 1 after this release, now
        // the caller's. If the query failed, the release drops the last reference and the instance
        // goes away.
        instance->release();  // the creation reference; the answer holds its own
        // Whatever error the query gave, the host sees kNoInterface.
        return r == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

tresult PluginFactory::setHostContext(FUnknown* context) {
    m_hostContext = Ptr<FUnknown>::share(context);
    return kResultOk;
}

}  // namespace ZT_Vst3
