// The on-screen virtual keys: the hit test, the drawing and the save block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "tests/Files/Graphics/DrawTestSupport.h"

namespace {

class VirtualKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IO_ResetInputForTests();
        IO_Update();
    }
    void TearDown() override
    {
        IO_ResetInputForTests();
        g_WindowToGUI = WindowToGUIMatrix{};
    }
    // A pointer at (x, y) in slot 0 for the next frame (a touch contact).
    static void Touch(int32_t x, int32_t y) { g_PointerTable[0] = PointerSlot{POINTER_MOVED, x, y, 0, 9}; }
    static void Lift() { g_PointerTable[0] = PointerSlot{}; }
    static void Frame()
    {
        PointerTable_Copy();
        IO_Update();
    }
};

TEST_F(VirtualKeyTest, APointerInsideAKeyDrivesItsKey)
{
    ASSERT_EQ(VirtualKey_Add(10, 10, 50, 40, 65), 0);
    EXPECT_EQ(VirtualKey_Table()[0].x2, 60);
    EXPECT_EQ(VirtualKey_Table()[0].y2, 50);
    Touch(59, 49);
    Frame();
    EXPECT_TRUE(IO_KeyPressed(65));
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_EQ(VirtualKey_TouchMask(), 1u);
    // Each copy of the table is used once.
    EXPECT_EQ(g_PointerTableCopy[0].state, 0);
    Frame();
    EXPECT_FALSE(IO_KeyPressed(65));
    EXPECT_TRUE(IO_KeyDown(65));
    Touch(60, 20);  // right edge: outside
    Frame();
    EXPECT_TRUE(IO_KeyReleased(65));
    EXPECT_FALSE(IO_KeyDown(65));
}

TEST_F(VirtualKeyTest, AMouseButtonKeyGivesPressedWithoutHeld)
{
    const int32_t index = VirtualKey_Add(0, 0, 100, 100, 0);
    VirtualKey_Table()[index].mouseButton = 2;
    Touch(5, 5);
    Frame();
    EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
    Frame();
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));
    Lift();
    Frame();
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
}

TEST_F(VirtualKeyTest, The33rdKeyNeverReacts)
{
    for (int32_t i = 0; i < 33; ++i) ASSERT_EQ(VirtualKey_Add(0, 0, 10, 10, i == 32 ? 90 : 0), i);
    Touch(1, 1);
    Frame();
    EXPECT_FALSE(IO_KeyDown(90));
    EXPECT_FALSE(IO_KeyPressed(90));
    EXPECT_EQ(VirtualKey_TouchMask(), 0xFFFFFFFFu);
}

TEST_F(VirtualKeyTest, TheTableFillsAndRoomEndEmptiesIt)
{
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; ++i) ASSERT_EQ(VirtualKey_Add(0, 0, 1, 1, 65), i);
    EXPECT_EQ(VirtualKey_Add(0, 0, 1, 1, 65), -1);
    VirtualKey_Delete(7);
    EXPECT_EQ(VirtualKey_FindFree(), 7);
    VirtualKey_DeleteAll();
    Touch(0, 0);
    Frame();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_EQ(VirtualKey_FindFree(), 0);
}

TEST_F(VirtualKeyTest, TheSaveBlockRoundTrips)
{
    VirtualKey_Add(1, 2, 3, 4, 65);
    VirtualKey_Add(-5, 6, 70, 80, 0);
    VirtualKey_SetShown(1, true);
    VirtualKey_Table()[1].mouseButton = 3;
    IBuffer saved;
    VirtualKey_Write(&saved);
    std::vector<VirtualKey> before(VirtualKey_Table(), VirtualKey_Table() + VirtualKey_Count());

    VirtualKey_DeleteAll();
    saved.Seek(buffer_seek_start, 0);
    ASSERT_TRUE(VirtualKey_Read(&saved));
    ASSERT_EQ(VirtualKey_Count(), VIRTUAL_KEY_COUNT);
    EXPECT_EQ(std::memcmp(before.data(), VirtualKey_Table(), sizeof(VirtualKey) * before.size()), 0);
    EXPECT_EQ(VirtualKey_Table()[1].flags, VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_SHOWN);
}

