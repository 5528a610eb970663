#include <memory>
#include <string>

#include "Files/IO/GamepadMapping.h"
#include "tests/Files/IO/GamepadTestSupport.h"
#include "tests/Files/Support/FileTestSandbox.h"

namespace {

constexpr const char* kGuid = "030000004c050000c405000000000000";

std::unique_ptr<GamepadMapping> Parse(const std::string& text)
{
    return std::unique_ptr<GamepadMapping>(GamepadMapping_Parse(text.c_str()));
}

struct EntryCase {
    const char* fields;
    int32_t target;
    GamepadMappingEntry want;
};

TEST(GamepadMappingParse, ValuesFillTheirTargets)
{
    const EntryCase cases[] = {
        {"a:b0", GPM_A, {GPM_KIND_BUTTON, 0, -1, 0}},
        {"A:b3", GPM_A, {GPM_KIND_BUTTON, 3, -1, 0}},  // keys ignore case
        {"dpdown:h0.4", GPM_DPDOWN, {GPM_KIND_HAT, 0, 4, 0}},
        {"leftx:a2", GPM_LEFTX, {GPM_KIND_AXIS, 2, -1, 0}},
        {"+leftx:a0", GPM_LEFTX_POS, {GPM_KIND_AXIS, 0, -1, 0}},
        {"lefttrigger:+a4", GPM_LEFTTRIGGER, {GPM_KIND_AXIS, 4, -1, GPM_MOD_POSITIVE}},
        {"righty:-a5", GPM_RIGHTY, {GPM_KIND_AXIS, 5, -1, GPM_MOD_NEGATIVE}},
        {"righty:a3~", GPM_RIGHTY, {GPM_KIND_AXIS, 3, -1, GPM_MOD_INVERT}},
        {"righty:a13~", GPM_RIGHTY, {GPM_KIND_AXIS, 13, -1, 0}},  // the mark follows one digit only
        {"misc6:b127", GPM_MISC6, {GPM_KIND_BUTTON, 127, -1, 0}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.fields);
        auto m = Parse(std::string(kGuid) + ",Pad," + c.fields);
        ASSERT_NE(m, nullptr);
        const GamepadMappingEntry& e = m->entries[c.target];
        EXPECT_EQ(e.kind, c.want.kind);
        EXPECT_EQ(e.index, c.want.index);
        EXPECT_EQ(e.hatMask, c.want.hatMask);
        EXPECT_EQ(e.modifiers, c.want.modifiers);
    }
}

TEST(GamepadMappingParse, HeaderPlatformAndFieldRules)
{
    EXPECT_EQ(Parse(std::string(kGuid) + ",Pad a:b0"), nullptr);  // no second comma
    EXPECT_EQ(Parse("no commas at all"), nullptr);

    auto m = Parse(std::string(kGuid) + ",My Pad,platform:Mac OS X,unknown:b9,b:,x:b2,broken,y:b3");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->guidText, kGuid);
    EXPECT_EQ(m->name, "My Pad");
    EXPECT_EQ(m->platform, GPM_PLATFORM_MACOS);
    EXPECT_FALSE(m->shared);
    EXPECT_EQ(m->entries[GPM_B].kind, GPM_KIND_NONE);  // empty value skipped
    EXPECT_EQ(m->entries[GPM_X].index, 2);
    EXPECT_EQ(m->entries[GPM_Y].kind, GPM_KIND_NONE);  // a field without a colon ends the line

    const std::pair<const char*, int32_t> platforms[] = {
        {"windows", 0}, {"LINUX", 6}, {"android", 4}, {"beos", 0}};
    for (const auto& [word, kind] : platforms)
        EXPECT_EQ(Parse(std::string(kGuid) + ",P,platform:" + word)->platform, kind) << word;
}

