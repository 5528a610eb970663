#include <cstring>
#include <functional>

#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileAreas.h"
#include "GameDataTestSupport.h"

namespace {

void Builtin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
    b[at + 2] = uint8_t(v >> 16);
    b[at + 3] = uint8_t(v >> 24);
}

TEST_F(GameDataTest, HeaderFieldsFollowTheFormatVersion)
{
    struct Case {
        uint8_t version;
        size_t rooms;
        bool displayName;
        bool runtimeOptions;
        bool speed;
    };
    const Case cases[] = {
        {9, 2, false, false, false},
        {10, 1, true, false, false},
        {12, 3, true, true, false},
        {13, 0, true, true, false},
        {14, 4, true, true, true},
        {15, 2, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        GameHeader_Reset();
        DataFileWriter w;
        w.header->version = c.version;
        w.header->displayName = "Shown Name";
        w.header->windowWidth = 1280;
        w.header->windowHeight = 720;
        w.header->flags = 0x2041;
        w.header->runtimeOptions = 0x4;
        w.header->gameSpeed = 30.0f;
        for (size_t i = 0; i < c.rooms; ++i) w.header->roomOrder.push_back(uint32_t(7 + i));
        ASSERT_TRUE(ScanAndLoad(w.Build())) << log;
        const GameHeader& h = g_GameHeader;
        EXPECT_EQ(h.windowWidth, 1280u);
        EXPECT_EQ(h.windowHeight, 720u);
        EXPECT_EQ(h.flags, 0x2041u);
        EXPECT_EQ(h.displayName, c.displayName ? "Shown Name" : "Made with Kilnmark");
        EXPECT_EQ(h.runtimeOptions, c.runtimeOptions ? 0x4u : ~uint64_t(0));
        ASSERT_EQ(h.roomOrder.size(), c.rooms);
        for (size_t i = 0; i < c.rooms; ++i) EXPECT_EQ(h.roomOrder[i], int32_t(7 + i));
        EXPECT_EQ(h.gameSpeedSet, c.speed);
        if (c.speed) {
            EXPECT_EQ(h.gameSpeed, 30.0f);
        }
        EXPECT_EQ(h.projectName, "TestGame");
        EXPECT_EQ(h.configName, "Default");
        EXPECT_EQ(h.lastInstanceId, 100000u);
        EXPECT_EQ(h.formatAtLeast15, c.version >= 15);
    }
}

TEST_F(GameDataTest, HeaderSwitches)
{
    DataFileWriter w;
    w.header->debugOffFlags = 2;
    w.header->configName = "Steam";
    w.header->flags = 0x1001;
    ASSERT_TRUE(ScanAndLoad(w.Build()));
    EXPECT_TRUE(g_GameHeader.DebugMode());
    EXPECT_EQ(g_GameHeader.debugOffFlags, 2);
    EXPECT_EQ(g_GameHeader.configName, "Steam");
    EXPECT_TRUE(g_GameHeader.externalCallsOff);
    EXPECT_EQ(g_GameHeader.flags, 0x1001u);

    // "-inawindow" clears the full-screen bit in both passes.
    GameHeader_Reset();
    ParseCommandLine("r -inawindow");
    ASSERT_TRUE(ScanAndLoad(w.Build()));
    EXPECT_EQ(g_GameHeader.flags, 0x1000u);
    EXPECT_EQ(g_GameHeader.initialWindowWidth, 800u);
}

TEST_F(GameDataTest, HeaderNamesTheSaveArea)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string keep = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    FileAreas_SetSaveFolder(nullptr);
    DataFileWriter w;
    w.header->projectName = "Space Game";
    ASSERT_TRUE(Scan(w.Build()));
    EXPECT_STREQ(GetSavePrePend(), "/data/home/Space Game/");
    FileAreas_SetSaveFolder(nullptr);
    GameIdentity_SetName(nullptr);
    if (old != nullptr) setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST_F(GameDataTest, FirstPassLogsItsStepsAndRegistersBuiltins)
{
    DataFileWriter w;
    w.code.emplace();
    w.variables.emplace();
    ASSERT_TRUE(ScanAndLoad(w.Build()));
    for (const char* line : {"Get Header Information\n", "InitPKXFunctions\n", "Game..", "Fini\n", "Code_Load()\n",
                             "VARI_Load()\n", "ID_STRG\n", "LoadGameData()\n", "Process Chunk: GEN8   "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(GameDataTest, StringsFeaturesLanguagesAndCodeLists)
{
    DataFileWriter w;
    w.strings = {"alpha", "", "gamma"};
    w.features = std::vector<std::optional<std::string>>{"steam", std::nullopt};
    w.globalInit = std::vector<int32_t>{3, 1};
    w.gameEnd = std::vector<int32_t>{2};
    w.languages = DataFileWriter::Languages{{"str_hello", "str_bye"},
                                            {{"English", "GB", {"Hello", "Bye"}}, {"Deutsch", "DE", {"Hallo", "Tschüss"}}}};
    ASSERT_TRUE(ScanAndLoad(w.Build())) << log;

    std::vector<std::string> texts;
    for (int32_t i = 0; i < StringTable_Count(); ++i) texts.push_back(StringTable_Get(i));
    for (const char* t : {"alpha", "", "gamma", "TestGame", "steam", "Tschüss"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    EXPECT_EQ(StringTable_Get(-1), nullptr);
    EXPECT_EQ(StringTable_Get(StringTable_Count()), nullptr);

    ASSERT_EQ(g_FeatureNames.size(), 2u);
    EXPECT_STREQ(g_FeatureNames[0], "steam");
    EXPECT_EQ(g_FeatureNames[1], nullptr);
    EXPECT_EQ(g_GlobalInitCode, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(g_GameEndCode, (std::vector<int32_t>{2}));

    ASSERT_EQ(g_Languages.languages.size(), 2u);
    EXPECT_EQ(g_Languages.current, 0);
    EXPECT_STREQ(g_Languages.keys[1], "str_bye");
    EXPECT_STREQ(g_Languages.languages[1].name, "Deutsch");
    EXPECT_STREQ(g_Languages.languages[1].region, "DE");
    EXPECT_STREQ(g_Languages.languages[1].texts[0], "Hallo");
    // Texts point into the image.
    EXPECT_TRUE(IsStaticString(g_Languages.keys[0]));
}

TEST_F(GameDataTest, LanguageTablesWithoutLanguagesOrKeys)
{
    for (auto langs : {DataFileWriter::Languages{{"k"}, {}}, DataFileWriter::Languages{{}, {{"English", "GB", {}}}}}) {
        DataFileWriter w;
        w.languages = langs;
        ASSERT_TRUE(ScanAndLoad(w.Build()));
        EXPECT_EQ(g_Languages.current, -1);
        EXPECT_TRUE(g_Languages.keys.empty());
        EXPECT_TRUE(g_Languages.languages.empty());
    }
}

TEST_F(GameDataTest, OldFormatByteCodeIsConverted)
{
    // 0x13 -> 0x15 with the old opcode less 0x10 in the second byte.
    EXPECT_EQ(Code_ConvertOldInstruction(0x13000000u), 0x15000300u);
    EXPECT_EQ(Code_ConvertOldInstruction(0x01AB00CDu), 0x05AB00CDu);
    EXPECT_EQ(Code_ConvertOldInstruction(0x9F000000u), 0x9F000000u);  // 0x80 kept, 0x1F -> 31
    EXPECT_EQ(Code_ConvertOldInstruction(0x45000000u) >> 24, 0x49u);  // 0x40 kept, 5 -> 9

    DataFileWriter w;
    w.header->version = 14;
    // An instruction with extra operand bytes (0x40 set, type 0: 8 bytes) whose
    // operands must not be converted, then a plain one.
    w.code = std::vector<DataFileWriter::CodeEntry>{
        {"pkx_Script_a", {0x41000000u, 0x13131313u, 0x13131313u, 0x13000000u}},
        {"pkx_Script_empty", {}},
    };
    ASSERT_TRUE(ScanAndLoad(w.Build())) << log;
    EXPECT_EQ(ImageWord(w.CodeWordOffset(0, 0)), 0x45000000u);
    EXPECT_EQ(ImageWord(w.CodeWordOffset(0, 1)), 0x13131313u);
    EXPECT_EQ(ImageWord(w.CodeWordOffset(0, 2)), 0x13131313u);
    EXPECT_EQ(ImageWord(w.CodeWordOffset(0, 3)), 0x15000300u);

    // Format 15 walks the code without changing it.
    DataFileWriter w15;
    w15.code = std::vector<DataFileWriter::CodeEntry>{{"pkx_Script_a", {0x13000000u}}};
    ASSERT_TRUE(ScanAndLoad(w15.Build()));
    EXPECT_EQ(ImageWord(w15.CodeWordOffset(0, 0)), 0x13000000u);
}

TEST_F(GameDataTest, VariableReferencesArePatchedAlongTheirChain)
{
    for (uint8_t version : {uint8_t(15), uint8_t(14)}) {
        SCOPED_TRACE(int(version));
        DataFileWriter w;
        w.header->version = version;
        // Operand words with their top bits set, which must stay.
        w.code = std::vector<DataFileWriter::CodeEntry>{
            {"pkx_Script_a", {0x45000000u, 0xF8000000u, 0x45000000u, 0xF8000000u}},
            {"pkx_Script_b", {0x45000000u, 0xA0000000u}},
        };
        w.variables = DataFileWriter::Variables{2, 3, 0,
                                                {{"score", 1, -1, {{0, 0}, {1, 0}, {0, 2}}},
                                                 {"lives", 1, -1, {}},
                                                 {"speed", 1, -1, {}}}};
        const std::vector<uint8_t> bytes = w.Build();
        const DataFileWriter::Occurrence operands[] = {{0, 1}, {1, 1}, {0, 3}};
        std::vector<uint32_t> before;
        for (const auto& o : operands) before.push_back(ReadLE32(bytes.data() + w.CodeWordOffset(o.entry, o.word)));
        EXPECT_EQ(before[1] >> 29, 0xA0000000u >> 29);
        ASSERT_TRUE(Scan(bytes)) << log;
        const int32_t id = VariableNames_Find("score");
        ASSERT_GE(id, 100000);
        // The id goes into the low 27 bits; the top 5 bits stay.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(ImageWord(w.CodeWordOffset(operands[i].entry, operands[i].word)),
                      (before[i] & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu));
        EXPECT_GE(VariableNames_Find("speed"), 100000);
    }
}

TEST_F(GameDataTest, ShortVariableChunkRecreatesEmptyTables)
{
    DataFileWriter w;
    w.variables.emplace();  // 12 bytes: below the 32 the chunk needs
    EXPECT_TRUE(Scan(w.Build()));
    EXPECT_TRUE(VariableNames_TablesExist());
}

TEST_F(GameDataTest, FunctionReferencesArePatched)
{
    Function_Register("first_builtin", Builtin, 0);
    Function_Register("show_debug_message", Builtin, 1);
    for (uint8_t version : {uint8_t(15), uint8_t(14)}) {
        SCOPED_TRACE(int(version));
        DataFileWriter w;
        w.header->version = version;
        // The second call's instruction has 0xFFF5 in its low half.
        w.code = std::vector<DataFileWriter::CodeEntry>{
            {"pkx_Script_a", {0xD9000001u, 0u, 0xD900FFF5u, 0u}},
        };
        w.functions = std::vector<DataFileWriter::FunctionRef>{{"show_debug_message", {{0, 0}, {0, 2}}}};
        ASSERT_TRUE(ScanAndLoad(w.Build())) << log;
        EXPECT_EQ(ImageWord(w.CodeWordOffset(0, 1)), 1u);
        EXPECT_EQ(ImageWord(w.CodeWordOffset(0, 3)), 1u | 0x5000000u);
    }
}

TEST_F(GameDataTest, UnknownFunctionFailsTheLoad)
{
    DataFileWriter w;
    w.code = std::vector<DataFileWriter::CodeEntry>{{"pkx_Script_a", {0xD9000000u, 0u}}};
    w.functions = std::vector<DataFileWriter::FunctionRef>{{"no_such_function", {{0, 0}}}};
    ASSERT_TRUE(Scan(w.Build()));
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(log.find("Error on load\nUnable to find function no_such_function\n"), std::string::npos) << log;
}

TEST_F(GameDataTest, UnknownTagFailsTheSecondPassButTheWalkGoesOn)
{
    DataFileWriter w;
    w.AddRawChunk("ABCD", {1, 2, 3, 4});
    w.AddChunk("GLOB", DataFileWriter::Chunk().U32(1).I32(9));
    w.AddRawChunk("ZERO", {});  // length 0: neither dispatched nor unknown
    w.AddRawChunk("SPRT", {0, 0, 0, 0});  // accepted and skipped
    ASSERT_TRUE(Scan(w.Build()));
    EXPECT_FALSE(LoadGameData());
    const uint32_t tag = ChunkTag("ABCD");
    EXPECT_NE(log.find("unknown Chunk ABCD:" + std::to_string(int32_t(tag)) + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("unknown Chunk ZERO"), std::string::npos);
    EXPECT_EQ(log.find("unknown Chunk SPRT"), std::string::npos);
    EXPECT_EQ(g_GlobalInitCode, (std::vector<int32_t>{9}));
}

TEST_F(GameDataTest, OlderHeaderTagsAreFirstPassOnly)
{
    DataFileWriter w;
    w.header->tag = "GEN7";
    w.header->version = 9;
    w.header->windowWidth = 1024;
    ASSERT_TRUE(Scan(w.Build()));
    EXPECT_EQ(g_GameHeader.windowWidth, 1024u);
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(log.find("unknown Chunk GEN7"), std::string::npos);
}

TEST_F(GameDataTest, StoredLengthOneShortIsReportedAndNothingIsRead)
{
    DataFileWriter w;
    w.globalInit = std::vector<int32_t>{4};
    std::vector<uint8_t> bytes = w.Build();
    Put32(bytes, 4, uint32_t(bytes.size() - 9));
    EXPECT_FALSE(Scan(bytes));
    char expected[128];
    std::snprintf(expected, sizeof expected, "Error attempting to load wad file with unexpected size %d szFORM %d\n",
                  int(bytes.size()), int(bytes.size() - 9));
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_TRUE(LoadGameData());
    EXPECT_TRUE(g_GlobalInitCode.empty());
}

TEST_F(GameDataTest, NullImageFailsTheSecondPass) { EXPECT_FALSE(LoadGameDataChunks(nullptr, 0)); }

// Damaged files: every one fails the load with a message naming the chunk,
// without reading outside the file.
TEST_F(GameDataTest, DamagedFilesFailCleanly)
{
    struct Case {
        const char* what;
        std::function<void(DataFileWriter&)> describe;
        std::function<void(DataFileWriter&, std::vector<uint8_t>&)> damage;
        bool firstPass;       // fails in the first pass (else in the second)
        const char* message;  // part of the reported text
    };
    auto full = [](DataFileWriter& w) {
        w.header->roomOrder = {0, 1};
        w.code = std::vector<DataFileWriter::CodeEntry>{{"pkx_Script_a", {0x45000000u, 0u, 0x13000000u}}};
        w.variables = DataFileWriter::Variables{1, 1, 0, {{"v", 1, -1, {{0, 0}}}, {"w", 1, -1, {}}}};
        w.globalInit = std::vector<int32_t>{0};
        w.features = std::vector<std::optional<std::string>>{"f"};
        w.languages = DataFileWriter::Languages{{"k"}, {{"English", "GB", {"t"}}}};
        w.options = DataFileWriter::Options{-1, 2, 0, 0, {{"@@VersionMajor", "1"}}};
    };
    auto payload = [](DataFileWriter& w, const char* tag) { return w.Find(tag)->payloadAt; };
    auto fixLength = [](std::vector<uint8_t>& b) { Put32(b, 4, uint32_t(b.size() - 8)); };
    const Case cases[] = {
        {"file shorter than a container", full,
         [](DataFileWriter&, std::vector<uint8_t>& b) { b.resize(6); }, true, "not a game data file"},
        {"not a FORM container", full, [](DataFileWriter&, std::vector<uint8_t>& b) { b[0] = 'X'; }, true,
         "not a game data file"},
        {"truncated file", full, [](DataFileWriter&, std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, true,
         "unexpected size"},
        {"truncated inside a chunk header", full,
         [&](DataFileWriter&, std::vector<uint8_t>& b) {
             b.push_back('X');
             b.push_back('Y');
             fixLength(b);
         },
         true, "cut short"},
        {"chunk size past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, w.Find("GEN8")->headerAt + 4, 0xFFFFFFF0u); },
         true, "chunk GEN8: its size"},
        {"chunk size one past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) {
             const auto* strg = w.Find("STRG");
             Put32(b, strg->headerAt + 4, strg->length + 1);
         },
         true, "chunk STRG: its size"},
        {"string offset past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "STRG") + 4, uint32_t(b.size())); },
         true, "chunk STRG"},
        {"string count too large", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "STRG"), 0x40000000u); }, true,
         "chunk STRG"},
        {"text without terminator", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) {
             // The project name's text pointed at the last byte of the file, which is not zero.
             b.back() = 'Z';
             Put32(b, payload(w, "GEN8") + 40, uint32_t(b.size() - 1));
         },
         true, "chunk GEN8"},
        {"header text offset past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "GEN8") + 4, 0x7FFFFFF0u); }, true,
         "chunk GEN8: game name"},
        {"header cut short", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, w.Find("GEN8")->headerAt + 4, 50); }, true,
         "chunk"},
        {"variable name past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "VARI") + 12, 0xFFFFFF00u); }, true,
         "chunk VARI"},
        {"variable occurrence past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "VARI") + 12 + 16, uint32_t(b.size() - 6)); },
         true, "chunk VARI: occurrence 0"},
        {"instance variable count larger than the chunk", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "VARI") + 4, 0x7FFFFFFFu); }, true,
         "chunk VARI: instance variable count 2147483647"},
        {"global variable count larger than the chunk", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "VARI"), 0x10000u); }, true,
         "chunk VARI: global variable count 65536"},
        {"variable occurrence count absurd", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "VARI") + 12 + 12, 0xFFFFFFFFu); },
         true, "chunk VARI"},
        {"room order count too large", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "GEN8") + 128, 0x10000000u); }, false,
         "chunk GEN8: room order"},
        {"code entry offset past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "CODE") + 4, uint32_t(b.size() - 4)); },
         false, "chunk CODE"},
        {"byte code past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) {
             const uint32_t entry = ReadLE32(b.data() + payload(w, "CODE") + 4);
             Put32(b, entry + 4, 0x7FFFFFFFu);
         },
         false, "chunk CODE: byte code of entry 0"},
        {"byte code before the file", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) {
             const uint32_t entry = ReadLE32(b.data() + payload(w, "CODE") + 4);
             Put32(b, entry + 12, 0x80000000u);
         },
         false, "chunk CODE"},
        {"code list count too large", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "GLOB"), 0x20000000u); }, false,
         "chunk GLOB"},
        {"feature name past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "FEAT") + 4, uint32_t(b.size())); },
         false, "chunk FEAT"},
        {"language counts too large", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "LANG") + 4, 0x7FFFFFFFu); }, false,
         "chunk LANG"},
        {"language key count overflowing", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "LANG") + 8, 0x7FFFFFFFu); }, false,
         "chunk LANG"},
        {"option constants too many", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "OPTN") + 60, 0x7FFFFFFFu); }, false,
         "chunk OPTN"},
        {"option constant text past the end", full,
         [&](DataFileWriter& w, std::vector<uint8_t>& b) { Put32(b, payload(w, "OPTN") + 68, uint32_t(b.size() + 100)); },
         false, "chunk OPTN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        DataFileWriter w;
        c.describe(w);
        std::vector<uint8_t> bytes = w.Build();
        c.damage(w, bytes);
        const bool first = Scan(bytes);
        if (c.firstPass) {
            EXPECT_FALSE(first);
        } else {
            ASSERT_TRUE(first) << log;
            EXPECT_FALSE(LoadGameData());
        }
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        GameData_Free();
        ScriptError_ResetForTests();
    }
}