TEST_F(VirtualKeyTest, ABadSaveBlockFailsAndLeavesTheTable)
{
    VirtualKey_Add(1, 2, 3, 4, 65);
    IBuffer good;
    VirtualKey_Write(&good);
    const int32_t length = good.usedSize;
    auto block = [&](int32_t marker, int32_t count, int32_t size) {
        std::vector<uint8_t> bytes(good.data, good.data + length);
        std::memcpy(bytes.data(), &marker, 4);
        std::memcpy(bytes.data() + 4, &count, 4);
        auto* b = new IBuffer(size, buffer_fixed, 1);
        std::memcpy(b->data, bytes.data(), size_t(size));
        b->usedSize = size;
        return b;
    };
    VirtualKey_DeleteAll();
    VirtualKey_Add(9, 9, 9, 9, 66);
    struct Case {
        const char* name;
        int32_t marker, count, size;
    };
    for (Case c : {Case{"bad marker", 853, 128, length}, Case{"count 5000", 854, 5000, length},
                   Case{"negative count", 854, -1, length}, Case{"truncated", 854, 128, length - 3},
                   Case{"marker only", 854, 128, 6}}) {
        SCOPED_TRACE(c.name);
        IBuffer* b = block(c.marker, c.count, c.size);
        EXPECT_FALSE(VirtualKey_Read(b));
        delete b;
        EXPECT_EQ(VirtualKey_Count(), VIRTUAL_KEY_COUNT);
        EXPECT_EQ(VirtualKey_Table()[0].keyCode, 66);
    }
    // A smaller count is taken as the table's.
    IBuffer* b = block(854, 1, 8 + 44);
    EXPECT_TRUE(VirtualKey_Read(b));
    delete b;
    EXPECT_EQ(VirtualKey_Count(), 1);
    EXPECT_EQ(VirtualKey_Table()[0].keyCode, 65);
}

class VirtualKeyDrawTest : public drawtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        GameHeader_Reset();
        Options_Reset();
        SharedRunnerBlock_Init();
        IO_ResetInputForTests();
        ASSERT_TRUE(Window_Create(320, 240, 0));
    }
    void TearDown() override
    {
        Window_Destroy();
        IO_ResetInputForTests();
        g_WindowToGUI = WindowToGUIMatrix{};
        GameHeader_Reset();
        Options_Reset();
        DrawFixture::TearDown();
    }
};

TEST_F(VirtualKeyDrawTest, EachShownKeyIsSixWhiteVerticesWhereMapped)
{
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Take().empty());
    VirtualKey_Add(10, 20, 30, 40, 65);
    VirtualKey_Add(0, 0, 5, 5, 66);
    for (int32_t i = 0; i < 40; ++i) VirtualKey_Add(100, 100, 8, 8, 67);
    VirtualKey_SetShown(0, true);
    VirtualKey_SetShown(41, true);  // a key that never reacts is still drawn
    g_WindowToGUI.guiWidth = 160;
    g_WindowToGUI.guiHeight = 120;
    IO_DrawVirtualKeys();
    const auto draws = Take();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].v24.size(), 12u);
    const float expected[2][6][2] = {
        {{20, 40}, {80, 40}, {80, 120}, {80, 120}, {20, 120}, {20, 40}},
        {{200, 200}, {216, 200}, {216, 216}, {216, 216}, {200, 216}, {200, 200}},
    };
    for (size_t k = 0; k < 2; ++k) {
        for (size_t i = 0; i < 6; ++i) {
            const auto& v = draws[0].v24[k * 6 + i];
            EXPECT_EQ(v.x, expected[k][i][0]) << k << " " << i;
            EXPECT_EQ(v.y, expected[k][i][1]) << k << " " << i;
            EXPECT_EQ(v.z, 0.5f);
            EXPECT_EQ(v.colour, 0xFFFFFFFFu);
            EXPECT_EQ(v.u, 0.0f);
            EXPECT_EQ(v.v, 0.0f);
        }
    }
}

}  // namespace
