// NKS_File: reads an NKS preset file into an NKS_Data and writes one out.
//
// An NKS file is a RIFF file of form "NIKS" (".nksf" instrument presets,
// ".nksfx" effect presets) with four chunks: "NISI" (sound info map),
// "NICA" (controller pages map), "PLID" (plug-in id map), each a little-endian
// uint32 version word followed by one MessagePack map, and "PCHK", a version
// word followed by the plug-in's state bytes. Written files hold exactly
// those four, in that order, with version 1; on reading, chunks are found by
// ID in any order (the later of two with one ID counts) and any version word
// is accepted and kept here.
//
// RIFF access is libgig's RIFF module. These files are outside input, and
// libgig trusts the sizes in them: a RIFF size beyond the end of the file
// makes it list phantom chunks up to the announced end (a 40-byte file
// claiming 2 GB still ran after 60 s, at 860 MB), and a lying chunk size
// makes it allocate the claimed size. So before libgig lists or loads
// anything, the sizes are checked against the file, and such files fail with
// a FormatException. libgig's own RIFF::Exception is not a std::exception; it
// never leaves this class (reading: becomes a FormatException, writing: a
// ZT_Exception, each with libgig's message).
//
// Failures (all std::exception): NullPointerException, FormatException
// ("Not a NKS file", "Broken NKS file (missing NISI chunk)" and the like),
// and whatever the chunk maps throw (MsgPackChunk.h, the chunk types).
//
// Thread contract: an NKS_File and its NKS_Data live on the stack of one
// call on one thread; never the audio thread (file I/O, allocation).
#pragma once

#include <cstdint>
#include <string>

namespace RIFF {
class File;
}
class NKS_Data;

class NKS_File {
public:
    // Neither is owned. Throws NullPointerException for a null `data`, then
    // for a null `riff`, and FormatException "Not a NKS file" when the form
    // type is not "NIKS". For writing, `riff` is a new RIFF file of form
    // "NIKS".
    NKS_File(RIFF::File* riff, NKS_Data* data);
    virtual ~NKS_File();

    // Fills the data from the file: "NISI", "NICA", "PLID" (each decoded and
    // validated), then "PCHK".
    void readChunks();
    // Packs the data into the four chunks and saves the file under `path`.
    // Packing validates first, so invalid data leaves no file behind.
    void writeChunks(const std::string& path);

    // Opens the file at `path` and reads it into `data`.
    static void readFile(const std::string& path, NKS_Data& data);
    // Writes `data` as a new NKS file at `path` (an existing file is
    // replaced).
    static void writeFile(const std::string& path, NKS_Data& data);

    RIFF::File* riff;
    NKS_Data* data;
    uint32_t soundInfoVersion = 1;
    uint32_t controllerAssignmentVersion = 1;
    uint32_t pluginInfoVersion = 1;
    uint32_t pluginStateVersion = 1;

private:
    void readAll();
    void writeAll(const std::string& path);
};
