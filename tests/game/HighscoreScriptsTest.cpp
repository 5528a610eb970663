// The highscore tables in the save file: loading with its re-sort and the
// conversion of older mod entries, rewriting, recording a finished run, the
// resets, and damaged files. Every case runs on both tables, which must never
// touch each other's sections.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(highscoreTest_ds_list_create, "ds_list_create");
PKX_BUILTIN_REF_NAMED(highscoreTest_ds_list_add, "ds_list_add");
PKX_BUILTIN_REF_NAMED(highscoreTest_ds_list_size, "ds_list_size");
PKX_BUILTIN_REF_NAMED(highscoreTest_ds_list_find_value, "ds_list_find_value");
PKX_BUILTIN_REF_NAMED(highscoreTest_ds_list_write, "ds_list_write");
PKX_BUILTIN_REF_NAMED(highscoreTest_base64_encode, "base64_encode");
PKX_BUILTIN_REF_NAMED(highscoreTest_variable_global_set, "variable_global_set");
PKX_BUILTIN_REF_NAMED(highscoreTest_variable_global_get, "variable_global_get");

namespace {

using pkx::Value;

// The names one table goes by.
struct TableNames {
    const char* load;
    const char* resave;
    const char* save;
    const char* slot;       // the recorded slot's global
    const char* scoreList;  // the score-list section
    const char* stats;      // stats section prefix
    const char* mods;       // mod-list section prefix
    // Prefix of the memory arrays: "score" + "Weapon", or "dailyScore" + "Weapon".
    const char* arrays;
    const char* skinArray;
};
const TableNames kStandard{"loadStats", "resaveStats", "saveStats",    "scoreSlot",   "highscores",
                           "scoreStats", "scoreModList", "score",      "customSkinUsed"};
const TableNames kDaily{"loadDailyStats",  "resaveDailyStats",  "saveDailyStats", "dailyScoreSlot", "dailyHighscores",
                        "dailyScoreStats", "dailyScoreModList", "dailyScore",     "dailyCustomSkinUsed"};
const TableNames* const kTables[] = {&kStandard, &kDaily};

// The sections of a file as text blocks, by name, in file order.
struct Section {
    std::string name;
    std::string text;  // the header line and its keys, as stored
};
std::vector<Section> Sections(const std::string& file)
{
    std::vector<Section> sections;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find("\r\n", at);
        end = end == std::string::npos ? file.size() : end + 2;
        const std::string line = file.substr(at, end - at);
        if (line.size() > 1 && line[0] == '[') sections.push_back({line.substr(1, line.find(']') - 1), ""});
        if (!sections.empty()) sections.back().text += line;
        at = end;
    }
    return sections;
}
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
bool OfTable(const std::string& section, const TableNames& t)
{
    return section == t.scoreList || StartsWith(section, t.stats) || StartsWith(section, t.mods);
}
// Everything of the file that is not the table's own, in order.
std::string Others(const std::string& file, const TableNames& t)
{
    std::string others;
    for (const Section& s : Sections(file))
        if (!OfTable(s.name, t)) others += s.text;
    return others;
}
std::string SectionText(const std::string& file, const std::string& name)
{
    for (const Section& s : Sections(file))
        if (s.name == name) return s.text;
    return "";
}

