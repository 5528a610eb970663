// Asynchronous saves and loads, groups and their refusals, each ending in the
// save/load event (72) of the next asynchronous pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../Support/FileTestSandbox.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"
#include "tests/Files/IO/AsyncTestSupport.h"

namespace {

class BufferAsyncTest : public AsyncEventTest {
protected:
    void SetUp() override
    {
        AsyncEventTest::SetUp();
        Buffer_AsyncReset();
        Buffer_FreeAll();
        RuntimeError_ClearLast();
    }
    void TearDown() override
    {
        HTTP_ResetForTests();
        Buffer_AsyncReset();
        Buffer_FreeAll();
        AsyncEventTest::TearDown();
    }
    static int32_t Holding(const std::string& bytes, uint32_t kind = buffer_grow)
    {
        const int32_t index = Buffer_Create(int32_t(bytes.size()), kind, 1);
        IBuffer* buffer = GetIBuffer(index);
        buffer->WriteBytes(bytes.data(), 1, int32_t(bytes.size()));
        return index;
    }
    static std::string Contents(int32_t index)
    {
        IBuffer* buffer = GetIBuffer(index);
        return std::string(reinterpret_cast<char*>(buffer->data), size_t(buffer->usedSize));
    }
    static int32_t Save(int32_t buffer, const char* name, int32_t offset = 0, int32_t size = -1)
    {
        return Buffer_SaveAsyncRequest(buffer, name, offset, size, nullptr, nullptr, nullptr, true, "default");
    }
    static int32_t Load(int32_t buffer, const char* name)
    {
        return Buffer_LoadAsyncRequest(buffer, name, 0, -1, nullptr, nullptr, nullptr, true, "default");
    }
    // One asynchronous pass; the events it raised.
    static std::vector<SeenAsyncEvent> Pass()
    {
        HandleAsyncEvents();
        return TakeEvents();
    }
    static void ExpectEvent(const std::vector<SeenAsyncEvent>& events, int32_t id, const char* status)
    {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].subType, BUFFER_ASYNC_EVENT);
        EXPECT_EQ(events[0].Get("id"), std::to_string(id));
        EXPECT_EQ(events[0].Get("status"), status);
        EXPECT_EQ(events[0].Get("error"), "0");
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

TEST_F(BufferAsyncTest, SaveOutsideAGroupGoesToTheDefaultFolder)
{
    const int32_t buffer = Holding("payload");
    const int32_t id = Save(buffer, "one.bin");
    ASSERT_GE(id, 0);
    GetIBuffer(buffer)->data[0] = 'X';  // later changes do not reach the file
    EXPECT_FALSE(FileExistsUTF8((box.save + "default/one.bin").c_str()));
    ExpectEvent(Pass(), id, "1");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "default/one.bin"), "payload");
    EXPECT_TRUE(Pass().empty());

    // With 4 used bytes an asynchronous save from offset 10 writes an empty file.
    const int32_t four = Holding("abcd");
    const int32_t emptyId = Save(four, "empty.bin", 10);
    ExpectEvent(Pass(), emptyId, "1");
    EXPECT_TRUE(FileExistsUTF8((box.save + "default/empty.bin").c_str()));
    EXPECT_EQ(FileTestSandbox::Read(box.save + "default/empty.bin"), "");
}

TEST_F(BufferAsyncTest, LoadFindsPlainNamesAndHoldsItsBuffer)
{
    FileTestSandbox::Write(box.save + "plain.bin", "saved bytes");
    const int32_t buffer = Buffer_Create(0, buffer_grow, 1);
    const int32_t id = Load(buffer, "plain.bin");
    ASSERT_GE(id, 0);
    EXPECT_EQ(GetIBuffer(buffer)->useCount, 1);
    Buffer_Delete(buffer);
    EXPECT_EQ(TakeError(), "Cannot delete buffer, it's in use by 1 others");
    ASSERT_NE(GetIBuffer(buffer), nullptr);
    ExpectEvent(Pass(), id, "1");
    EXPECT_EQ(Contents(buffer), "saved bytes");
    EXPECT_EQ(GetIBuffer(buffer)->useCount, 0);
    Buffer_Delete(buffer);
    EXPECT_EQ(GetIBuffer(buffer), nullptr);

    const int32_t other = Buffer_Create(4, buffer_fixed, 1);
    const int32_t missing = Load(other, "missing.bin");
    ExpectEvent(Pass(), missing, "0");
}

