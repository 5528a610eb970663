#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Code/ErrStreamConsole.h"
#include "Files/Code/ObjectTestSupport.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/ErrorReport.h"
#include "Files/Debug/EventContext.h"
#include "support/NamedAssets.h"
#include "support/TestFiles.h"

namespace {

const std::string kRule(92, '#');
const std::string kDialogHeader = "\r\n" + std::string(43, '_') + "\r\n";

struct DialogLog {
    int count = 0;
    std::string text;
    bool allowIgnore = false;
    bool answer = true;  // Abort
};
DialogLog g_dialog;

bool RecordingDialog(const char* text, bool allowIgnore)
{
    ++g_dialog.count;
    g_dialog.text = text != nullptr ? text : "(null)";
    g_dialog.allowIgnore = allowIgnore;
    return g_dialog.answer;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string Member(const RValue& exception, const char* name)
{
    RValue* member = exception.obj->FindProperty(name);
    return member != nullptr ? TextOf(*member) : "(missing)";
}

class ErrorReportTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        g_dialog = DialogLog{};
        ErrorReport_ResetForTests();
        EventContext_ResetForTests();
        Console_ResetForTests();
        ASSERT_TRUE(m_assets.Objects({{4, "oPlayer"}}));
        m_assets.Rooms(3);
        m_assets.TimeLines(2);
        ErrorDialog_SetFunction(&RecordingDialog);
    }
    void TearDown() override
    {
        ErrorReport_ResetForTests();
        EventContext_ResetForTests();
        Console_ResetForTests();
        ObjectRuntimeTest::TearDown();
    }

    // The exception a runtime error throws once the game is loaded.
    static void RaiseAfterLoad(const char* message, TestValue& caught)
    {
        VariableNames_SetTablesExistForTests(true);
        try {
            RuntimeError_Text(message);
        } catch (const VQPKXException& exception) {
            RValue_CopyConstruct(&caught.v, &exception.Value());
        }
    }

    NamedAssets m_assets;
};