class HighscoreScriptsTest : public GameScriptTest {
protected:
    void SetUp() override
    {
        std::vector<GameHarness::ObjectSpec> objects = StandardObjects();
        for (const char* name : {"oPowers", "oNoWeapon", "mRancor", "mDrones", "gAssault"}) objects.push_back({name, ""});
        harness.Objects(objects);
        ASSERT_TRUE(harness.Start()) << harness.Log();
        self = harness.Create("oThing", 0, 0);
        ASSERT_NE(self, nullptr);
        SetGlobal("highScoreSlots", 10);
        SetGlobal("dailyHighScoreSlots", 10);
        SetGlobal("scoreSlot", -4);
        SetGlobal("dailyScoreSlot", -4);
        Call("createStats");
    }
    static void WriteSave(const std::string& text) { WriteSaveText("save.ini", text); }
    static std::string ReadSave() { return ReadSaveText("save.ini"); }
    static Value Global(const std::string& name) { return highscoreTest_variable_global_get(name); }
    static void SetGlobal(const std::string& name, const Value& value) { highscoreTest_variable_global_set(name, value); }
    static Value Object(const char* name) { return pkx::object(GameHarness::ObjectIndex(name)); }
    // Element `slot` of a table's memory array ("Weapon", "Score", ...).
    static Value Field(const TableNames& t, const std::string& field, int slot)
    {
        Value array = Global(field == "Skin" ? t.skinArray : t.arrays + field);
        return Value(array[slot]);
    }
    static std::vector<Value> Mods(const TableNames& t, int slot)
    {
        Value list = Field(t, "ModList", slot);
        std::vector<Value> items;
        for (int i = 0; i < highscoreTest_ds_list_size(list).toInt(); ++i)
            items.push_back(highscoreTest_ds_list_find_value(list, i));
        return items;
    }
    static std::string ListText(std::initializer_list<Value> items)
    {
        Value list = highscoreTest_ds_list_create();
        for (const Value& item : items) highscoreTest_ds_list_add(list, item);
        return highscoreTest_ds_list_write(list).toString();
    }
    size_t LogCount(const std::string& needle) const
    {
        size_t count = 0;
        for (size_t at = harness.Log().find(needle); at != std::string::npos; at = harness.Log().find(needle, at + 1))
            ++count;
        return count;
    }
    void Run(const char* script)
    {
        Call(script);
        ASSERT_EQ(harness.LastError(), "") << script;
    }
};

// Sections and keys no table owns, which every table script must leave as they are.
const std::string kForeign =
    "[account]\r\naccountEXP=\"5\"\r\nday=\"12.000000\"\r\n[settings]\r\nvolume=\"3\"\r\n";

TEST_F(HighscoreScriptsTest, CreateStatsMakesEachListOnce)
{
    for (const TableNames* t : kTables) {
        std::vector<double> handles;
        for (int i = 0; i < 10; ++i) handles.push_back(Field(*t, "ModList", i).toReal());
        EXPECT_EQ(std::set<double>(handles.begin(), handles.end()).size(), 10u) << t->load;
        Call("createStats");
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Field(*t, "ModList", i).toReal(), handles[i]) << t->load;
    }
}

TEST_F(HighscoreScriptsTest, NoFileLoadsDefaultsAndWritesNothing)
{
    for (const TableNames* t : kTables) {
        Run(t->load);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(Field(*t, "Weapon", i), Object("oBlaster"));
            EXPECT_EQ(Field(*t, "Body", i).toReal(), 1);
            EXPECT_EQ(Field(*t, "Shield", i).toReal(), 1);
            EXPECT_TRUE(Mods(*t, i).empty());
            for (const char* number : {"Score", "DistanceReached", "AverageDamage", "HighestDamage", "TotalDamage",
                                       "WaveReached", "LevelReached"})
                EXPECT_EQ(Field(*t, number, i).toReal(), 0) << number;
            EXPECT_EQ(Field(*t, "HighscoreName", i).toString(), "");
            EXPECT_FALSE(Field(*t, "Skin", i).toBool());
            EXPECT_FALSE(Field(*t, "ModeDailyChallenge", i).toBool());
            EXPECT_FALSE(Field(*t, "ModeEnemyTerritory", i).toBool());
        }
    }
    // Equal sort keys keep their places: nothing moved, nothing rewritten.
    EXPECT_FALSE(std::filesystem::exists(SavePath("save.ini")));
}

