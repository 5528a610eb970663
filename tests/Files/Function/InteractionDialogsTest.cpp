// The dialog built-ins against a scripted backend, the queued forms' events,
// the file dialogs' allow-lists and filters, and the highscore built-ins.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>

#include "../Support/FileTestSandbox.h"
#include "BuiltinTestSupport.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/DialogBackend.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_TextFile.h"
#include "Files/Run/Highscore.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/FileAreas.h"
#include "tests/Files/IO/AsyncTestSupport.h"

namespace {

// Answers the dialogs from a script and keeps what they were shown.
class ScriptedDialogs final : public DialogBackend {
public:
    std::deque<std::pair<bool, std::string>> answers;  // (confirmed, text or path)
    std::vector<std::string> shown;
    FileDialogRequest lastFile;

    void Message(const std::string& caption, const std::string& text) override { shown.push_back(caption + ": " + text); }
    bool Question(const std::string& caption, const std::string& text) override
    {
        shown.push_back(caption + ": " + text);
        return Next(nullptr);
    }
    bool Input(const std::string& caption, const std::string& prompt, const std::string& defaultText,
               std::string* answer) override
    {
        shown.push_back(caption + ": " + prompt + " [" + defaultText + "]");
        return Next(answer);
    }
    bool OpenFile(const FileDialogRequest& request, std::string* path) override
    {
        lastFile = request;
        return Next(path);
    }
    bool SaveFile(const FileDialogRequest& request, std::string* path) override
    {
        lastFile = request;
        return Next(path);
    }

private:
    bool Next(std::string* out)
    {
        if (answers.empty()) return false;
        auto [ok, text] = answers.front();
        answers.pop_front();
        if (ok && out != nullptr) *out = text;
        return ok;
    }
};

class InteractionDialogsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        g_ErrorDialogsSuppressed = true;
        Dialogs_SetBackend(&dialogs);
        g_GameHeader.displayName = "Halvane";
        RegisterInteractionFunctions();
        FileText_RegisterFunctions();
    }
    void TearDown() override
    {
        Dialogs_SetBackend(nullptr);
        GameHeader_Reset();
        BuiltinTest::TearDown();
    }
    ScriptedDialogs dialogs;
};

TEST_F(InteractionDialogsTest, ModalDialogsShowTheCaptionAndTheValueText)
{
    TestValue r;
    Call(r, "show_message", {Real(2.5)});
    EXPECT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_UNDEFINED));
    dialogs.answers = {{true, ""}, {false, ""}};
    EXPECT_EQ(CallReal("show_question", {Str("Sure?")}), 1.0);
    EXPECT_EQ(CallReal("show_question", {Str("Sure?")}), 0.0);
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Halvane: 2.50", "Halvane: Sure?", "Halvane: Sure?"}));
    Call(r, "show_error", {Str("Broken: 100%"), Real(1)});
    EXPECT_EQ(TakeError(), "Broken: 100%");
}

TEST_F(InteractionDialogsTest, InputAnswersAreReadAsTheLeadingNumberOrTextAndCancelGivesNothing)
{
    struct Case {
        bool confirmed;
        const char* typed;
        double integer;  // NaN: undefined
        const char* text;
    };
    const Case cases[] = {{true, "12abc", 12, "12abc"},
                          {true, "abc", 0, "abc"},
                          {true, "  -3.5e1x", -35, "  -3.5e1x"},
                          {false, "ignored", std::nan(""), ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.answers = {{c.confirmed, c.typed}, {c.confirmed, c.typed}};
        TestValue r;
        Call(r, "get_integer", {Str("How many?"), Real(3)});
        if (std::isnan(c.integer)) {
            EXPECT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_UNDEFINED));
        } else {
            ASSERT_EQ(RValue_Kind(&r.v), uint32_t(VALUE_REAL));
            EXPECT_EQ(r.v.real, c.integer);
        }
        EXPECT_EQ(CallText("get_string", {Str("Name?"), Str("Ada")}), c.text);
    }
    EXPECT_EQ(dialogs.shown.front(), "Halvane: How many? [3]");
    EXPECT_EQ(dialogs.shown.back(), "Halvane: Name? [Ada]");
}

TEST_F(InteractionDialogsTest, AChosenFileJoinsItsAllowListAndACancelAddsNothing)
{
    FileTestSandbox box;
    const std::string outside = box.root + "outside/notes.txt";
    FileTestSandbox::Write(outside, "from outside\n");
    // Out of the areas, the file cannot be read before it is chosen.
    EXPECT_EQ(CallReal("file_text_open_read", {Str(outside)}), -1.0);

    dialogs.answers = {{false, ""}};
    EXPECT_EQ(CallText("get_open_filename", {Str("Text files|*.txt"), Str("")}), "");
    EXPECT_EQ(AllowedReadPaths.head, nullptr);

    dialogs.answers = {{true, outside}};
    EXPECT_EQ(CallText("get_open_filename", {Str("Text files|*.txt|All files|*.*"), Str("notes.txt")}), outside);
    ASSERT_EQ(dialogs.lastFile.filters.size(), 2u);
    EXPECT_EQ(dialogs.lastFile.filters[1], (std::pair<std::string, std::string>{"All files", "*.*"}));
    EXPECT_EQ(dialogs.lastFile.defaultName, "notes.txt");
    const double file = CallReal("file_text_open_read", {Str(outside)});
    ASSERT_GE(file, 0.0);
    EXPECT_EQ(CallText("file_text_read_string", {Real(file)}), "from outside");
    CallReal("file_text_close", {Real(file)});
    EXPECT_FALSE(AllowedPathList_Contains(&AllowedWritePaths, outside.c_str()));

    // Save dialogs: start folder, title and the default extension; a path of
    // any length comes back whole.
    const std::string longPath = box.root + std::string(300, 'd') + "/out.txt";
    dialogs.answers = {{true, longPath}};
    EXPECT_EQ(CallText("get_save_filename_ext", {Str("Text|*.txt"), Str("out"), Str("/tmp"), Str("Keep it")}), longPath);
    EXPECT_EQ(dialogs.lastFile.startFolder, "/tmp");
    EXPECT_EQ(dialogs.lastFile.title, "Keep it");
    EXPECT_EQ(dialogs.lastFile.defaultExtension, "txt");
    EXPECT_TRUE(AllowedPathList_Contains(&AllowedWritePaths, longPath.c_str()));
    EXPECT_FALSE(AllowedPathList_Contains(&AllowedReadPaths, longPath.c_str()));
}

