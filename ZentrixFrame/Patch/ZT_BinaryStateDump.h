// The binary-state dump: the whole state buffer written as a C array
// declaration, for building a default state into the product. Written when
// the engine option "print binary state" is on (the "!PRINT_BINARY_STATE"
// directive), into the maker's data folder, as "<sub name>.<version in hex>.state.h".
//
// Thread contract: the patch writer's thread (main thread); file I/O.
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

namespace ZT_BinaryStateDump {

// The dump file's name: "{}.{:X}.state.h" with the product's sub name and
// its version.
std::string fileName(const char* subName, uint32_t version);

// Writes state[0 .. length) into folder/fileName(subName, version):
//
//     int initStateSize = <length>;
//
//     char init_state[] = {
//     <newline before byte 0 and before every 32nd byte after it>
//     <each byte as a signed decimal followed by a comma>
//     };
//
// The caller finds the folder (the maker's data folder of the user domain)
// and passes nothing when there is none. Logs the "BINARY STATE" banner;
// returns false, logging "can't do that file thing", when the file cannot be
// written or the name would leave the folder.
bool write(const boost::filesystem::path& folder, const char* subName, uint32_t version,
           const char* state, int32_t length);

}  // namespace ZT_BinaryStateDump
