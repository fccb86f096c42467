/*
 * Fills one SystemInfo from uname, the DMI and cpufreq files, cpuid and sysconf, so that a source
 * that is absent leaves the other facts in place. querySystemInfo runs the helpers in sequence;
 * the configured processor count must be read before physicalCoresOf, whose loop it bounds.
 * Nothing is cached, so each call reads the files again.
 */
#include "Platform/ZT_SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ZT_Platform {

namespace {

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    // A file that cannot be opened gives an empty text, which kilohertzFile and physicalCoresOf
    // take as absent.
    if (in) std::getline(in, line);
    return line;
}

uint64_t kilohertzFile(const char* path) {
    const std::string text = firstLine(path);
    // The files count in kHz: "2400000" becomes 2400000000 Hz. Text without a number makes stoull
    // throw, which querySystemInfo catches.
    return text.empty() ? 0 : std::stoull(text) * 1000u;
}

// Distinct (package, core) pairs among the processors present.
int32_t physicalCoresOf(int32_t logical) {
    std::set<std::pair<std::string, std::string>> cores;
    for (int32_t i = 0; i < logical; ++i) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(i) + "/topology/";
        const std::string core = firstLine((base + "core_id").c_str());
        if (core.empty()) continue;
        // Core ids can repeat across packages, hence the pair; threads of one core share it, so 8
        // processors with two threads per core leave 4 entries.
        cores.emplace(firstLine((base + "physical_package_id").c_str()), core);
    }
    return cores.empty() ? logical : int32_t(cores.size());
}

void readCpuid(SystemInfo& info) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        char vendor[13];
        // Leaf 0 spells the vendor in the order EBX, EDX, ECX, not in register order.
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        vendor[12] = 0;
        info.cpuVendor = vendor;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) info.hasSSE3 = (c & bit_SSE3) != 0;
    char brand[49] = {};
    // EAX here is the highest extended leaf; the brand takes three, 16 bytes each, so 48 plus the
    // NUL that the zeroed array keeps.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            unsigned r[4];
            __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
            std::memcpy(brand + 16 * leaf, r, 16);
        }
        info.cpuBrand = brand;
        const size_t start = info.cpuBrand.find_first_not_of(' ');
        info.cpuBrand = start == std::string::npos ? "" : info.cpuBrand.substr(start);
    }
#else
    (void)info;
#endif
}

}  // namespace

SystemInfo querySystemInfo() {
    SystemInfo info;
    utsname names{};
    if (uname(&names) == 0) {
        info.osVersion = std::string(names.sysname) + " " + names.release;
        info.machine = names.machine;
    }
    info.model = firstLine("/sys/devices/virtual/dmi/id/product_name");
    readCpuid(info);
    info.logicalCores = int32_t(sysconf(_SC_NPROCESSORS_ONLN));
    info.logicalCoresMax = int32_t(sysconf(_SC_NPROCESSORS_CONF));
    info.physicalCores = physicalCoresOf(info.logicalCoresMax);
    info.physicalCoresMax = info.physicalCores;
    try {
        info.frequencyHz = kilohertzFile("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq");
        info.frequencyMinHz =
            kilohertzFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_min_freq");
        info.frequencyMaxHz =
            kilohertzFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    } catch (...) {
        // A file that holds no number: the clock stays unknown (0).
    }
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) info.memoryBytes = uint64_t(pages) * uint64_t(pageSize);
    return info;
}

}  // namespace ZT_Platform
