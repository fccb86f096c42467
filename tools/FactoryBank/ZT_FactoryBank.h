// The product's factory content, made by a program (pulsemire-factory-bank)
// rather than kept by hand: the factory bank of patches and the tuning
// files, in the local-domain layout of Content/ in the source tree:
//
//   Audio/Presets/Vorn/Pulsemire/Factory/<folder>/<name>.vpt
//   Vorn/Tunefiles/<name>.tun
//   Vorn/Pulsemire/Scripts/Pulsemire_Presets.tags, Pulsemire.nksmap (by hand)
//
// A patch is a table of values over the built-in default patch, written by
// the product's own patch writer from a fresh engine, and given its meta
// block (bank "Factory", author "Vorn", a description and tags of our own
// tag set) by the meta header writer. A tuning is a table of 128 absolute
// pitches in cents, computed from its ratios or steps.
//
// Thread contract: one thread (each patch builds and engages an engine on
// it, outside any render).
#pragma once

#include <array>
#include <boost/filesystem/path.hpp>
#include <string>
#include <vector>

namespace Pulsemire::FactoryBank {

// One patch of the bank.
struct Patch {
    const char* folder;       // below Factory/
    const char* name;         // the file name without ".vpt"
    const char* description;  // the meta block's description
    const char* categories;   // "<sub-group>:<tag>, ..." of the "Categories" group
    const char* features;     // names of the "Features" group, comma-separated
    const char* character;    // names of the "Character" group
    // Values over the default patch: "<module> <short>=<value> ...; <module> ...".
    const char* values;
    // How its check render plays it: one note held for `holdSeconds`, at
    // `key` (MIDI), with a tail of `tailSeconds`.
    int key;
    double holdSeconds, tailSeconds;
};

// The bank, in the order of its files.
const std::vector<Patch>& patches();

// One tuning file: its name (without ".tun"), a title and the absolute
// pitch of every MIDI note in cents (equal temperament: note n at 100 n).
struct Tuning {
    std::string name, title, explanation;
    std::array<double, 128> cents;
};
std::vector<Tuning> tunings();

// The text of a ".tun" file for a tuning.
std::string tuningFileText(const Tuning& tuning);

// The patch text of a patch (no meta block yet): the default patch with the
// patch's values set, as the engine writes its state. Values naming a
// parameter the engine does not have, or a value outside its range, are
// problems.
std::string patchText(const Patch& patch, std::vector<std::string>& problems);

// Relative paths (local-domain layout) of a patch and of a tuning.
std::string patchPath(const Patch& patch);
std::string tuningPath(const Tuning& tuning);

// Writes the bank and the tuning files below `root`, naming tags through the
// definition and mapping files in `scripts`. Returns the relative paths
// written; `problems` receives what went wrong (a missing parameter, a tag
// the tag set does not have, a file that could not be written).
std::vector<std::string> writeContent(const boost::filesystem::path& root,
                                      const boost::filesystem::path& scripts,
                                      std::vector<std::string>& problems);

// Compares the content written now with the files below `checkedIn`: the
// relative paths that differ, are missing, or are there without being
// written any more. Empty when the checked-in content is current.
std::vector<std::string> compareContent(const boost::filesystem::path& checkedIn,
                                        std::vector<std::string>& problems);

// Copies the checked-in content below `source` to `destination` and builds
// the tags database beside the definition file there.
bool stageContent(const boost::filesystem::path& source, const boost::filesystem::path& destination,
                  std::vector<std::string>& problems);

// Why staging `source` into `destination` would lose content it copies, or
// empty: the stage replaces the bank's and the tunings' folders of the
// destination whole, so a destination that is the source (itself, through
// a link, or in one of the content's folders) or holds the source below one
// of those folders would remove what it was to copy. One line.
std::string stageOverlapProblem(const boost::filesystem::path& source,
                                const boost::filesystem::path& destination);

// The local-domain folders of the content.
extern const char* const kFactoryFolder;    // "Audio/Presets/Vorn/Pulsemire/Factory"
extern const char* const kTunefilesFolder;  // "Vorn/Tunefiles"
extern const char* const kScriptsFolder;    // "Vorn/Pulsemire/Scripts"

}  // namespace Pulsemire::FactoryBank
