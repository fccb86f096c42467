// The outside headers nearly every unit of test code reads, precompiled once
// for all of them in the sanitizer build (zt_test_code, ZT_TEST_PCH). Only
// headers of other projects go here: ours change with every edit, and one
// here would recompile every test unit.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/filesystem.hpp>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
