// What the unpack and pack jobs share: the end of a job, the overwrite
// question, and putting a finished result in place.
//
// Neither job writes at its destination until its result is complete. The
// destination is reached by the one path walk (ZentrixFrame/Files/
// ZT_WritePlace.h), the result made inside a hidden work folder in the
// folder the walk holds (same file system, a name no other writer shares,
// ZT_WorkFolder.h), and only then moved in with a rename in that folder
// that never replaces anything: a link on the way that changes meanwhile
// changes nothing. When the
// user chose "Replace", the old destination goes to the trash at that
// moment, not before: a package that turns out damaged half way, a full
// disk or a crash leaves the old folder or package as it was, and at worst
// a hidden ".<name>.<job>-XXXXXX" folder beside it.
//
// Thread contract: everything here runs on the job thread, except the
// question's body, which the context's poll runs on the main thread.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"

#include <boost/filesystem/path.hpp>
#include <memory>
#include <string>

namespace ZT_FileArchive::detail {

// The context's `answer` as the unpack and pack jobs use it.
enum PackAnswer : int { kPackSkip = 1, kPackReplace = 3, kPackAsk = 4 };

// Ends a job exactly once, on every way out: the progress is finished, then
// the context's state becomes 3, after which the job touches neither.
struct PackJobEnd {
    Progress& progress;
    ThreadContext& context;
    ~PackJobEnd() {
        progress.finish();
        context.setFinished();
    }
};

// Asks the user, on the main thread, what to do about `existing`: stores
// 3 for "Replace", 1 for anything else (a cancelled question skips too).
void askOverwrite(PackThreadContext& context, const boost::filesystem::path& existing);

// The job's answer about `existing`, asking first when the answer is still
// "ask". True: replace it; false: skip the item.
bool replaceExisting(PackThreadContext& context, const boost::filesystem::path& existing);

// `path` with one trailing "/" removed ("/" stays).
boost::filesystem::path withoutTrailingSeparator(const boost::filesystem::path& path);

// Something is at the end of the walk `place` (a link that leads nowhere
// counts: nothing is ever put in place of it without the user's word).
bool somethingAt(const ZT_STD::WritePlace& place);

// A hidden work folder in the folder the walk `place` holds, for its name
// (ZT_WorkFolder.h), `shownFolder` naming that folder in messages; null
// with the reason in `error` when it cannot be made.
std::unique_ptr<ZT_WorkFolder> workFolderBeside(const ZT_STD::WritePlace& place,
                                                const boost::filesystem::path& shownFolder,
                                                const std::string& job, std::string& error);

// Moves the finished `item` of `work` to the name the walk `place` holds,
// in its folder; `destination` is that place as messages show it. With
// `replace`, whatever is at `destination` goes to the trash first; a
// failed trash move keeps it and fails. The rename never replaces:
// something that appeared there in the meantime is kept and the move
// fails. Empty on success, else the reason.
std::string moveResultInPlace(const ZT_WorkFolder& work, const std::string& item,
                              const ZT_STD::WritePlace& place,
                              const boost::filesystem::path& destination, bool replace);

}  // namespace ZT_FileArchive::detail
