// Python's plistlib as an independent property-list reader and writer for
// the tests (it shares no code with libplist). Values are compared as JSON
// in one canonical form on both sides: dictionaries as objects, arrays as
// arrays, and every leaf as {"string": s}, {"integer": n}, {"real": x},
// {"bool": b} or {"data": "<hex>"}.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <boost/filesystem.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace ZT_Test {

// The interpreter, or an empty string when /usr/bin/python3 with plistlib
// is not there (tests then skip with a message).
const std::string& pythonForPlists();

// The property list in `file` as Python reads it; nullopt with *error set
// when Python refuses it.
std::optional<nlohmann::json> readPlistWithPython(const boost::filesystem::path& file,
                                                  std::string* error);

// Has Python write `pythonValue` (a Python expression) to `file` as an XML
// or binary property list.
bool writePlistWithPython(const boost::filesystem::path& file, const std::string& pythonValue,
                          bool binary, std::string* error);

// A CF value in the canonical form.
nlohmann::json cfToJson(CFTypeRef value);

}  // namespace ZT_Test