TEST_F(ErrorReportTest, HeadlineNamesWhatWasRunning)
{
    struct Case {
        EventContext context;
        const char* shader;
        bool fragment;
        const char* message;
        std::string report;
    } cases[] = {
        {{3, 0, 4, 0, -1}, nullptr, false, "boom",
         "ERROR in action number 1\nof  Step Event0 for object oPlayer:\nboom"},
        {{8, 0, 4, 2, -1}, nullptr, false, "boom", "ERROR in action number 3\nof Draw Event for object oPlayer:\nboom"},
        {{0, 0, 99, 0, -1}, nullptr, false, "boom",
         "ERROR in action number 1\nof Create Event for object <undefined>:\nboom"},
        {{5, 65, 4, 0, -1}, nullptr, false, "boom",
         "ERROR in action number 1\nof Keyboard Event for A-key Key for object oPlayer:\nboom"},
        {{EVENT_CONTEXT_ROOM_CREATION, -1, -1, 0, 2}, nullptr, false, "boom",
         "FATAL ERROR in Room Creation Code for room __newroom2\n\n\nboom\n"},
        {{EVENT_CONTEXT_ROOM_CREATION, -1, -1, 0, -1}, nullptr, false, "boom",
         "FATAL ERROR in Room Creation Code for room <undefined>\n\n\nboom\n"},
        {{EVENT_CONTEXT_TIMELINE, 30, 1, 0, -1}, nullptr, false, "boom",
         "ERROR in action number 1\nat time step30 of time line __newtimeline1:\nboom"},
        // Outside every event the vertex shader header shows, shader or not.
        {{EVENT_CONTEXT_NONE, 0, -1, 0, -1}, nullptr, false, "boom",
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: <undefined>\n\n\nboom\n"},
        {{EVENT_CONTEXT_NONE, 0, -1, 0, -1}, "shBlur", true, "boom",
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shBlur\n\n\nboom\n"},
        // Script text is data, never a format.
        {{3, 0, 4, 0, -1}, nullptr, false, "100%s %n %d%%",
         "ERROR in action number 1\nof  Step Event0 for object oPlayer:\n100%s %n %d%%"},
    };
    for (const Case& c : cases) {
        g_CurrentEvent = c.context;
        g_ShaderCompileContext = {c.shader, c.fragment};
        // After loading: the report is the exception's long message.
        TestValue caught;
        RaiseAfterLoad(c.message, caught);
        ASSERT_EQ(RValue_Kind(&caught.v), uint32_t(VALUE_OBJECT)) << c.report;
        EXPECT_EQ(Member(caught.v, "longMessage"), c.report);
        EXPECT_EQ(Member(caught.v, "message"), c.message);

        // Before loading: the report and a line end are shown.
        VariableNames_SetTablesExistForTests(false);
        g_ErrorShown = false;
        RuntimeError_Text(c.message);
        EXPECT_EQ(RValue_StringText(&g_PendingCodeErrorText), c.report + "\n");
    }
}

// A script error inside an object's Step event, uncaught: the report that the
// player and the "-output" file see.
TEST_F(ErrorReportTest, StepEventErrorReachesTheConsoleAndTheOutputFile)
{
    std::string output = TempPath("output.log");
    Console_SetOutputFile(output.c_str());
    g_CurrentEvent = {3, 0, 4, 0, 7};
    TestValue caught;
    {
        StackTraceFrameScope event("pkx_Object_oPlayer_Step_0", 5);
        StackTraceFrameScope script("pkx_Script_hurt", 3);
        RaiseAfterLoad("Variable hp not set", caught);
    }
    ASSERT_EQ(RValue_Kind(&caught.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(Member(caught.v, "script"), "pkx_Script_hurt");
    EXPECT_EQ(Member(caught.v, "line"), "0");

    // What Exception_ReportUnhandled shows before it ends the process.
    TErrStreamConsole text;
    Exception_WriteReport(&caught.v, &text);
    ShowErrorMessage(text.Text(), 1);

    const std::string report = kRule +
                               "\n"
                               "ERROR in action number 1\n"
                               "of  Step Event0 for object oPlayer:\n"
                               "Variable hp not set\n" +
                               kRule +
                               "\n"
                               "pkx_Script_hurt (line 3)\n"
                               "pkx_Object_oPlayer_Step_0 (line 5)\n";
    EXPECT_EQ(text.Text(), report);
    EXPECT_EQ(ReadFile(output), "ERROR!!! :: " + report + "\n");
    EXPECT_NE(m_console.text().find("ERROR!!! :: " + report + "\n"), std::string::npos);
    EXPECT_EQ(g_dialog.count, 1);
    EXPECT_FALSE(g_dialog.allowIgnore);
    EXPECT_EQ(g_dialog.text, kDialogHeader + WithCrLf(report));
    EXPECT_EQ(RValue_StringText(&g_PendingCodeErrorText), report);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_TRUE(g_ErrorShown);
    EXPECT_EQ(PendingRoom, -400);
    EXPECT_TRUE(g_QuitMessagePosted);
    std::remove(output.c_str());
}

bool DialogThatMustNotRun(const char*, bool) { std::_Exit(7); }

TEST_F(ErrorReportTest, NoErrorsPrintsTheReportAndEndsTheGame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process re-runs this test: it writes where the parent reads.
    const char* inherited = std::getenv("PKX_TEST_NOERRORS_LOG");
    std::string output = inherited != nullptr ? inherited : TempPath("noerrors.log");
    setenv("PKX_TEST_NOERRORS_LOG", output.c_str(), 1);
    auto run = [&] {
        ErrorDialog_SetFunction(&DialogThatMustNotRun);
        ErrorDialog_SetNoErrors(true);
        Console_SetOutputFile(output.c_str());
        g_CurrentEvent = {3, 0, 4, 0, -1};
        StackTraceFrameScope event("pkx_Object_oPlayer_Step_0", 2);
        VariableNames_SetTablesExistForTests(true);
        try {
            RuntimeError("index %d out of range", 9);
        } catch (const VQPKXException& exception) {
            Exception_ReportUnhandled(&exception.Value());
        }
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadFile(output), "ERROR!!! :: " + kRule +
                                    "\nERROR in action number 1\nof  Step Event0 for object oPlayer:\n"
                                    "index 9 out of range\n" +
                                    kRule + "\npkx_Object_oPlayer_Step_0 (line 2)\n\n");
    std::remove(output.c_str());
    unsetenv("PKX_TEST_NOERRORS_LOG");
}

TEST_F(ErrorReportTest, HeadlessAndNoErrorsShowNoDialogButEndTheGame)
{
    struct Case {
        bool headless;
        bool noErrors;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        ErrorReport_ResetForTests();
        ErrorDialog_SetFunction(&RecordingDialog);
        ScriptError_ResetForTests();
        PendingRoom = -1;
        m_console.clear();
        ErrorDialog_SetHeadless(c.headless);
        ErrorDialog_SetNoErrors(c.noErrors);
        RuntimeError("quiet %d", 1);
        EXPECT_EQ(g_dialog.count, 0);
        EXPECT_EQ(PendingRoom, -400);
        EXPECT_NE(m_console.text().find("ERROR!!! :: "), std::string::npos);
        EXPECT_NE(m_console.text().find("quiet 1\n"), std::string::npos);
    }
}

TEST_F(ErrorReportTest, AnErrorThatAllowsIgnoreLetsTheGameGoOn)
{
    VariableNames_SetTablesExistForTests(true);
    g_dialog.answer = false;  // Ignore
    EXPECT_NO_THROW(ShowRuntimeError("soft", 0, 1));
    EXPECT_EQ(g_dialog.count, 1);
    EXPECT_TRUE(g_dialog.allowIgnore);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_FALSE(g_ErrorShown);
    EXPECT_EQ(PendingRoom, -1);

    // Abort on that dialog ends the game.
    g_dialog.answer = true;
    ShowRuntimeError("soft again", 0, 1);
    EXPECT_EQ(PendingRoom, -400);

    // With the game's abort-on-every-error option there is no Ignore to choose.
    ScriptError_ResetForTests();
    PendingRoom = -1;
    ErrorReport_SetAbortOnEveryError(true);
    g_dialog.answer = false;
    ShowRuntimeError("strict", 0, 1);
    EXPECT_FALSE(g_dialog.allowIgnore);
    EXPECT_EQ(PendingRoom, -400);
}

TEST_F(ErrorReportTest, ASecondErrorWhileTheGameEndsIsIgnored)
{
    RuntimeError("first");
    std::string pending = RValue_StringText(&g_PendingCodeErrorText);
    std::string console = m_console.text();
    RuntimeError("second");
    ShowErrorMessage("third", 0);
    EXPECT_EQ(g_dialog.count, 1);
    EXPECT_EQ(RValue_StringText(&g_PendingCodeErrorText), pending);
    EXPECT_EQ(m_console.text(), console);
}

TEST_F(ErrorReportTest, DialogTextLayout)
{
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"a\r\nb", "a\r\nb"},
        {"a\n\rb", "a\r\nb"},
        {"a\rb\n", "a\r\nb\r\n"},
        {"a\tb", "a       b"},
        {"a\n\n\nb", "a\r\n\r\nb"},  // two breaks, not three
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ErrorDialog_ShowText(c.text.c_str(), true));
        EXPECT_EQ(g_dialog.text, kDialogHeader + c.shown);
        EXPECT_TRUE(ErrorDialog_AllowIgnore());
    }
    // The laid-out text is cut at 2 x length + 255 characters.
    std::string tabs(100, '\t');
    ErrorDialog_ShowText(tabs.c_str(), false);
    EXPECT_EQ(g_dialog.text.size(), 455u);
    EXPECT_EQ(g_dialog.text, kDialogHeader + std::string(455 - kDialogHeader.size(), ' '));

    // Clear leaves nothing to show or copy.
    ErrorDialog_Clear();
    EXPECT_EQ(ErrorDialog_Text(), nullptr);
    ErrorDialog_Copy();
    EXPECT_EQ(ErrorDialog_Run(), 1);
    EXPECT_EQ(g_dialog.text, "(null)");
}

TEST_F(ErrorReportTest, WithoutADisplayTheDialogWritesToStandardError)
{
    ErrorDialog_SetFunction(nullptr);
    ::testing::internal::CaptureStderr();
    bool aborted = ErrorDialog_ShowText("line one\n\tline two", false);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(written, "\n" + std::string(43, '_') + "\nline one\n       line two\n");

    ::testing::internal::CaptureStderr();
    aborted = ErrorDialog_ShowText("may go on", true);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(aborted);
}

}  // namespace
