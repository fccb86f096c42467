// File name and path utilities that every preset-saving and -loading path
// shares: known extensions, joining folder, name and extension, names that
// are safe as file names, and free names by numbering ("Init 2", "Init 3").
//
// Thread contract: any thread except the audio thread (they allocate and
// query the file system).
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ZT_STD {

// Extension lists: extensions without dots, separated by commas.
inline constexpr const char* kPresetExtensions = "vpt,aupreset,vstpreset,fxp,fxb,nksf,nksfx";
inline constexpr const char* kVst3StateExtensions = "vstpreset,fxp,fxb,vpt";

// Cuts the first listed extension that ends the name ('.' and the extension,
// case-sensitive, each extension up to its first 30 characters) and is
// shorter than the name. At most one extension is removed.
void stripExtension(std::string& name, const char* extensionList);

// folder / (name + extension), with a '.' between them unless the extension
// starts with one. An empty extension adds nothing.
boost::filesystem::path makeFilePath(const boost::filesystem::path& folder, const std::string& name,
                                     const std::string& extension);

// False when the name holds one of  " % * / : < = > ? \ |  (an empty name is
// valid). '=' and '%' are refused although file systems take them.
bool isValidFileName(std::string_view name);
// A copy with every forbidden character replaced by a blank.
std::string makeValidFileName(std::string_view name);

// folder / name if nothing exists there, else the first free
// folder / nameMaker(counter) for counter, counter + 1, ... up to 9998.
// Never throws: when no name is free, or on a file-system error, the error
// is logged and the result is empty.
std::optional<boost::filesystem::path> uniquePath(const boost::filesystem::path& folder,
                                                  const std::string& name,
                                                  const std::function<std::string(int)>& nameMaker,
                                                  int counter);

// The first numbered variant of `name` that does not exist in `folder`:
// "Init" gives "Init 2", "Init 5" is tried as it is first, "Take 007"
// continues as "Take 008". Candidates (number and extension included) are
// kept shorter than `maxLength` by cutting the end of the base; when the
// limit leaves no room for any base, the candidate is the number and the
// extension alone, even if that is not shorter.
void nextNumberedName(boost::filesystem::path& out, const boost::filesystem::path& folder,
                      const std::string& name, size_t maxLength, const std::string& extension);

}  // namespace ZT_STD
