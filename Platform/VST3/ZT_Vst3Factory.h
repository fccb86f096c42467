// The plug-in factory a module hands to the host (IPluginFactory, 2 and 3 in
// one face): the vendor information, the classes the module offers with
// their descriptions, and their creation.
//
// Thread contract: classes are registered before the factory is handed out;
// after that every operation is read-only apart from setHostContext, and the
// host calls them on its main thread.
#pragma once

#include "Platform/VST3/ZT_Vst3Bindings.h"

#include <string>
#include <vector>

namespace ZT_Vst3 {

struct FactoryInfo {
    std::string vendor;
    std::string url;
    std::string email;
    int32 flags = kUnicode;
};

struct ClassInfo {
    Uid cid;
    int32 cardinality = kManyInstances;
    std::string category = kVstAudioEffectClass;
    std::string name;
    uint32 classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion = kVstVersionString;
    // Makes a new instance holding one reference (for the factory, which
    // hands the caller the interface it asked for); null on failure.
    Object* (*create)(void* context) = nullptr;
    void* context = nullptr;
};

class PluginFactory : public Object {
public:
    explicit PluginFactory(FactoryInfo info);
    ~PluginFactory() override;
    IPluginFactory3* face() { return &m_face; }

    void registerClass(ClassInfo info) { m_classes.push_back(std::move(info)); }
    // Called from the destructor (the module forgets its process-wide
    // factory there).
    void setDestroyHook(void (*hook)(PluginFactory*)) { m_destroyHook = hook; }
    FUnknown* hostContext() const { return m_hostContext.get(); }

    // IPluginFactory, 2, 3. Indices outside 0 .. count-1 and null records
    // answer kInvalidArgument; an unknown class id, or an instance without
    // the asked interface, answers kNoInterface with a null object.
    tresult getFactoryInfo(PFactoryInfo* info);
    int32 countClasses() { return static_cast<int32>(m_classes.size()); }
    tresult getClassInfo(int32 index, PClassInfo* info);
    tresult createInstance(FIDString cid, FIDString iid, void** obj);
    tresult getClassInfo2(int32 index, PClassInfo2* info);
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info);
    tresult setHostContext(FUnknown* context);

private:
    const ClassInfo* classAt(int32 index) const;

    FactoryInfo m_info;
    std::vector<ClassInfo> m_classes;
    Ptr<FUnknown> m_hostContext;
    void (*m_destroyHook)(PluginFactory*) = nullptr;
    Face<IPluginFactory3> m_face;
};

}  // namespace ZT_Vst3