TEST_F(HighscoreScriptsTest, OutOfOrderEntriesAreSortedAndRewritten)
{
    for (const TableNames* t : kTables) {
        const std::string s = t->stats, m = t->mods;
        // The other table holds an unsorted pair of its own, which must stay as it is.
        const TableNames& other = t == &kStandard ? kDaily : kStandard;
        WriteSave(kForeign + "[" + s + "1]\r\nscore=\"5\"\r\nweapon=\"oSplitShot\"\r\njunk=\"x\"\r\nname=\"five\"\r\n" +
                  "[" + other.stats + "2]\r\nscore=\"50\"\r\n" + "[" + s + "2]\r\nscore=\"9\"\r\nbody=\"3\"\r\n" +
                  "gameModeMayhem=\"1\"\r\nmod1=\"mRancor\"\r\n[" + m + "2]\r\n0=\"" + ListText({1}) + "\"\r\n[" +
                  s + "3]\r\nscore=\"7\"\r\nname=\"seven\"\r\nnamebase64=\"" +
                  highscoreTest_base64_encode("Sev\r\nen").toString() + "\"\r\n" + "[" + s +
                  "5]\r\nwave=\"4\"\r\n");
        const std::string before = ReadSave();
        Run(t->load);
        const double scores[] = {9, 7, 5, 0, 0};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Field(*t, "Score", i).toReal(), scores[i]) << t->load << i;
        // The entry without a score sorts below those with one.
        EXPECT_EQ(Field(*t, "WaveReached", 4).toReal(), 4);
        EXPECT_EQ(Field(*t, "Body", 0).toReal(), 3);
        EXPECT_TRUE(Field(*t, "ModeMayhem", 0).toBool());
        EXPECT_EQ(Mods(*t, 0), std::vector<Value>{Object("mRancor")});  // the key wins over the older list's 1
        EXPECT_EQ(Field(*t, "HighscoreName", 1).toString(), "Sev\r\nen");  // Base64 preferred
        EXPECT_EQ(Field(*t, "HighscoreName", 2).toString(), "five");
        EXPECT_EQ(Field(*t, "Weapon", 2), Object("oSplitShot"));

        // Each entry moved whole to its new slot; nothing of the old one stayed.
        const std::string after = ReadSave();
        EXPECT_EQ(Others(after, *t), Others(before, *t)) << t->load;
        const std::string first = SectionText(after, s + "1");
        EXPECT_NE(first.find("score=\"9.000000\""), std::string::npos) << first;
        EXPECT_NE(first.find("mod1=\"mRancor\""), std::string::npos) << first;
        EXPECT_EQ(first.find("junk"), std::string::npos) << first;
        EXPECT_EQ(first.find("five"), std::string::npos) << first;
        EXPECT_NE(SectionText(after, s + "3").find("name=\"five\""), std::string::npos);
        // The plain name stays on one line; its Base64 twin keeps the exact text.
        EXPECT_NE(SectionText(after, s + "2").find("name=\"Sev  en\""), std::string::npos);
        EXPECT_NE(SectionText(after, s + "10").find("weapon=\"oBlaster\""), std::string::npos);
        EXPECT_NE(SectionText(after, t->scoreList).find("score1=\"9.000000\""), std::string::npos);

        // A sorted file loads without a rewrite: a key only the old file had survives.
        std::string marked = after;
        marked.insert(marked.find("[" + s + "1]\r\n") + s.size() + 4, "marker=\"1\"\r\n");
        WriteSave(marked);
        Run(t->load);
        EXPECT_EQ(ReadSave(), marked) << t->load;
        EXPECT_EQ(Field(*t, "HighscoreName", 1).toString(), "Sev\r\nen");
    }
}