TEST(FileDialogFilterTest, PairsAndTheDefaultExtension)
{
    struct Case {
        const char* filter;
        size_t pairs;
        const char* extension;
    };
    const Case cases[] = {{"Text files|*.txt|All files|*.*", 2, "txt"},
                          {"No bar at all", 0, ""},
                          {"Images|*.png;*.jpg", 1, "png"},
                          {"All|*.*", 1, ""},
                          {"Saves|*.sav|Orphan", 1, "sav"},
                          {"", 0, ""}};
    for (const Case& c : cases) {
        FileDialogRequest request;
        FileDialog_ParseFilter(c.filter, &request);
        EXPECT_EQ(request.filters.size(), c.pairs) << c.filter;
        EXPECT_EQ(request.defaultExtension, c.extension) << c.filter;
    }
}

TEST_F(InteractionDialogsTest, HighscoresKeepTheOlderOfEqualScoresAboveAndLoadTheFileOnFirstUse)
{
    FileTestSandbox box;
    Highscore_Clear();
    Highscore_Add("Ada", 900);
    FileTestSandbox::Write(box.save + "hiscore.dat", Highscore_Serialise());
    Highscore_Clear();

    // First use reads the file.
    Interaction_ForgetHighscoreLoad();
    EXPECT_EQ(CallReal("highscore_value", {Real(1)}), 900.0);
    EXPECT_EQ(CallText("highscore_name", {Real(1)}), "Ada");

    // A clear counts as the first use: the file is not read after it.
    Interaction_ForgetHighscoreLoad();
    TestValue r;
    Call(r, "highscore_clear", {});
    EXPECT_EQ(CallReal("highscore_value", {Real(1)}), 0.0);
    Call(r, "highscore_add", {Str("zero"), Real(0)});
    EXPECT_EQ(CallText("highscore_name", {Real(1)}), "<nobody>");
    Call(r, "highscore_add", {Str("first"), Real(5)});
    Call(r, "highscore_add", {Str("second"), Real(5)});
    Call(r, "highscore_add", {Str("one"), Real(1)});
    const char* expected[] = {"first", "second", "one", "<nobody>"};
    for (int32_t place = 1; place <= 4; ++place)
        EXPECT_EQ(CallText("highscore_name", {Real(place)}), expected[place - 1]) << place;
    for (double outside : {0.0, 11.0, -1.0}) {
        EXPECT_EQ(CallReal("highscore_value", {Real(outside)}), 0.0);
        EXPECT_EQ(CallText("highscore_name", {Real(outside)}), "");
    }
    Highscore_Clear();
}

// The queued forms answer through the dialog event, headless at once.
class InteractionAsyncDialogsTest : public AsyncEventTest {
protected:
    void SetUp() override
    {
        AsyncEventTest::SetUp();
        Dialogs_SetHeadless(true);
        RegisterInteractionFunctions();
    }
    void TearDown() override
    {
        Dialogs_SetHeadless(false);
        Dialogs_CloseAll();
        Function_FreeTable();
        AsyncEventTest::TearDown();
    }
    double CallId(const char* name, const char* a, const char* b)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id));
        const char* found = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = 0;
        Function_GetByIndex(id, &found, &function, &count);
        RValue args[2];
        RValue_InitString(&args[0], a);
        RValue_InitString(&args[1], b);
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        function(result, nullptr, nullptr, 2, args);
        RValue_ReleaseIfRef(&args[0]);
        RValue_ReleaseIfRef(&args[1]);
        return result.real;
    }
};

TEST_F(InteractionAsyncDialogsTest, QueuedFormsPostTheDialogEventWithTheirKeys)
{
    const double input = CallId("get_integer_async", "How many?", "3");
    const double login = CallId("get_login_async", "ada", "secret");
    const double message = CallId("show_message_async", "Hello", "");
    HandleAsyncEvents();
    const std::vector<SeenAsyncEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    for (const SeenAsyncEvent& e : events) EXPECT_EQ(e.subType, 63);
    EXPECT_EQ(events[0].values, (std::map<std::string, std::string>{
                                    {"id", std::to_string(int(input))}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    EXPECT_EQ(events[1].Get("id"), std::to_string(int(login)));
    EXPECT_EQ(events[1].Get("username"), "");
    EXPECT_EQ(events[1].Get("status"), "0");
    EXPECT_EQ(events[2].values,
              (std::map<std::string, std::string>{{"id", std::to_string(int(message))}, {"status", "1"}}));
}

}  // namespace
