// The compiled game bound through the real load: a data file from the writer
// names the program's scripts and global initialisation code; the passes and
// the preparation bind every name and run the global code.
#include "Files/Compiled/Compiled.h"
#include "Files/Script/Code.h"
#include "Files/Script/Script.h"
#include "Files/Variable/GlobalObject.h"
#include "GameDataTestSupport.h"

namespace {

int g_initRuns = 0;

void Known(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

}  // namespace

using namespace pkx;

PKX_VAR(startupScore);
PKX_BUILTIN_REF(startup_known_builtin);
PKX_BUILTIN_REF(startup_unknown_builtin);

PKX_SCRIPT(startupFirst) { return Value(1.0); }
PKX_SCRIPT(startupHelper) { return Value(2.0); }
PKX_BIND_SCRIPT(startupHelper);
PKX_GLOBAL_SCRIPT(startupInit)
{
    ++g_initRuns;
    global[startupScore] = Value(5.0);
}

namespace {

class LoadBindingTest : public GameDataTest {
protected:
    void TearDown() override
    {
        Script_Free();
        Script_SetGlobalInitCode(nullptr, 0);
        Code_FreeEntries();
        GameDataTest::TearDown();
    }

    // A data file naming two of the program's scripts and its global code.
    DataFileWriter ProgramFile()
    {
        DataFileWriter w;
        w.scripts = std::vector<std::optional<DataFileWriter::Script>>{
            DataFileWriter::Script{"pkx_Script_startupFirst", uint32_t(Program_CodeIndex("pkx_Script_startupFirst"))},
            std::nullopt,
            DataFileWriter::Script{"pkx_Script_startupHelper", uint32_t(Program_CodeIndex("pkx_Script_startupHelper"))},
        };
        w.globalInit = std::vector<int32_t>{Program_CodeIndex("pkx_GlobalScript_startupHelper"),
                                            Program_CodeIndex("pkx_GlobalScript_startupInit")};
        return w;
    }
};

TEST_F(LoadBindingTest, LoadingBindsTheCompiledGameAndRunsItsGlobalCode)
{
    Function_Register("startup_known_builtin", &Known, 0);
    g_initRuns = 0;
    GameData_UseCompiledGame(nullptr);  // the program's own record
    ASSERT_TRUE(ScanAndLoad(ProgramFile().Build())) << log;

    // Script references: 100000 + position in the script table.
    const CompiledGameInfo* info = CompiledGame_Info();
    ASSERT_NE(info, nullptr);
    const CompiledCodeEntry& helper = info->codeTable[Program_CodeIndex("pkx_Script_startupHelper")];
    const CompiledCodeEntry& first = info->codeTable[Program_CodeIndex("pkx_Script_startupFirst")];
    ASSERT_NE(helper.scriptRef, nullptr);
    EXPECT_EQ(helper.scriptRef->index, 100002);
    // Position 0 gives 100000.
    EXPECT_EQ(first.scriptRef->index, 100000);
    // Built-ins: a known one gets its table index, an unknown one -1.
    EXPECT_EQ(startup_known_builtin.index, 0);
    EXPECT_EQ(startup_unknown_builtin.index, -1);
    // Variables: a named id.
    EXPECT_GE(startupScore.CompiledVariableRef::id, 100000);

    // The global code runs in the preparation, in list order.
    EXPECT_EQ(g_initRuns, 0);
    ASSERT_TRUE(PrepareGame()) << log;
    EXPECT_EQ(g_initRuns, 1);
    RValue* bound = g_GlobalObject->FindProperty("startupHelper");
    ASSERT_NE(bound, nullptr);
    EXPECT_TRUE(Value_IsMethod(bound));
    RValue* score = g_GlobalObject->FindProperty("startupScore");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(RValue_ToReal(score), 5.0);
    EXPECT_EQ(Script_FindByName("startupHelper"), 100002);
    EXPECT_NE(log.find("Script_Prepare() \n"), std::string::npos);
}

TEST_F(LoadBindingTest, DamagedScriptRecordsFailTheLoad)
{
    DataFileWriter w = ProgramFile();
    std::vector<uint8_t> bytes = w.Build();
    const uint32_t records = w.Find("SCPT")->payloadAt + 4;
    bytes[records + 3] = 0x7F;  // the first record's offset far past the end
    GameData_UseCompiledGame(nullptr);
    ASSERT_TRUE(Scan(bytes));
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(log.find("Game data file is damaged: chunk SCPT"), std::string::npos) << log;
}

}  // namespace