TEST_F(HighscoreScriptsTest, OlderModListsMergeWithModKeys)
{
    struct Case {
        const char* keys;                     // the stats section's mod keys
        std::string list;                     // the older list form
        std::vector<const char*> expected;    // the list's objects ("=58": the number 58 kept)
        size_t lines;                         // conversion lines written
    };
    const std::string five = ListText({1, 2, 3, 85, 58});
    const std::vector<Case> cases = {
        {"mod1=\"mRancor\"\r\nmod2=\"gAssault\"\r\nmod3=\"mDrones\"\r\n", five,
         {"mRancor", "gAssault", "mDrones", "mDrones", "=58"}, 2},
        {"mod1=\"mRancor\"\r\nmod2=\"mRancor\"\r\nmod3=\"mDrones\"\r\nmod4=\"gAssault\"\r\n", "",
         {"mRancor", "mRancor", "mDrones", "gAssault"}, 0},
        {"mod1=\"mGone\"\r\nmod3=\"mRancor\"\r\n", ListText({210}), {"-4"}, 0},  // a gap ends the keys
    };
    for (const TableNames* t : kTables) {
        for (const Case& c : cases) {
            const size_t convertsBefore = LogCount("convert " + std::string(t->mods) + "1 entry ");
            WriteSave("[" + std::string(t->stats) + "1]\r\nscore=\"1\"\r\n" + c.keys + "[" + t->mods + "1]\r\n0=\"" +
                      c.list + "\"\r\n");
            Run(t->load);
            const std::vector<Value> mods = Mods(*t, 0);
            ASSERT_EQ(mods.size(), c.expected.size()) << c.keys;
            for (size_t j = 0; j < mods.size(); ++j) {
                const std::string want = c.expected[j];
                if (want == "-4")
                    EXPECT_EQ(mods[j].toReal(), -4);
                else if (want[0] == '=')
                    EXPECT_EQ(mods[j].toReal(), std::stod(want.substr(1)));
                else
                    EXPECT_EQ(mods[j], Object(want.c_str())) << want;
            }
            EXPECT_EQ(LogCount("convert " + std::string(t->mods) + "1 entry ") - convertsBefore, c.lines) << c.keys;
        }
        EXPECT_EQ(LogCount("convert " + std::string(t->mods) + "1 entry 3: 85 -> "), 1u);
        EXPECT_EQ(LogCount("convert " + std::string(t->mods) + "1 entry 4: 58 -> "), 1u);
    }
}

TEST_F(HighscoreScriptsTest, RecordingWritesTheRunAtItsSlot)
{
    CInstance* powers = harness.Create("oPowers");
    CInstance* controller = harness.Create("oController");
    ASSERT_NE(powers, nullptr);
    ASSERT_NE(controller, nullptr);
    Value mods = highscoreTest_ds_list_create();
    for (const char* mod : {"mRancor", "mDrones"}) highscoreTest_ds_list_add(mods, Object(mod));
    Set(powers, game::weaponType, Object("oNoWeapon"));
    Set(powers, game::bodyType, 3);
    Set(powers, game::shieldType, 2);
    Set(powers, game::playerMods, mods);
    Set(controller, game::distance, 1200);
    Set(controller, game::damageRecord, 77);
    Set(self, game::averageDeeps, 12.5);
    Set(self, game::totalDeeps, 900);
    SetGlobal("playerScore", 4321);
    SetGlobal("wave", 6);
    SetGlobal("level", 2);
    for (const char* mode : {"gameModNemesis", "gameModDailyChallenge"}) SetGlobal(mode, true);
    for (const char* mode : {"gameModEnemyTerritory", "gameModDangerZone", "gameModHostileUniverse",
                             "gameModEliteEnemy", "gameModMayhem", "gameModAnnihilation", "gameModEndless",
                             "gameModWildMetamorphosis", "gameModDraft"})
        SetGlobal(mode, false);

    struct Case {
        double slot;
        int section;  // the slot number written, 0: none
        double customSkin;
    };
    for (const TableNames* t : kTables) {
        // A table of ten entries in memory, the tenth slot in the file holding a longer entry.
        std::string file = kForeign + "[" + t->stats + "10]\r\nscore=\"1\"\r\nmod1=\"mRancor\"\r\nmod2=\"mRancor\"\r\n" +
                           "mod3=\"mRancor\"\r\nname=\"old\"\r\n";
        for (int i = 1; i <= 9; ++i) file += "[" + std::string(t->stats) + std::to_string(i) + "]\r\nscore=\"" +
                                             std::to_string(100 - i) + "\"\r\n";
        for (const Case& c : std::vector<Case>{{-4, 0, 0}, {10, 0, 0}, {0, 1, 2}, {9, 10, 0}}) {
            WriteSave(file);
            Run(t->load);
            const std::string loaded = ReadSave();
            SetGlobal(t->slot, c.slot);
            SetGlobal("customSkin", c.customSkin);
            Run(t->save);
            const std::string after = ReadSave();
            EXPECT_EQ(Others(after, *t), Others(loaded, *t)) << t->save << c.slot;
            // The score list holds memory's scores, not the run's.
            const std::string scores = SectionText(after, t->scoreList);
            EXPECT_NE(scores.find("score1=\"99.000000\""), std::string::npos) << scores;
            EXPECT_NE(scores.find("score10=\"1.000000\""), std::string::npos) << scores;
            for (const Section& s : Sections(after)) {
                if (s.name == t->scoreList) continue;
                const std::string number = std::to_string(c.section);
                const bool recorded = c.section != 0 && (s.name == t->stats + number || s.name == t->mods + number);
                if (!recorded) {
                    EXPECT_EQ(s.text, SectionText(loaded, s.name)) << t->save << c.slot;
                    continue;
                }
                if (s.name == t->mods + number) {
                    EXPECT_EQ(s.text, "[" + s.name + "]\r\n0=\"" + highscoreTest_ds_list_write(mods).toString() + "\"\r\n");
                    continue;
                }
                std::string want = "[" + s.name + "]\r\nweapon=\"oNoWeapon\"\r\nbody=\"3.000000\"\r\nshield=\"2.000000\"\r\n" +
                                   "mod1=\"mRancor\"\r\nmod2=\"mDrones\"\r\n";
                for (const char* mode : {"EnemyTerritory", "DangerZone", "HostileUniverse", "EliteEnemy", "Nemesis",
                                         "Mayhem", "Annihilation", "Endless", "WildMetamorphosis", "Draft",
                                         "DailyChallenge"}) {
                    const bool on = std::string(mode) == "Nemesis" || std::string(mode) == "DailyChallenge";
                    want += std::string("gameMode") + mode + "=\"" + (on ? "1" : "0") + ".000000\"\r\n";
                }
                want += "score=\"4321.000000\"\r\ndistance=\"1200.000000\"\r\naverageDamage=\"12.500000\"\r\n"
                        "highestDamage=\"77.000000\"\r\ntotalDamage=\"900.000000\"\r\nwave=\"6.000000\"\r\n"
                        "level=\"2.000000\"\r\n";
                want += std::string("customSkinUsed=\"") + (c.customSkin > 0 ? "1" : "0") + ".000000\"\r\n";
                EXPECT_EQ(s.text, want) << t->save << c.slot;
            }
        }
        // The recorded entry loads back, the no-weapon object included.
        Run(t->load);
        EXPECT_EQ(Field(*t, "Weapon", 0), Object("oNoWeapon"));
        EXPECT_EQ(Field(*t, "Score", 0).toReal(), 4321);
    }
}

