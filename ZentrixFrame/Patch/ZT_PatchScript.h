// The hand-over of script blocks from the patch reader to a script machine.
//
// A patch text may carry blocks of the framework's script language, from
// "<?" (anywhere outside quoted text) to "?>". The reader makes one
// ZT_PatchScript per read at the first block (ZT_ParaMan::createPatchScript),
// hands it the text behind each "<?", goes on behind the characters the
// block used, and at the end of the read asks it to log its variables and
// destroys it. While the framework has no script machine, createPatchScript
// answers none and the reader skips each block up to its "?>".
//
// Thread contract: the reader's thread (main thread); one object per read,
// never shared between reads.
#pragma once

#include <cstdint>

class ZT_PatchScript {
public:
    virtual ~ZT_PatchScript() = default;

    // Compiles the block that starts at `text` (the first character behind
    // "<?") and runs it when it compiles. The block ends at its "?>" or at
    // the end of the text; at most `available` characters may be read.
    // `line` is the reader's line number on entry and the machine's line
    // counter on return. Answers the characters used, "?>" included
    // (0 to available).
    virtual int32_t run(const char* text, int32_t available, int32_t& line) = 0;

    // Writes every script variable to the debug log (the end of the read).
    virtual void logVariables() = 0;
};
