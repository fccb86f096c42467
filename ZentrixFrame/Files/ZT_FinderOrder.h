// The order in which the desktop's file manager lists names: case-, width-
// and accent-insensitive first, digit runs compared by their value, so that
// "Bank 2" < "bank 3" < "Bank 10".
//
// A name is compared on three levels, each only breaking ties of the one
// before:
//   1. its NFKD form, case-folded, without combining marks (utf8proc), with
//      every run of ASCII digits standing for its value (leading zeros carry
//      no weight; numbers of any length are compared exactly, never through
//      an integer that could overflow);
//   2. the same with the combining marks kept ("e" < "é" < "f");
//   3. the bytes, so that different names never compare equal.
// Texts that are not valid UTF-8 are compared by their bytes on levels 1
// and 2 as well.
//
// Thread contract: any thread; no shared state.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstddef>
#include <string_view>
#include <vector>

// True when `a` sorts before `b`.
bool compareFinderOrder(std::string_view a, std::string_view b);
// The same with every key made through utf8proc, ASCII names too: the
// reference of the ASCII fast path, for tests.
bool compareFinderOrderReference(std::string_view a, std::string_view b);

// The same order as -1 (a first), 0 (equal) or 1 (b first): the names the
// preset tree sorts. Two names that differ only in letter case are never
// equal (level 3).
int compareLocalized(std::string_view a, std::string_view b);

// The positions of `names` in the order of compareFinderOrder (different
// names never compare equal, so the order is complete). Each name's sort key
// is made once, not once per comparison.
std::vector<size_t> finderOrderOf(const std::vector<std::string_view>& names);
// The positions of the first `count` names in that order (all of them when
// there are fewer): a first page of a long list without sorting the rest.
std::vector<size_t> finderOrderOf(const std::vector<std::string_view>& names, size_t count);

// The entries of `folder` (full paths, files and folders) whose names do not
// begin with ".", sorted with compareFinderOrder. Empty when the folder does
// not exist or is no folder (links followed); a status or a folder that
// cannot be read throws boost::filesystem::filesystem_error.
std::vector<boost::filesystem::path> listDirectorySorted(const boost::filesystem::path& folder);
