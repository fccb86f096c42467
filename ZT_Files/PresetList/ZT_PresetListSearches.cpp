// Running the searches of the search folders: at once over a small
// database, on the list's search worker over a large one, so that selecting
// a search or counting the searches of the tree never holds the editor's
// main thread for longer than a frame.
//
// The worker's answers are kept by query for one state of the database
// (its change counter): any change, by this process or another, makes every
// search ask again. A newer search of the selected folder replaces an older
// one still running (the worker interrupts it). An answer arrives on the
// main loop: a list refreshes the selected folder (first its first page,
// then the whole list), a count marks the folders of its search stale for
// the next recount.
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> copied(
    const std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>& records) {
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> out;
    out.reserve(records.size());
    for (const auto& r : records) out.push_back(std::make_unique<ZT_Presets::PresetRecord>(*r));
    return out;
}

}  // namespace

ZT_Presets::SearchScope ModulePresetList::searchScope() {
    ZT_Presets::SearchScope scope;
    scope.displayRoot = displayRootPath.empty() ? "/" : displayRootPath;
    if (PresetFolder* root = folderAtPath(scope.displayRoot, false))
        scope.rootTag = root->getTagID();
    scope.showJunk = showJunk();
    scope.form = database && database->searchTextIndexed() ? ZT_Presets::SearchTextForm::kSearchText
                                                           : ZT_Presets::SearchTextForm::kLike;
    scope.indexed = database && database->searchIndexed();
    return scope;
}

int64_t ModulePresetList::changeStamp() {
    try {
        return database->connection().queryInt64("SELECT dbcc FROM main.globals;");
    } catch (const std::exception&) {
        return -1;
    }
}

bool ModulePresetList::searchesOnWorker() {
    const std::string& file = database->path();
    // A database in memory has no file another connection could read.
    if (file.empty() || file == ":memory:") return false;
    // While own writes are on their way the counter moves without a change
    // of the presets (a search list's row): the stamp is read again once
    // they are stored (handleChangeCounterStepped), or a search running for
    // the text just typed would be dropped with the answers.
    const bool writing = database->pendingWrites() > 0 && m_searchStamp >= 0;
    const int64_t stamp = writing ? m_searchStamp : changeStamp();
    if (stamp != m_searchStamp || stamp < 0) {
        m_searchStamp = stamp;
        m_searchAnswers.clear();
        try {
            m_presetTotal = database->count("SELECT COUNT(*) FROM main.presets;");
        } catch (const std::exception&) {
            m_presetTotal = 0;
        }
    }
    return m_presetTotal >= searchWorkerThreshold;
}

std::optional<std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>>
ModulePresetList::searchRecords(const ZT_Presets::SearchQuery& query) {
    ZT_AssertNotInRender();
    if (!databaseQueryable()) return std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>();
    if (!searchesOnWorker()) {
        try {
            return ZT_Presets::runSearchList(database->connection(), query, database->roots());
        } catch (const std::exception& e) {
            ZT_STD::printv("PresetSearch getPresets error:%s", e.what());
            return std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>();
        }
    }
    SearchAnswer& answer = m_searchAnswers[query.key()];
    if (answer.listed) return copied(answer.records);
    if (!answer.listPending) {
        if (!m_searchWorker) {
            m_searchWorker = std::make_unique<ZT_Presets::SearchWorker>(
                database->path(), database->roots(),
                [this](ZT_Presets::SearchWorker::Result& result) { deliverSearch(result); });
        }
        // The one list search the worker runs is the newest.
        for (auto& [key, other] : m_searchAnswers) other.listPending = false;
        answer.listPending = true;
        m_searchWorker->submit({"list", query, false});
    }
    return std::nullopt;
}

std::optional<int32_t> ModulePresetList::searchCount(const ZT_Presets::SearchQuery& query,
                                                     const std::string& folderPath) {
    ZT_AssertNotInRender();
    if (!databaseQueryable()) return 0;
    if (!searchesOnWorker()) {
        try {
            return ZT_Presets::runSearchCount(database->connection(), query);
        } catch (const std::exception& e) {
            ZT_STD::printv("PresetSearch getPresetCount error:%s", e.what());
            return 0;
        }
    }
    SearchAnswer& answer = m_searchAnswers[query.key()];
    if (answer.count) return answer.count;
    if (!answer.countPending) {
        if (!m_searchWorker) {
            m_searchWorker = std::make_unique<ZT_Presets::SearchWorker>(
                database->path(), database->roots(),
                [this](ZT_Presets::SearchWorker::Result& result) { deliverSearch(result); });
        }
        answer.countPending = true;
        m_searchWorker->submit({"count:" + folderPath, query, true});
    }
    return std::nullopt;
}

void ModulePresetList::handleChangeCounterStepped(ZT_Presets::Database*, int64_t from, int64_t to) {
    if (m_searchStamp == from) m_searchStamp = to;
}

bool ModulePresetList::searchesPending() const {
    if (m_searchWorker && !m_searchWorker->idle()) return true;
    for (const auto& [key, answer] : m_searchAnswers) {
        if (answer.listPending || answer.countPending) return true;
    }
    return false;
}

void ModulePresetList::deliverSearch(ZT_Presets::SearchWorker::Result& result) {
    ZT_AssertNotInRender();
    // An answer asked for before the database last changed was dropped with
    // the others: it finds nothing waiting for it.
    const auto found = m_searchAnswers.find(result.queryKey);
    if (found == m_searchAnswers.end()) return;
    SearchAnswer& answer = found->second;
    if (result.error) {
        ZT_STD::printv(
            "%s", fmt::format("PresetSearch {} error:{}",
                              result.countOnly ? "getPresetCount" : "getPresets", *result.error)
                      .c_str());
        result.records.clear();
        result.count = 0;
        result.complete = true;
    }
    if (result.countOnly) {
        if (!answer.countPending) return;
        answer.countPending = false;
        answer.count = result.count;
    } else {
        if (!answer.listPending) return;
        answer.records = std::move(result.records);
        answer.listed = true;
        answer.complete = result.complete;
        answer.count = result.count;
        if (result.complete) answer.listPending = false;
        PresetFolder* selected = folderAtPath(selectedFolderPath, false);
        if (auto* search = dynamic_cast<PresetSearchItemFolder*>(selected)) {
            const std::optional<ZT_Presets::SearchQuery> q = search->query();
            if (q && q->key() == result.queryKey) {
                refreshSelectedFolder(false);
                broadcast(kMessagePresetsChanged, 0, moduleName.c_str());
            }
        }
    }
    // The folders of this search count again, from the answer.
    if (rootFolder) {
        PresetFolder::forEachFolder(rootFolder.get(), [&](PresetFolder* f) {
            auto* search = dynamic_cast<PresetSearchItemFolder*>(f);
            if (!search) return;
            const std::optional<ZT_Presets::SearchQuery> q = search->query();
            if (q && q->key() == result.queryKey) search->invalidateCount();
        });
    }
    folderCountState = 1;
}