TEST_F(BufferAsyncTest, GroupSubmitsOneRequestIntoItsFolder)
{
    const int32_t a = Holding("first"), b = Holding("second");
    Buffer_AsyncGroupBegin("g");
    EXPECT_TRUE(Buffer_AsyncGroupIsOpen());
    EXPECT_EQ(Save(a, "a.bin"), -1);
    EXPECT_EQ(Save(b, "b.bin"), -1);
    EXPECT_EQ(Load(a, "a.bin"), -1);
    EXPECT_EQ(TakeError(), "mixing async save and loads in the same group");
    RValue account{};
    RValue_InitReal(&account, 2);
    EXPECT_EQ(Buffer_AsyncGroupOption("accountindex", &account), 0);
    const int32_t id = Buffer_AsyncGroupEnd();
    ASSERT_GE(id, 0);
    EXPECT_FALSE(Buffer_AsyncGroupIsOpen());
    ExpectEvent(Pass(), id, "1");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "g/a.bin"), "first");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "g/b.bin"), "second");

    // Loading the group back takes its folder first.
    const int32_t into = Buffer_Create(0, buffer_grow, 1);
    Buffer_AsyncGroupBegin("g");
    EXPECT_EQ(Load(into, "b.bin"), -1);
    const int32_t back = Buffer_AsyncGroupEnd();
    ExpectEvent(Pass(), back, "1");
    EXPECT_EQ(Contents(into), "second");
}

TEST_F(BufferAsyncTest, GroupsRefuseMixedAreasAndBadUse)
{
    FileTestSandbox::Write(box.bundle + "shipped.bin", "bundle");
    FileTestSandbox::Write(box.save + "mine.bin", "save");
    const int32_t a = Buffer_Create(0, buffer_grow, 1), b = Buffer_Create(0, buffer_grow, 1);
    Buffer_AsyncGroupBegin("mixed");
    Load(a, "mine.bin");
    Load(b, "shipped.bin");
    EXPECT_EQ(Buffer_AsyncGroupEnd(), -1);
    EXPECT_EQ(TakeError(), "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_FALSE(Buffer_AsyncGroupIsOpen());
    EXPECT_NE(console.text().find("LOAD: numFiles 2, numBundleFiles 1"), std::string::npos);
    EXPECT_EQ(GetIBuffer(a)->useCount, 0);
    EXPECT_EQ(GetIBuffer(b)->useCount, 0);
    EXPECT_TRUE(Pass().empty());

    // One load from the bundle alone is accepted.
    Buffer_AsyncGroupBegin("solo");
    Load(b, "shipped.bin");
    const int32_t id = Buffer_AsyncGroupEnd();
    ExpectEvent(Pass(), id, "1");
    EXPECT_EQ(Contents(b), "bundle");

    struct Case {
        const char* name;
        const char* error;
    };
    const Case names[] = {{"has space", "Group name should not contain whitespace or slash characters."},
                          {"a/b", "Group name should not contain whitespace or slash characters."},
                          {"tab\t", "Group name should not contain whitespace or slash characters."}};
    for (const Case& c : names) {
        Buffer_AsyncGroupBegin(c.name);
        EXPECT_EQ(TakeError(), c.error);
        EXPECT_FALSE(Buffer_AsyncGroupIsOpen());
    }
    EXPECT_EQ(Buffer_AsyncGroupEnd(), -1);
    EXPECT_EQ(TakeError(), "no matching buffer_group_begin");
    Buffer_AsyncGroupBegin("open");
    Buffer_AsyncGroupBegin("second");
    EXPECT_EQ(TakeError(), "only one buffer group at a time");
    EXPECT_EQ(Buffer_AsyncGroupEnd(), -1);
    EXPECT_EQ(TakeError(), "no content in group to save");
    EXPECT_TRUE(Buffer_AsyncGroupIsOpen());
    EXPECT_EQ(Save(77, "x.bin"), -1);
    EXPECT_EQ(TakeError(), "Illegal Buffer Index 77");
}

TEST_F(BufferAsyncTest, GroupOptions)
{
    RValue text{};
    RValue_InitString(&text, "Slot");
    RValue one{};
    RValue_InitReal(&one, 1);
    EXPECT_EQ(Buffer_AsyncGroupOption("subtitle", &text), 1);
    EXPECT_EQ(Buffer_AsyncGroupOption("showdialog", &one), 1);
    EXPECT_EQ(Buffer_AsyncGroupOption("saveslotsize", &one), 0);
    EXPECT_EQ(Buffer_AsyncGroupOption("nonsense", &one), 0);
    EXPECT_NE(console.text().find("unknown option nonsense passed to F_BUFFER_Async_Group_Option"),
              std::string::npos);
    RValue folder{};
    RValue_InitString(&folder, (box.root + "elsewhere").c_str());
    EXPECT_EQ(Buffer_AsyncGroupOption("temprloc", &folder), 0);
    EXPECT_TRUE(AllowedPathList_ContainsDirectory(&AllowedWritePaths, (box.root + "elsewhere/f.bin").c_str()));
    RValue_Release(&text);
    RValue_Release(&folder);
}

}  // namespace
