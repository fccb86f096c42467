// What the machine is: the facts an engine logs once when it is created
// (operating system, processor, cores, clock, memory) and the processor
// feature level its renderers choose from.
//
// Read from uname, cpuid and the kernel's sysfs and sysconf values. Missing
// facts (a virtual machine without cpufreq, a board without DMI) read as 0 or
// an empty text, never as an error.
//
// Thread contract: any thread; querySystemInfo reads files, so not the
// audio thread.
#pragma once

#include <cstdint>
#include <string>

namespace ZT_Platform {

struct SystemInfo {
    std::string osVersion;  // kernel name and release, "Linux 6.1.0-18-amd64"
    std::string cpuVendor;  // "GenuineIntel", "AuthenticAMD"
    std::string cpuBrand;
    std::string machine;  // "x86_64"
    std::string model;    // the board's product name, when the firmware gives one
    int32_t logicalCores = 0;
    int32_t logicalCoresMax = 0;
    int32_t physicalCores = 0;
    int32_t physicalCoresMax = 0;
    uint64_t frequencyHz = 0;
    uint64_t frequencyMinHz = 0;
    uint64_t frequencyMaxHz = 0;
    uint64_t memoryBytes = 0;
    bool hasSSE3 = false;
};

SystemInfo querySystemInfo();

}  // namespace ZT_Platform