TEST_F(HighscoreScriptsTest, ResetHighScoresEmptiesBothTablesOnly)
{
    std::string file = kForeign;
    for (const TableNames* t : kTables)
        file += "[" + std::string(t->scoreList) + "]\r\nscore1=\"5\"\r\n[" + t->stats + "1]\r\nscore=\"5\"\r\n[" + t->mods +
                "1]\r\n0=\"" + ListText({1}) + "\"\r\n[" + t->stats + "12]\r\nscore=\"1\"\r\n";
    for (const std::string& start : {std::string(), file}) {
        WriteSave(start);
        Run("resetHighScores");
        // Slots past the table's count are no part of it and stay.
        std::string want = start.empty() ? "" : kForeign;
        for (const TableNames* t : kTables) {
            want += "[" + std::string(t->scoreList) + "]\r\n";
            for (int i = 1; i <= 10; ++i) want += "score" + std::to_string(i) + "=\"0.000000\"\r\n";
            if (!start.empty()) want += "[" + std::string(t->stats) + "12]\r\nscore=\"1\"\r\n";
        }
        EXPECT_EQ(ReadSave(), want);
    }
    for (const TableNames* t : kTables) {
        Run(t->load);
        EXPECT_EQ(Field(*t, "Score", 0).toReal(), 0);
        EXPECT_TRUE(Mods(*t, 0).empty());
    }
}

