#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinTestSupport.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Run/FrameTimer.h"

namespace {

// Every write the output console gets, one entry per write, so that a line
// sent in pieces can be told from one sent whole.
class OutputWrites {
public:
    OutputWrites() { g_RunnerConsole.SetOutputCallback(&OutputWrites::Record, this); }
    ~OutputWrites() { g_RunnerConsole.SetOutputCallback(nullptr, nullptr); }
    OutputWrites(const OutputWrites&) = delete;
    OutputWrites& operator=(const OutputWrites&) = delete;

    std::vector<std::string> writes;

private:
    static void Record(void* user, const char* text) { static_cast<OutputWrites*>(user)->writes.push_back(text); }
};

// The base fixture's capture keeps the other consoles' lines; the output
// console's writes are recorded one by one here.
class FunctionDebugTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Debug_RegisterBuiltins();
        g_ErrorDialogsSuppressed = true;
        FrameTimer_SetFPS(0.0);
    }
    void TearDown() override
    {
        FrameTimer_SetFPS(0.0);
        BuiltinTest::TearDown();
    }

    void SetSpeed(double speed, int32_t type)
    {
        TestValue result;
        Call(result, "game_set_speed", {Real(speed), Real(type)});
    }
    double GetSpeed(int32_t type) { return CallReal("game_get_speed", {Real(type)}); }

    OutputWrites m_output;
};

}  // namespace

TEST_F(FunctionDebugTest, MessagesFormatOnlyAfterAStringAndPrintOneLineOnTheOutputConsole)
{
    // Arguments: "s:" marks a text, "undefined" the undefined value, anything else a number.
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"s:a{0}b", "5"}, "a5b\n"},
        {{"s:{1}-{0}-{2}", "1", "s:two"}, "two-1-{2}\n"},
        {{"5", "s:x{0}"}, "5\n"},  // only a string first argument is a format
        {{"s:{0}"}, "{0}\n"},      // a string alone keeps its braces
        {{"2.5"}, "2.50\n"},
        {{"undefined", "s:x"}, "undefined\n"},
        {{"s:"}, "\n"},
    };
    for (const Case& c : cases) {
        m_output.writes.clear();
        Args args;
        for (const std::string& a : c.args) {
            if (a.rfind("s:", 0) == 0)
                args.Add(Str(a.substr(2)));
            else if (a == "undefined")
                args.Add(Undefined());
            else
                args.Add(Real(std::stod(a)));
        }
        TestValue result;
        Call(result, "show_debug_message", args);
        EXPECT_EQ(m_output.writes, std::vector<std::string>{c.line}) << c.args[0];
        EXPECT_EQ(TakeError(), "") << c.args[0];
    }
    EXPECT_EQ(m_console.text(), "") << "messages belong on the output console only";
}

TEST_F(FunctionDebugTest, LongMessagesGoOutIn1023BytePiecesAndOnlyTheLastEndsTheLine)
{
    struct Case {
        size_t length;
        std::vector<size_t> writeSizes;  // a line end counted in the last write
    };
    const Case cases[] = {
        {1024, {1025}},
        {1025, {1023, 3}},
        {2046, {1023, 1024}},
        {2047, {1023, 1023, 2}},
        {2500, {1023, 1023, 455}},
    };
    for (const Case& c : cases) {
        std::string text(c.length, ' ');
        for (size_t i = 0; i < c.length; ++i) text[i] = char('a' + i % 26);
        m_output.writes.clear();
        TestValue result;
        Call(result, "show_debug_message", {Str(text)});

        std::vector<size_t> sizes;
        std::string joined;
        for (const std::string& w : m_output.writes) {
            sizes.push_back(w.size());
            joined += w;
        }
        EXPECT_EQ(sizes, c.writeSizes) << c.length;
        EXPECT_EQ(joined, text + "\n") << c.length;
        for (size_t i = 0; i + 1 < m_output.writes.size(); ++i)
            EXPECT_EQ(m_output.writes[i].find('\n'), std::string::npos) << c.length << " piece " << i;
    }
}

TEST_F(FunctionDebugTest, ExtFillsPlaceholdersFromAnArrayAndPrintsNothingOnBadArguments)
{
    TestValue result;
    Call(result, "show_debug_message_ext", {Str("{0}+{1}={2}"), MakeArray({Real(1), Str("b")})});
    EXPECT_EQ(m_output.writes, std::vector<std::string>{"1+b={2}\n"});
    EXPECT_EQ(TakeError(), "");

    // Nothing of a refused call may reach the console.
    auto expectRefused = [&](Args& args, const char* error) {
        m_output.writes.clear();
        Call(result, "show_debug_message_ext", args);
        EXPECT_EQ(TakeError(), error);
        for (const std::string& w : m_output.writes)
            EXPECT_EQ(w.find("never"), std::string::npos) << "printed after an error: " << w;
    };
    Args notAString{Real(1), MakeArray({Str("never")})};
    expectRefused(notAString, "show_debug_message_ext :: argument 0 is not a string");
    Args notAnArray{Str("never {0}"), Real(1)};
    expectRefused(notAnArray, "show_debug_message_ext :: argument 1 is not an array");
    Args aStringForTheArray{Str("never {0}"), Str("never")};
    expectRefused(aStringForTheArray, "show_debug_message_ext :: argument 1 is not an array");
}

TEST_F(FunctionDebugTest, GameSpeedSetsFramesPerSecondOrMicrosecondsPerFrame)
{
    // Each step runs in order on the speed the previous steps left.
    struct Step {
        double speed;
        int32_t type;
        double fps;  // game_get_speed(0) afterwards
        const char* error;
    };
    const Step steps[] = {
        {60, 0, 60, ""},
        {16666, 1, 1000000.0 / 16666, ""},
        {30, 2, 1000000.0 / 16666, ""},  // an unknown type changes nothing
        {-1, 0, 1000000.0 / 16666, "game_set_speed() - game time can't run backwards"},
        {-5, 1, 1000000.0 / 16666, "game_set_speed() - game time can't run backwards"},
        {0, 2, 0, ""},  // 0 stops the speed whatever the type
        {40000, 1, 25, ""},
        {0, 1, 0, ""},
    };
    for (const Step& s : steps) {
        SetSpeed(s.speed, s.type);
        EXPECT_EQ(TakeError(), s.error) << s.speed << ", " << s.type;
        EXPECT_DOUBLE_EQ(g_FrameTimer.speed.load(), s.fps) << s.speed << ", " << s.type;
        EXPECT_DOUBLE_EQ(GetSpeed(0), s.fps) << s.speed << ", " << s.type;
        EXPECT_DOUBLE_EQ(GetSpeed(1), s.fps > 0 ? 1000000.0 / s.fps : 0.0) << s.speed << ", " << s.type;
    }
}
