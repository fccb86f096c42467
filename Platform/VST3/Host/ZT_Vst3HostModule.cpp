/*
 * Turns a path to a VST3 bundle or library into a loaded module with a cached list of its classes.
 * A module object is created only after ModuleEntry has succeeded, so from then on its destructor
 * does all the unwinding, while earlier failures close the library by hand. A module made from an
 * in-process factory keeps a null library handle, which makes the destructor skip ModuleExit and
 * dlclose. Both routes end in one read of the factory, and lookups then use only the cached
 * records.
 */
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"

#include "Platform/VST3/ZT_Vst3String.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace ZT_Vst3 {

namespace {

#if defined(__x86_64__)
constexpr const char* kArchFolder = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* kArchFolder = "aarch64-linux";
#else
constexpr const char* kArchFolder = "unknown-linux";
#endif

// The size test comes first because the unsigned subtraction would wrap for a string shorter than
// `tail`.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isDirectory(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Stops at the first zero or at `capacity`, so a field filled to its last byte without a
// terminator is not read past its end.
std::string fixed(const char* field, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && field[n] != 0) ++n;
    return std::string(field, n);
}

}  // namespace

// Works on the text alone: on x86-64 "/p/Gain.vst3/" gives
// "/p/Gain.vst3/Contents/x86_64-linux/Gain.so". Trailing slashes go first, since otherwise the
// part after the last slash, the stem, would be empty.
std::string HostModule::libraryPath(const std::string& bundlePath) {
    std::string bundle = bundlePath;
    while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
    const std::size_t slash = bundle.find_last_of('/');
    std::string stem = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    if (endsWith(stem, ".vst3")) stem.resize(stem.size() - 5);
    return bundle + "/Contents/" + kArchFolder + "/" + stem + ".so";
}

std::shared_ptr<HostModule> HostModule::load(const std::string& path, std::string& error) {
    std::string library = path;
    if (isDirectory(path)) library = libraryPath(path);
    if (!isFile(library)) {
        error = "no VST3 module library at " + library;
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL keeps
    // this module's symbols from resolving references in libraries loaded afterwards.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        error = std::string("cannot load ") + library + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    // All three are looked up before any is called, so a missing one needs only dlclose and no
    // ModuleExit.
    auto entry = reinterpret_cast<bool (*)(void*)>(::dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(::dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(::dlsym(handle, "GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr) {
        error = library + " lacks one of ModuleEntry, ModuleExit, GetPluginFactory";
        ::dlclose(handle);
        return nullptr;
    }
    if (!entry(handle)) {
        error = library + ": ModuleEntry failed";
        ::dlclose(handle);
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it. Handle and exit function
    // are stored before the factory is requested, so that an early return unwinds fully.
    std::shared_ptr<HostModule> m(new HostModule);
    m->m_library = handle;
    m->m_exit = exit;
    m->m_factory = Ptr<IPluginFactory>::adopt(getFactory());
    if (!m->m_factory) {
        error = library + ": GetPluginFactory gave no factory";
        return nullptr;  // the destructor calls ModuleExit and closes the library
    }
    m->readClasses();
    return m;
}

std::shared_ptr<HostModule> HostModule::fromFactory(IPluginFactory* factory) {
    if (factory == nullptr) return nullptr;
    std::shared_ptr<HostModule> m(new HostModule);
    m->m_factory = Ptr<IPluginFactory>::adopt(factory);
    m->readClasses();
    return m;
}

HostModule::~HostModule() {
    // The factory's code lives in the library, so it must be released before ModuleExit and
    // dlclose; left to member destruction, the release would run after the library was closed.
    m_factory.reset();
    if (m_library != nullptr) {
        if (m_exit) m_exit();
        ::dlclose(m_library);
    }
}

void HostModule::readClasses() {
    PFactoryInfo fi;
    std::memset(&fi, 0, sizeof(fi));
    if (m_factory->getFactoryInfo(&fi) == kResultOk) {
        m_vendor = fixed(fi.vendor, sizeof(fi.vendor));
        m_url = fixed(fi.url, sizeof(fi.url));
        m_email = fixed(fi.email, sizeof(fi.email));
        m_factoryFlags = fi.flags;
    }
    auto f2 = Ptr<IPluginFactory2>::query(m_factory.get());
    auto f3 = Ptr<IPluginFactory3>::query(m_factory.get());
    const int32 n = m_factory->countClasses();
    for (int32 i = 0; i < n; ++i) {
        HostClassInfo c;
        PClassInfoW w;
        PClassInfo2 i2;
        PClassInfo i1;
        // The richest record wins, chosen for each class separately: a failed Unicode query falls
        // back to PClassInfo2, then to PClassInfo.
        if (f3 && f3->getClassInfoUnicode(i, &w) == kResultOk) {
            c.cid = Uid::fromBytes(w.cid);
            c.cardinality = w.cardinality;
            c.category = fixed(w.category, sizeof(w.category));
            // The limit counts UTF-16 units, not bytes: sizeof(w.name) would be 128 for these 64
            // units.
            c.name = toUtf8(w.name, 64);
            c.classFlags = w.classFlags;
            c.subCategories = fixed(w.subCategories, sizeof(w.subCategories));
            c.vendor = toUtf8(w.vendor, 64);
            c.version = toUtf8(w.version, 64);
            c.sdkVersion = toUtf8(w.sdkVersion, 64);
        } else if (f2 && f2->getClassInfo2(i, &i2) == kResultOk) {
            c.cid = Uid::fromBytes(i2.cid);
            c.cardinality = i2.cardinality;
            c.category = fixed(i2.category, sizeof(i2.category));
            c.name = fixed(i2.name, sizeof(i2.name));
            c.classFlags = i2.classFlags;
            c.subCategories = fixed(i2.subCategories, sizeof(i2.subCategories));
            c.vendor = fixed(i2.vendor, sizeof(i2.vendor));
            c.version = fixed(i2.version, sizeof(i2.version));
            c.sdkVersion = fixed(i2.sdkVersion, sizeof(i2.sdkVersion));
        } else if (m_factory->getClassInfo(i, &i1) == kResultOk) {
            // This record has no flags, sub-categories, vendor or versions, so those fields keep
            // their defaults.
            c.cid = Uid::fromBytes(i1.cid);
            c.cardinality = i1.cardinality;
            c.category = fixed(i1.category, sizeof(i1.category));
            c.name = fixed(i1.name, sizeof(i1.name));
        } else {
            // A class that no query describes is skipped, so an index in m_classes can be lower
            // than the factory's own index.
            continue;
        }
        m_classes.push_back(std::move(c));
    }
}

// The result points into m_classes, so it must not be used after the module is gone.
const HostClassInfo* HostModule::findClass(const std::string& name,
                                           const std::string& category) const {
    for (const HostClassInfo& c : m_classes)
        if (c.category == category && (name.empty() || c.name == name)) return &c;
    return nullptr;
}

}  // namespace ZT_Vst3