TEST_F(HighscoreScriptsTest, ResetProgressZeroesAccountAndModesOnly)
{
    for (const char* name : {"accountEXP", "accountLevel", "lifetimeScore"}) SetGlobal(name, 40);
    for (const char* name : {"finalBossDefeated", "gameModPractice", "gameModEndless", "gameModDraft"})
        SetGlobal(name, true);
    const std::string tables = "[highscores]\r\nscore1=\"5\"\r\n[scoreStats1]\r\nscore=\"5\"\r\n";
    WriteSave("[account]\r\naccountEXP=\"9\"\r\ntoken=\"abc\"\r\nday=\"3\"\r\n" + tables);
    Run("resetProgress");
    std::string want = "[account]\r\naccountEXP=\"0.000000\"\r\ntoken=\"abc\"\r\nday=\"3\"\r\n"
                       "accountLevel=\"0.000000\"\r\nlifetimeScore=\"0.000000\"\r\n" +
                       tables + "[gameMods]\r\n";
    for (const char* key : {"practice", "endless", "enemyTerritory", "dangerZone", "hostileUniverse", "eliteEnemy",
                            "nemesis", "mayhem", "annihilation", "wildMetamorphosis", "draft", "dailyChallenge"})
        want += std::string(key) + "=\"0.000000\"\r\n";
    want += "[finalBoss]\r\nfinalBossDefeated=\"0.000000\"\r\n";
    EXPECT_EQ(ReadSave(), want);
    for (const char* name : {"accountEXP", "accountLevel", "lifetimeScore", "finalBossDefeated", "gameModPractice",
                             "gameModEndless", "gameModDraft"})
        EXPECT_FALSE(Global(name).toBool()) << name;
}

TEST_F(HighscoreScriptsTest, DamagedFilesLoadWithDefaults)
{
    const std::string list = ListText({85, 86, 87});
    struct Case {
        const char* what;
        std::string stats;   // the first slot's stats keys
        std::string mods;    // its older list text
        double score;        // the entry's loaded score (it sorts first unless noted)
        size_t modCount;
    };
    const std::vector<Case> cases = {
        {"list count past the end", "score=\"3\"\r\n", list.substr(0, list.size() - 8), 3, 0},
        {"list of a text, NaN and infinity", "score=\"3\"\r\n",
         ListText({Value("mRancor"), std::nan(""), HUGE_VAL}), 3, 3},
        {"list that is no list", "score=\"3\"\r\n", "0123456789ABCDEFZZ", 3, 0},
        {"NaN score", "score=\"nan\"\r\nbody=\"inf\"\r\n", "", 0, 0},
        {"unknown objects", "score=\"3\"\r\nweapon=\"oGone\"\r\nmod1=\"mGone\"\r\nmod2=\"999\"\r\n", "", 3, 2},
        {"name with CR LF", "score=\"3\"\r\nname=\"a\r\n[x]\r\nb\"\r\n", "", 3, 0},
        {"bad Base64", "score=\"3\"\r\nnamebase64=\"!!%%\"\r\n", "", 3, 0},
    };
    for (const TableNames* t : kTables) {
        for (const Case& c : cases) {
            WriteSave("[" + std::string(t->stats) + "2]\r\nscore=\"2\"\r\n[" + t->stats + "1]\r\n" + c.stats + "[" +
                      t->mods + "1]\r\n0=\"" + c.mods + "\"\r\n");
            Call(t->load);
            EXPECT_EQ(harness.LastError(), "") << c.what;
            const int first = c.score > 2 ? 0 : 1;
            EXPECT_EQ(Field(*t, "Score", first).toReal(), c.score) << c.what;
            EXPECT_EQ(Field(*t, "Body", first).toReal(), 1) << c.what;
            EXPECT_EQ(Field(*t, "Weapon", first), Object("oBlaster")) << c.what;
            EXPECT_EQ(Mods(*t, first).size(), c.modCount) << c.what;
            for (const Value& mod : Mods(*t, first)) {
                if (mod.isNumber() && std::isfinite(mod.toReal())) EXPECT_EQ(mod.toReal(), -4) << c.what;
            }
            Call(t->resave);
            EXPECT_EQ(harness.LastError(), "") << c.what;
        }
        // A text in the older list names no mod: reported and dropped.
        EXPECT_EQ(LogCount("unknown " + std::string(t->mods) + "1 entry 0: mRancor\n"), 1u);
    }
}

}  // namespace
