#include "ZentrixFrame/SmartEnum.h"

SmartEnum::SmartEnum(std::string name) : name(std::move(name)) {}

SmartEnum::~SmartEnum() = default;

void SmartEnum::registerValue(SmartEnum* value) {
    values.push_back(value);
}

void SmartEnum::ensurePopulated() {
    std::call_once(populated, [this] { populate(); });
}

const std::vector<SmartEnum*>& SmartEnum::getValues() {
    ensurePopulated();
    return values;
}

SmartEnum* SmartEnum::findByName(const std::string& wanted) {
    ensurePopulated();
    for (SmartEnum* value : values) {
        if (value->name == wanted) return value;
    }
    return nullptr;
}
