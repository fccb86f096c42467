// A generated preset database of 100,000 presets with 5 to 10 tags each (a
// favourite mark or junk on some), written by SQL into a file set up by
// the product's database (so with its schema, indexes, triggers, search-text
// table and its trigram index), as a scan of such a library leaves it; for the
// search benchmarks. Everything lives in a temporary folder that goes with
// the object.
#pragma once

#include <boost/filesystem.hpp>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/Database/ZT_SearchWorker.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"

namespace ZT_SearchBench {

// Each special spelling in fill() falls on one id in 500, so this number gives 200 presets of
// each.
constexpr int kPresets = 100000;

// 60 adjectives, 40 nouns and 99 numbers make 237,600 possible names, and a given adjective starts
// about 1,660 of the presets. Adding or removing a word shifts the random choices, and with them
// the counts the searches report.
const char* const kAdjectives[] = {
    "Warm",    "Dark",   "Bright",   "Soft",   "Hard",    "Deep",     "Wide",   "Thin",
    "Fat",     "Glassy", "Dusty",    "Silky",  "Hollow",  "Metallic", "Analog", "Digital",
    "Vintage", "Modern", "Lush",     "Gritty", "Smooth",  "Airy",     "Icy",    "Fuzzy",
    "Crisp",   "Rubber", "Liquid",   "Cosmic", "Tiny",    "Giant",    "Broken", "Golden",
    "Rusty",   "Velvet", "Electric", "Frozen", "Burning", "Distant",  "Shiny",  "Muddy",
    "Noisy",   "Quiet",  "Wobbly",   "Sharp",  "Round",   "Bouncy",   "Heavy",  "Light",
    "Evil",    "Happy",  "Lonely",   "Wild",   "Calm",    "Twisted",  "Pure",   "Raw",
    "Slow",    "Fast",   "Tidal",    "Solar"};
const char* const kNouns[] = {"Pad",    "Bass",  "Lead",    "Pluck", "Keys",  "Bell",    "Organ",
                              "Drone",  "Sweep", "Arp",     "Seq",   "Brass", "Strings", "Choir",
                              "Noise",  "Hit",   "Kick",    "Zap",   "Riser", "Texture", "Wave",
                              "Pulse",  "Chord", "Motion",  "Flute", "Reed",  "Saw",     "Square",
                              "Sine",   "Growl", "Glass",   "Metal", "Wind",  "Rain",    "Storm",
                              "Engine", "Voice", "Whistle", "Horn",  "Harp"};
// Many of these also occur in the names above, so a term such as "warm" can be found in a name, a
// description or the usage text.
const char* const kWords[] = {
    "evolving",  "slow",       "fast",     "attack",   "release",  "filter",  "envelope",
    "resonant",  "modulated",  "stereo",   "mono",     "chorus",   "delay",   "detuned",
    "sub",       "octave",     "warm",     "cold",     "soft",     "hard",    "velocity",
    "wheel",     "aftertouch", "sequence", "arpeggio", "rhythmic", "melodic", "ambient",
    "cinematic", "techno",     "house",    "trance",   "glide",    "unison",  "sync",
    "noise",     "sweep",      "pad",      "bass",     "lead",     "pluck",   "keys",
    "bell",      "bright",     "dark",     "deep",     "wide",     "thin",    "punchy",
    "smooth",    "gritty",     "clean",    "dirty",    "analog",   "digital", "vintage",
    "modern",    "lofi",       "hifi",     "tape",     "vinyl",    "tube",    "drive",
    "fold",      "ring",       "fm",       "pwm",      "square",   "saw",     "triangle",
    "sine",      "metallic",   "wooden",   "glassy",   "airy",     "breathy", "string",
    "brass",     "organ",      "choir"};

// Names are an adjective, a noun and a number from 1 to 99.
class SearchLibrary {
public:
    // The order counts. setup() runs over empty folders and provides the tables and the tag
    // description, and fill() needs both, so the wait for kReady stands between them. The reader
    // is opened last, on a database that already has its rows.
    SearchLibrary()
        : m_root(boost::filesystem::temp_directory_path() /
                 boost::filesystem::unique_path("pulsemire-search-%%%%-%%%%")) {
        const boost::filesystem::path content(ZT_CONTENT_DIR);
        boost::filesystem::create_directories(m_root / "scripts");
        boost::filesystem::create_directories(m_root / "local");
        boost::filesystem::create_directories(m_root / "user");
        for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"})
            boost::filesystem::copy_file(content / "Vorn/Pulsemire/Scripts" / file,
                                         m_root / "scripts" / file);
        databasePath = (m_root / "Pulsemire_Presets.presetsdb").string();
        database = std::make_shared<ZT_Presets::Database>(databasePath);
        database->addPresetRoot("/Local", (m_root / "local").string());
        database->addPresetRoot("/User", (m_root / "user").string());
        database->setup((m_root / "scripts/Pulsemire_Presets.tags").string(),
                        (m_root / "scripts/Pulsemire.nksmap").string(), false, false, false);
        while (database->lastToldState() != ZT_Presets::kReady) {
            database->timerTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        fill();
        reader = ZT_Presets::SearchWorker::openConnection(databasePath);
    }
    // Both connections are let go before the folder is removed, and a failed removal is ignored
    // instead of thrown.
    ~SearchLibrary() {
        reader.reset();
        database.reset();
        boost::system::error_code ec;
        boost::filesystem::remove_all(m_root, ec);
    }

    // As the list model builds it: with the trigram index unless `indexed`
    // is false.
    ZT_Presets::SearchQuery query(const char* text, ZT_Presets::SearchTextForm form,
                                  bool indexed = true) const {
        ZT_Presets::SearchItem item;
        item.setSearch(text, {}, {}, database->tagDescription());
        ZT_Presets::SearchScope scope;
        scope.form = form;
        // The index is used only if the caller wants it and the database has it; otherwise the
        // query is built for the unindexed form.
        scope.indexed = indexed && database->searchIndexed();
        return ZT_Presets::buildSearchQuery(item, database->tagDescription(), scope);
    }

    // The folder the database's roots "/Local" and "/User" are in (as
    // "local" and "user"; the rows name folders below "/Local" that have
    // no directory).
    const boost::filesystem::path& folder() const { return m_root; }

    std::string databasePath;
    std::shared_ptr<ZT_Presets::Database> database;
    // A connection as the search worker has it.
    std::unique_ptr<ZT_Sqlite::Database> reader;

private:
    // The tags of a group and of its sub-groups.
    std::vector<int64_t> tagsOf(const char* name) const {
        const ZT_Tags::Description& d = database->tagDescription();
        std::vector<int64_t> ids;
        // A name the tag description lacks gives an empty list, which pick() in fill() cannot
        // take. The three groups asked for there must exist and have tags.
        const ZT_Tags::TagGroup* group = d.findGroup(name);
        if (!group) return ids;
        for (const ZT_Tags::Tag& t : group->tags) ids.push_back(t.tagID);
        for (const ZT_Tags::TagGroup* sub : ZT_Tags::Description::getChildGroups(d.groups, *group))
            for (const ZT_Tags::Tag& t : sub->tags) ids.push_back(t.tagID);
        return ids;
    }

    // Writes all rows over a connection of its own, in one transaction. The fixed seed gives the
    // same library on every run of a build, so times can be compared; another standard library may
    // turn the same seed into other choices.
    void fill() {
        std::mt19937 random(20240611);
        // The list must not be empty: its size less one is the upper bound, and that would wrap
        // round at zero.
        const auto pick = [&](auto& list) {
            return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
        };
        const auto number = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const std::vector<int64_t> categories = tagsOf("Categories");
        const std::vector<int64_t> features = tagsOf("Features");
        const std::vector<int64_t> character = tagsOf("Character");
        ZT_Sqlite::Database connection(databasePath);
        // One transaction for all the rows; without it every single INSERT would be a commit of
        // its own.
        ZT_Sqlite::Transaction transaction(connection, ZT_Sqlite::Transaction::Begin::Immediate);
        // Format 1 and last 0 are written into the statement and take no parameter number, so path
        // is parameter 3 although it is the fourth column.
        ZT_Sqlite::Statement insert(
            connection,
            "INSERT INTO main.presets(presetID, name, format, path, last, author, desc, use, "
            "bank) VALUES(?, ?, 1, ?, 0, ?, ?, ?, ?);");
        ZT_Sqlite::Statement tag(connection,
                                 "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
        for (int id = 1; id <= kPresets; ++id) {
            std::string name = std::string(pick(kAdjectives)) + " " + pick(kNouns) + " " +
                               std::to_string(number(1, 99));
            // The name above is drawn even when it is replaced here, so the random sequence does
            // not depend on these ids. Preset 500 gets the one-character form of the umlaut,
            // preset 750 the letter a followed by a combining mark. A search that treats both
            // alike finds 400 presets.
            if (id % 500 == 0) name = "W\xc3\xa4rme " + std::to_string(id);     // composed
            if (id % 500 == 250) name = "Wa\xcc\x88rme " + std::to_string(id);  // decomposed
            std::string description;
            // The count is drawn once, when the loop starts: 6 to 14 words here, 0 to 3 for the
            // usage text, which may thus be empty.
            for (int w = number(6, 14); w > 0; --w) description += std::string(pick(kWords)) + " ";
            std::string usage;
            for (int w = number(0, 3); w > 0; --w) usage += std::string(pick(kWords)) + " ";
            insert.bindInt64(1, id);
            insert.bindText(2, name);
            // Preset 1234 goes to "/Local/Library 14/Set 234". The pair of remainders repeats
            // every 500 ids, which makes 500 folders of 200 presets each.
            insert.bindText(3, "/Local/Library " + std::to_string(id % 20) + "/Set " +
                                   std::to_string(id % 250));
            insert.bindText(4, "Author " + std::to_string(number(0, 299)));
            insert.bindText(5, description);
            insert.bindText(6, usage);
            insert.bindText(7, "Bank " + std::to_string(number(0, 59)));
            insert.execute();
            insert.reset();
            // 5 to 10 tags: one or two categories, the rest features and
            // character; junk or a favourite on some.
            std::vector<int64_t> tags;
            // Drops a tag the preset already has, so tagMap gets each pair of preset and tag once.
            const auto add = [&](int64_t t) {
                if (std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
            };
            for (int c = number(1, 2); c > 0; --c) add(pick(categories));
            const int wanted = number(5, 10);
            // Counts distinct tags, so a repeated draw just goes round again. The loop ends only
            // if the two groups offer enough different tags: up to nine beyond a single category.
            // About one draw in three is from the character group.
            while (int(tags.size()) < wanted)
                add(number(0, 2) == 0 ? pick(character) : pick(features));
            // Of 100 equally likely values, 0 to 2 add tag 0 and 3 to 7 add one of the tags 1 to
            // 8, so about 3 and 5 percent of the presets. This comes on top of the number wanted,
            // so a preset can reach 11 tags.
            const int mark = number(0, 99);
            if (mark < 3)
                add(0);
            else if (mark < 8)
                add(number(1, 8));
            for (const int64_t t : tags) {
                tag.bindInt64(1, id);
                tag.bindInt64(2, t);
                tag.execute();
                tag.reset();
            }
        }
        transaction.commit();
        // Gathers the statistics of the tag index that SQLite's planner goes by when it chooses a
        // query plan. It runs after the commit, when all tag rows are in place.
        connection.exec("ANALYZE idt;");  // as a scan leaves it
        // The rows came in over another connection, so the database object is told of the change
        // explicitly.
        database->incrementChangeCounter();
    }

    boost::filesystem::path m_root;
};

}  // namespace ZT_SearchBench