TEST(GamepadMappingParse, MalformedValuesLeaveTheTargetUnsetAndSaySo)
{
    const char* values[] = {"h0", "h0.", "h", "hx.1", "b", "a", "a-1", "b-2", "bx", "z3", "+", "b99999999999"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        ConsoleLines console;
        auto m = Parse(std::string(kGuid) + ",Pad,dpup:" + value + ",a:b1");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->entries[GPM_DPUP].kind, GPM_KIND_NONE);
        EXPECT_EQ(m->entries[GPM_A].index, 1);  // the line goes on
        EXPECT_TRUE(console.Contains(std::string("Unable to parse gamepad mapping value - ") + value));
    }
    // A very long line parses like any other.
    std::string longLine = std::string(kGuid) + ",Long,";
    while (longLine.size() < 4096) longLine += "a:b0,";
    longLine += "b:h0";
    ConsoleLines console;
    auto m = Parse(longLine);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->entries[GPM_A].index, 0);
    EXPECT_EQ(m->entries[GPM_B].kind, GPM_KIND_NONE);
}

TEST(GamepadMappingText, PrintThenParseKeepsEveryEntryButTheInvertMark)
{
    auto m = Parse(std::string(kGuid) +
                   ",Pad,a:b0,dpup:h0.1,+leftx:a0,-lefty:a1,rightx:a2,touchpad:b13,platform:linux,");
    ASSERT_NE(m, nullptr);
    const std::string text = GamepadMapping_ToText(m.get());
    EXPECT_EQ(text, std::string(kGuid) +
                        ",Pad,platform:linux,a:b0,dpup:h0.1,+leftx:a0,-lefty:a1,rightx:a2,touchpad:b13,");
    auto again = Parse(text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GamepadMapping_ToText(again.get()), text);

    auto signs = Parse(std::string(kGuid) + ",Pad,lefttrigger:+a4,righttrigger:-a5");
    EXPECT_NE(GamepadMapping_ToText(signs.get()).find("lefttrigger:+a4,righttrigger:-a5,"), std::string::npos);

    // The invert mark goes in front on the way out and is not read there.
    auto inverted = Parse(std::string(kGuid) + ",Pad,righty:a3~");
    const std::string invertedText = GamepadMapping_ToText(inverted.get());
    EXPECT_NE(invertedText.find("righty:~a3,"), std::string::npos);
    ConsoleLines console;
    EXPECT_EQ(Parse(invertedText)->entries[GPM_RIGHTY].kind, GPM_KIND_NONE);
}

