#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ErrStreamConsole.h"
#include "Files/Code/ScriptRef.h"
#include "ObjectTestSupport.h"

namespace {

using ScriptErrorTest = ObjectRuntimeTest;

std::vector<std::string> Texts(const RValue& array)
{
    std::vector<std::string> texts;
    if (RValue_Kind(&array) != VALUE_ARRAY || array.arr == nullptr) return texts;
    for (int32_t i = 0; i < array.arr->length; ++i) texts.push_back(TextOf(array.arr->items[i]));
    return texts;
}

// Raises a script error from inside a frame of its own.
void FailingScript(const char* message)
{
    StackTraceFrameScope frame("pkx_Script_inner", 3);
    RuntimeError_Text(message);
}

TEST_F(ScriptErrorTest, FramesAreUnlinkedOnEveryExitAlsoWhenAnExceptionPasses)
{
    VariableNames_SetTablesExistForTests(true);
    EXPECT_EQ(g_StackTraceHead, nullptr);
    {
        StackTraceFrameScope outer("pkx_Script_outer", 7);
        {
            StackTraceFrameScope inner("pkx_Script_middle", 1);
            EXPECT_EQ(g_StackTraceHead, inner.Frame());
            EXPECT_EQ(g_StackTraceHead->previous, outer.Frame());
        }
        EXPECT_EQ(g_StackTraceHead, outer.Frame());
        EXPECT_THROW(FailingScript("boom"), VQPKXException);
        EXPECT_EQ(g_StackTraceHead, outer.Frame());
    }
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST_F(ScriptErrorTest, CallStackListsTheInnermostFrameFirst)
{
    TestValue empty;
    debug_get_callstack(empty.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Texts(empty.v), (std::vector<std::string>{"0"}));

    StackTraceFrameScope outer("pkx_Script_outer", 7);
    StackTraceFrameScope builtin("ds_list_add", -1);
    StackTraceFrameScope inner("pkx_Script_inner", 3);
    struct Case {
        int argc;
        double max;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 0, {"pkx_Script_inner:4", "ds_list_add", "pkx_Script_outer:8", "0"}},
        {1, 1, {"pkx_Script_inner:4", "0"}},
        {1, 2, {"pkx_Script_inner:4", "ds_list_add", "0"}},
        {1, 50, {"pkx_Script_inner:4", "ds_list_add", "pkx_Script_outer:8", "0"}},
        {1, 0, {"0"}},
        {1, -5, {"0"}},
    };
    for (const Case& c : cases) {
        TestValue result;
        RValue max = Real(c.max);
        debug_get_callstack(result.v, nullptr, nullptr, c.argc, &max);
        EXPECT_EQ(Texts(result.v), c.expected) << c.argc << " " << c.max;
        // The last element is the number 0, not a text.
        EXPECT_EQ(RValue_Kind(&result.v.arr->items[result.v.arr->length - 1]), uint32_t(VALUE_REAL));
    }
}

int g_dialogs = 0;
std::string g_dialogText;
bool RecordingDialog(const char* text, bool)
{
    ++g_dialogs;
    g_dialogText = text;
    return true;
}

TEST_F(ScriptErrorTest, BeforeLoadingAnErrorIsShownAndTheGameQuits)
{
    g_dialogs = 0;
    ErrorDialog_SetFunction(&RecordingDialog);
    RuntimeError("bad value %d", 5);  // returns to the caller
    EXPECT_EQ(g_dialogs, 1);
    // Outside every event the report carries the shader header (the report's
    // own tests cover the layouts).
    const std::string report = "FATAL ERROR in Vertex Shader compilation\n\nShaderName: <undefined>\n\n\nbad value 5\n\n";
    EXPECT_NE(g_dialogText.find("bad value 5\r\n"), std::string::npos);
    EXPECT_EQ(RValue_StringText(&g_PendingCodeErrorText), report);
    EXPECT_NE(m_console.text().find("ERROR!!! :: " + report + "\n"), std::string::npos);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_TRUE(g_ErrorShown);
    EXPECT_EQ(PendingRoom, -400);
    EXPECT_TRUE(g_QuitMessagePosted);

    // While one error is shown no other is.
    RuntimeError("second");
    EXPECT_EQ(g_dialogs, 1);
    EXPECT_EQ(RValue_StringText(&g_PendingCodeErrorText), report);
}

TEST_F(ScriptErrorTest, HeadlessRunsShowNoDialogButStillQuit)
{
    g_dialogs = 0;
    ErrorDialog_SetFunction(&RecordingDialog);
    g_ErrorDialogsSuppressed = true;
    RuntimeError("quiet");
    EXPECT_EQ(g_dialogs, 0);
    EXPECT_EQ(PendingRoom, -400);
}

TEST_F(ScriptErrorTest, AfterLoadingAnErrorThrowsTheExceptionStruct)
{
    VariableNames_SetTablesExistForTests(true);
    StackTraceFrameScope outer("pkx_Script_outer", 7);
    TestValue caught;
    try {
        StackTraceFrameScope inner("pkx_Script_inner", 3);
        RuntimeError("value %s is %d", "x", 5);
        FAIL() << "no exception";
    } catch (const VQPKXException& exception) {
        RValue_CopyConstruct(&caught.v, &exception.Value());
    }
    ASSERT_EQ(RValue_Kind(&caught.v), uint32_t(VALUE_OBJECT));
    VQObjectBase* object = caught.v.obj;
    EXPECT_STREQ(object->m_className, "VQPKXException");
    struct Member {
        const char* name;
        std::string text;
    } members[] = {
        {"message", "value x is 5"},
        {"longMessage", "FATAL ERROR in Vertex Shader compilation\n\nShaderName: <undefined>\n\n\nvalue x is 5\n"},
        {"script", "pkx_Script_inner"},
        {"line", "0"},
    };
    for (const Member& m : members) {
        RValue* member = object->FindProperty(m.name);
        ASSERT_NE(member, nullptr) << m.name;
        EXPECT_EQ(TextOf(*member), m.text) << m.name;
        EXPECT_EQ(member->flags, 0u) << m.name;
    }
    EXPECT_EQ(RValue_Kind(object->FindProperty("line")), uint32_t(VALUE_REAL));
    RValue* trace = object->FindProperty("stacktrace");
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(Texts(*trace), (std::vector<std::string>{"pkx_Script_inner (line 3)", "pkx_Script_outer (line 7)"}));

    VQObjectBase* holder = object->m_prototype;
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->m_className, "[[VQPKXException]]");
    EXPECT_EQ(holder->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_EQ(holder->m_prototype, nullptr);
    RValue* toString = holder->FindProperty("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_TRUE(Value_IsMethod(toString));
    EXPECT_EQ(toString->flags, 6u);
    EXPECT_FALSE(g_ErrorShown);  // nothing was shown
}

TEST_F(ScriptErrorTest, WithoutFramesTheScriptIsUnknown)
{
    VariableNames_SetTablesExistForTests(true);
    TestValue caught;
    try {
        RuntimeError("top level");
    } catch (const VQPKXException& exception) {
        RValue_CopyConstruct(&caught.v, &exception.Value());
    }
    ASSERT_EQ(RValue_Kind(&caught.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(TextOf(*caught.v.obj->FindProperty("script")), "unknown");
    EXPECT_EQ(Texts(*caught.v.obj->FindProperty("stacktrace")), std::vector<std::string>{});
}

TEST_F(ScriptErrorTest, SuppressedErrorsOnlySetThePendingFlag)
{
    VariableNames_SetTablesExistForTests(true);
    g_ErrorReportsSuppressed = true;
    EXPECT_NO_THROW(RuntimeError("tolerated %d", 1));
    EXPECT_NO_THROW(RuntimeError_Text("tolerated"));
    EXPECT_TRUE(g_ErrorPending);
    EXPECT_FALSE(g_ErrorOccurred);
}

TEST_F(ScriptErrorTest, LongMessagesAreCutAt1023Characters)
{
    std::string longText(2000, 'a');
    RuntimeError("%s", longText.c_str());
    EXPECT_EQ(std::string(RuntimeError_LastMessage()), std::string(1023, 'a'));
}

TEST_F(ScriptErrorTest, ScriptTextInAnErrorIsNeverAFormat)
{
    const char* hostile = "100%s %n %d%%";
    RuntimeError_Text(hostile);
    EXPECT_STREQ(RuntimeError_LastMessage(), hostile);
    EXPECT_NE(m_console.text().find(std::string(hostile) + "\n"), std::string::npos);

    VariableNames_SetTablesExistForTests(true);
    TestValue caught;
    try {
        FailingScript(hostile);
    } catch (const VQPKXException& exception) {
        RValue_CopyConstruct(&caught.v, &exception.Value());
    }
    ASSERT_EQ(RValue_Kind(&caught.v), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(TextOf(*caught.v.obj->FindProperty("message")), hostile);
    TErrStreamConsole report;
    Exception_WriteReport(&caught.v, &report);
    EXPECT_NE(std::string(report.Text()).find(std::string(hostile) + "\n"), std::string::npos);
}

TEST_F(ScriptErrorTest, UnhandledReportShowsTheBannerAndTheStackLines)
{
    char* lines[2] = {String_Duplicate("pkx_Script_inner (line 3)"), String_Duplicate("pkx_Script_outer (line 7)")};
    TestValue exception;
    Exception_Create(&exception.v, "msg", "headline\nmsg\n", "pkx_Script_inner", 0, lines, 2);
    EXPECT_EQ(lines[0], nullptr);  // the lines were taken and freed
    TErrStreamConsole report;
    Exception_WriteReport(&exception.v, &report);
    std::string rule(92, '#');
    EXPECT_EQ(std::string(report.Text()),
              rule + "\nheadline\nmsg\n" + rule + "\npkx_Script_inner (line 3)\npkx_Script_outer (line 7)\n");

    // Any other value is reported by its text.
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {{Real(3), "3\n"}, {OfKind(VALUE_UNDEFINED), "undefined\n"}};
    for (const Case& c : cases) {
        TErrStreamConsole other;
        Exception_WriteReport(&c.value, &other);
        EXPECT_STREQ(other.Text(), c.text);
    }
    TestValue text;
    RValue_InitString(&text.v, "thrown text");
    TErrStreamConsole other;
    Exception_WriteReport(&text.v, &other);
    EXPECT_STREQ(other.Text(), "thrown text\n");
}

RValue* HandlerReturningThree(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    // The handler gets the exception and runs with reports suppressed afterwards.
    if (argc == 1 && RValue_Kind(args[0]) == VALUE_OBJECT) RValue_SetReal(result, 3);
    return result;
}

TEST_F(ScriptErrorTest, UnhandledExceptionsEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestValue exception;
    Exception_Create(&exception.v, "msg", "msg\n", "unknown", 0, nullptr, 0);
    EXPECT_EXIT(Exception_ReportUnhandled(&exception.v), ::testing::ExitedWithCode(1), "");

    Method_Create(&g_UnhandledExceptionHandler, &HandlerReturningThree, nullptr);
    EXPECT_EXIT(Exception_ReportUnhandled(&exception.v), ::testing::ExitedWithCode(3), "");
}

TEST_F(ScriptErrorTest, ErrStreamConsoleGrowsBeyondItsCapacity)
{
    TErrStreamConsole console;
    EXPECT_TRUE(console.Query());
    EXPECT_EQ(console.Capacity(), 102400);
    std::string chunk(100, 'x');
    for (int i = 0; i < 1023; ++i) console.Output("%s", chunk.c_str());
    EXPECT_EQ(console.Length(), 102300);
    EXPECT_EQ(console.Capacity(), 102400);
    console.Output("%s", chunk.c_str());
    EXPECT_EQ(console.Capacity(), 102400 + 100 + 1024);
    EXPECT_EQ(console.Length(), 102400);
    EXPECT_EQ(std::string(console.Text()), std::string(102400, 'x'));

    // One output is cut at the 16 KB scratch buffer.
    TErrStreamConsole cut;
    std::string huge(20000, 'y');
    cut.Output("%s", huge.c_str());
    EXPECT_EQ(cut.Length(), 16 * 1024 - 1);
}

}  // namespace
