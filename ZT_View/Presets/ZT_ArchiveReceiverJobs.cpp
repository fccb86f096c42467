// ZT_ArchiveReceiver: the Shift drops, verify-then-pack of soundset source
// folders and unpacking of soundset packages. Both jobs ask before they
// replace an existing package or folder (answer 4: once per job).
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"

#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"

namespace {

std::string nameFieldOf(const char* field, size_t capacity) {
    return std::string(ZT_FolderLocatorDetail::nameField(field, capacity));
}

}  // namespace

void ZT_ArchiveReceiver::startVerifyAndPack(const std::vector<boost::filesystem::path>& folders) {
    auto context = std::make_shared<ZT_FileArchive::VerifyThreadContext>();
    context->answer = 4;
    std::shared_ptr<ZT_FileArchive::Progress> progress = startProgress();
    const ZT_ProcessDescription& description = m_viewManager->getProcessDescription();
    context->makerName = nameFieldOf(description.manufacturer, sizeof description.manufacturer);
    context->productName = nameFieldOf(description.main, sizeof description.main);
    context->alternativeName = nameFieldOf(description.sub, sizeof description.sub);
    context->isSynth = description.isSynth != 0;
    context->viewManager = m_viewManager;
    context->standalone = 0;
    m_context = context;
    try {
        ZT_FileArchive::startJobThread(context, [folders, progress, context] {
            ZT_FileArchive::verifyAndPackJob(ZT_FileArchive::SoundsetPackage, folders, 1, progress,
                                             context);
        });
    } catch (...) {
        m_context.reset();
        throw;
    }
}

void ZT_ArchiveReceiver::startUnpack(const std::vector<boost::filesystem::path>& archives) {
    auto context = std::make_shared<ZT_FileArchive::PackThreadContext>();
    context->answer = 4;
    std::shared_ptr<ZT_FileArchive::Progress> progress = startProgress();
    m_context = context;
    try {
        ZT_FileArchive::startJobThread(context, [archives, progress, context] {
            ZT_FileArchive::unpack(archives, std::nullopt, 1, progress, context);
        });
    } catch (...) {
        m_context.reset();
        throw;
    }
}