TEST(GamepadMappingValue, CandidatesHalvesAndRanges)
{
    auto m = Parse(std::string(kGuid) + ",Pad,+leftx:a0,leftx:a1,-lefty:a2,a:b0,dpdown:h0.4,b:b7,x:h3.1,lefttrigger:a9");
    ASSERT_NE(m, nullptr);
    const float buttons[2] = {1.0f, 0.0f};
    const int32_t hats[1] = {4 | 2};
    auto value = [&](int32_t target, float a0, float a1, float a2) {
        const float axes[3] = {a0, a1, a2};
        return getMappedPadValueForMappingInput(m.get(), target, axes, 3, buttons, 2, hats, 1);
    };
    EXPECT_FLOAT_EQ(value(GPM_LEFTX, 0.5f, -0.25f, 0), 0.5f);   // axis 0 while it is not negative
    EXPECT_FLOAT_EQ(value(GPM_LEFTX, -0.5f, -0.25f, 0), -0.25f);  // falls back to axis 1
    EXPECT_FLOAT_EQ(value(GPM_LEFTY, 0, 0, -0.75f), -0.75f);     // negative half keeps -1..0
    EXPECT_FLOAT_EQ(value(GPM_LEFTY, 0, 0, 0.75f), 0.0f);        // outside its sign: nothing mapped
    EXPECT_FLOAT_EQ(value(GPM_A, 0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(value(GPM_DPDOWN, 0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(value(GPM_B, 0, 0, 0), 0.0f);  // button beyond the count
    EXPECT_FLOAT_EQ(value(GPM_X, 0, 0, 0), 0.0f);  // hat beyond the count
    EXPECT_FLOAT_EQ(value(GPM_LEFTTRIGGER, 0, 0, 0), 0.0f);  // axis beyond the count
    EXPECT_FLOAT_EQ(value(GPM_Y, 0, 0, 0), 0.0f);  // unmapped

    uint8_t marks[8] = {};
    GamepadMapping_MarkUsedButtons(m.get(), marks, 8);
    EXPECT_EQ(marks[0], 1);
    EXPECT_EQ(marks[7], 1);
    EXPECT_EQ(marks[1], 0);
    uint8_t axisMarks[4] = {};
    GamepadMapping_MarkUsedAxes(m.get(), axisMarks, 4);  // axis 9 is beyond the count
    EXPECT_EQ(axisMarks[0] + axisMarks[1] + axisMarks[2] + axisMarks[3], 3);
}

TEST_F(MappingListTest, ListAddsToTheFrontAndLookupTakesTheNewest)
{
    const std::string text = std::string("# comment\r\n\r\n") + kGuid + ",Old,a:b0\n" + "broken line\n" + kGuid +
                             ",New,a:b1\r\n" + kGuid + ",Mac,a:b2,platform:mac os x";
    ConsoleLines console;
    EXPECT_EQ(GamepadMapping_ParseList(text.data(), int64_t(text.size())), 3);
    EXPECT_TRUE(console.Contains("Unable to parse mapping string - broken line\n"));
    EXPECT_EQ(GamepadMapping_ParseList(nullptr, 10), 0);

    const uint8_t guid[16] = {3, 0, 0, 0, 0x4c, 0x05, 0, 0, 0xc4, 0x05, 0, 0, 0, 0, 0, 0};
    const GamepadMapping* found = GamepadMapping_FindByGuid(guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "New");  // the Mac line is for another platform
    EXPECT_TRUE(found->shared);
    const uint8_t other[16] = {5};
    EXPECT_EQ(GamepadMapping_FindByGuid(other), nullptr);
}

TEST_F(MappingListTest, FileFromTheSaveAreaFirstAndEachLoadAddsAgain)
{
    FileTestSandbox sandbox;
    FileTestSandbox::Write(sandbox.bundle + "pads.txt", std::string(kGuid) + ",Bundle,a:b0\n");
    EXPECT_EQ(GamepadMapping_LoadFile("pads.txt"), 1);
    EXPECT_EQ(GamepadMapping_ListHead()->name, "Bundle");

    FileTestSandbox::Write(sandbox.save + "pads.txt", std::string(kGuid) + ",Save,a:b0\n" + kGuid + ",Save2,a:b1\n");
    EXPECT_EQ(GamepadMapping_LoadFile("pads.txt"), 2);
    EXPECT_EQ(GamepadMapping_LoadFile("pads.txt"), 2);
    EXPECT_EQ(GamepadMapping_ListHead()->name, "Save2");

    FileTestSandbox::Write(sandbox.save + "empty.txt", "");
    EXPECT_EQ(GamepadMapping_LoadFile("empty.txt"), 0);
    EXPECT_EQ(GamepadMapping_LoadFile("missing.txt"), 0);
}

TEST_F(MappingListTest, DatabaseParsesWholeAndTheEnvironmentLineWins)
{
    ConsoleLines console;
    ::setenv("SDL_GAMECONTROLLERCONFIG", (std::string(kGuid) + ",From Env,a:b5").c_str(), 1);
    GamepadMapping_LoadDatabase();
    ::unsetenv("SDL_GAMECONTROLLERCONFIG");
    EXPECT_FALSE(console.Contains("Unable to parse"));
    ASSERT_NE(GamepadMapping_ListHead(), nullptr);
    EXPECT_EQ(GamepadMapping_ListHead()->name, "From Env");
    int32_t count = 0;
    for (const GamepadMapping* m = GamepadMapping_ListHead(); m != nullptr; m = m->next) ++count;
    EXPECT_GT(count, 10);
}

}  // namespace
