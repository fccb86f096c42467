// The engine's controller layout for NKS controller pages: pages of named
// sections of named places, each place linked to a published parameter or
// empty. The engine fills them (ZT_AudioMan::getControllerLayout) and
// ControllerAssignmentChunk::buildFromLayout turns them into "NICA" pages.
//
// Thread contract: plain values, used on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One place in a section. `value` is the published index of the parameter
// the place controls (the host-visible number that becomes the slot's "id"),
// or emptyPlace for a place that controls nothing.
class ZT_ControllerLayoutParameter {
public:
    static constexpr int64_t emptyPlace = -1;

    ZT_ControllerLayoutParameter(std::string name, int64_t value)
        : name(std::move(name)), value(value) {}
    virtual ~ZT_ControllerLayoutParameter() = default;
    ZT_ControllerLayoutParameter(const ZT_ControllerLayoutParameter&) = default;
    ZT_ControllerLayoutParameter& operator=(const ZT_ControllerLayoutParameter&) = default;

    bool isLinked() const { return value >= 0; }

    std::string name;
    int64_t value;
};

class ZT_ControllerLayoutPageSection {
public:
    explicit ZT_ControllerLayoutPageSection(
        std::string name, std::vector<ZT_ControllerLayoutParameter> parameters = {})
        : name(std::move(name)), parameters(std::move(parameters)) {}
    virtual ~ZT_ControllerLayoutPageSection() = default;
    ZT_ControllerLayoutPageSection(const ZT_ControllerLayoutPageSection&) = default;
    ZT_ControllerLayoutPageSection& operator=(const ZT_ControllerLayoutPageSection&) = default;

    std::string name;
    std::vector<ZT_ControllerLayoutParameter> parameters;
};

// One controller page: at most 8 places over all its sections.
struct ZT_ControllerLayoutPage {
    std::string name;
    std::vector<ZT_ControllerLayoutPageSection> sections;
};