TEST_F(GameDataTest, DebugCompanionLookups)
{
    // DBGI: 3 entries mapping to records 1, 0 and 5 (out of range); records at
    // offsets 0x30 and 0 (none).
    DataFileWriter::Chunk dbgi;
    dbgi.U32(3).U32(1).U32(0).U32(5).U32(2).U32(0x30).U32(0);
    std::vector<uint8_t> bytes(8, 0);
    auto chunk = [&](const char* tag, const std::vector<uint32_t>& words) {
        bytes.insert(bytes.end(), tag, tag + 4);
        const size_t at = bytes.size();
        bytes.resize(at + 4 + 4 * words.size());
        Put32(bytes, uint32_t(at), uint32_t(4 * words.size()));
        for (size_t i = 0; i < words.size(); ++i) Put32(bytes, uint32_t(at + 4 + 4 * i), words[i]);
    };
    chunk("DBGI", {3, 1, 0, 5, 2, 0x30, 0});
    chunk("INST", {0});
    bytes.resize(0x40, 0);
    Put32(bytes, 4, uint32_t(bytes.size() - 8));
    ASSERT_TRUE(DebugInfo_Load(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(DebugInfo_GetCodeEntry(0), nullptr);  // record 1 has offset 0
    ASSERT_NE(DebugInfo_GetCodeEntry(1), nullptr);  // record 0 at 0x30
    EXPECT_EQ(DebugInfo_GetCodeEntry(2), nullptr);  // record 5 does not exist
    EXPECT_EQ(DebugInfo_GetCodeEntry(3), nullptr);
    EXPECT_EQ(DebugInfo_GetCodeEntry(-1), nullptr);

    // A wrong stored length: ignored. A damaged table: ignored with a message.
    Put32(bytes, 4, 1);
    EXPECT_FALSE(DebugInfo_Load(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(DebugInfo_GetCodeEntry(1), nullptr);
    Put32(bytes, 4, uint32_t(bytes.size() - 8));
    Put32(bytes, 12, 0x7FFFFFFF);  // DBGI length
    EXPECT_FALSE(DebugInfo_Load(bytes.data(), uint32_t(bytes.size())));
}

}  // namespace
