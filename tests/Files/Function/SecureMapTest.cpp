// Secure map files and buffers: the machine-bound prefix, the round trip of a
// map with nested structures, and every refused input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Support/FileTestSandbox.h"
#include "DsBuiltinFixture.h"
#include "Files/Buffer/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/JsonConvert.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/PlatformServices.h"
#include "Platform/MemoryManager.h"

namespace {

class SecureMapTest : public DsBuiltinTest {
protected:
    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        Json_RegisterFunctions();
        UseMachine("4f1c0e3b8a9d4e2f9a7b6c5d4e3f2a1b");
    }
    void TearDown() override
    {
        Platform_SetMachineIdPath(nullptr);
        Buffer_FreeAll();
        DsBuiltinTest::TearDown();
    }
    // The machine identifier file says `id` ("" leaves it unreadable).
    void UseMachine(const std::string& id)
    {
        const std::string path = box.root + "machine-id";
        if (id.empty()) {
            ::unlink(path.c_str());
        } else {
            FileTestSandbox::Write(path, id + "\n");
        }
        Platform_SetMachineIdPath(path.c_str());
    }
    int32_t Decode(const char* text)
    {
        TestString value(text);
        TestValue result;
        Call("json_decode", &result.v, {value.v});
        return int32_t(uint32_t(result.v.bits));
    }
    static std::string JsonOf(int32_t map)
    {
        char* text = nullptr;
        DsMap_ToJsonText(map, &text);
        std::string json = text != nullptr ? text : "<no map>";
        MemoryManager_Free(text);
        return json;
    }
    static std::string Prefix()
    {
        char* prefix = DS_MakeSecurePrefix();
        std::string text = prefix;
        MemoryManager_Free(prefix);
        return text;
    }
    static std::string Base64(const std::string& bytes)
    {
        std::string out(bytes.size() * 2 + 8, '\0');
        base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), out.data(),
                      int32_t(out.size()));
        return out.c_str();
    }
    // The map handle a load gives: its index, after checking its tag.
    static int32_t MapIndex(const TestValue& result)
    {
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_REF);
        EXPECT_EQ(uint32_t(result.v.bits >> 32), DS_TAG_MAP);
        return int32_t(uint32_t(result.v.bits));
    }
    int32_t LoadFile(const char* name)
    {
        TestString file(name);
        TestValue result;
        Call("ds_map_secure_load", &result.v, {file.v});
        return MapIndex(result);
    }
    void SaveFile(int32_t map, const char* name)
    {
        TestString file(name);
        TestValue result;
        Call("ds_map_secure_save", &result.v, {Handle(DS_TAG_MAP, map), file.v});
        EXPECT_EQ(RValue_ToReal(&result.v), 0.0);
    }

    FileTestSandbox box;
};

TEST_F(SecureMapTest, MapWithNestedStructuresRoundTrips)
{
    const int32_t map = Decode(R"({ "name": "pilot", "score": 12.5, "list": [ 1, "two", { "k": "v" } ],
                                    "inner": { "deep": [ ] } })");
    SaveFile(map, "saves/secure.dat");
    const std::string written = FileTestSandbox::Read(box.save + "saves/secure.dat");
    ASSERT_GT(written.size(), 80u);
    EXPECT_EQ(written.substr(0, 80), Prefix());
    EXPECT_EQ(written.find_first_not_of("0123456789abcdef"), 80u);

    const int32_t loaded = LoadFile("saves/secure.dat");
    ASSERT_GE(loaded, 0);
    EXPECT_NE(loaded, map);
    EXPECT_EQ(JsonOf(loaded), JsonOf(map));

    // Another machine does not read it; an unreadable identifier is a
    // machine of its own.
    UseMachine("00000000000000000000000000000000");
    EXPECT_EQ(LoadFile("saves/secure.dat"), -1);
    UseMachine("");
    SaveFile(map, "unbound.dat");
    EXPECT_EQ(JsonOf(LoadFile("unbound.dat")), JsonOf(map));
    UseMachine("4f1c0e3b8a9d4e2f9a7b6c5d4e3f2a1b");
    EXPECT_EQ(LoadFile("unbound.dat"), -1);
}

TEST_F(SecureMapTest, EmptyMapIsThePrefixAndTheBase64OfItsText)
{
    TestValue made;
    Call("ds_map_create", &made.v, {});
    SaveFile(int32_t(uint32_t(made.v.bits)), "empty.dat");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "empty.dat"), Prefix() + Base64(std::string("{ }\0", 4)));
    EXPECT_EQ(Base64(std::string("{ }\0", 4)), "eyB9AA==");

    // A map index that names no map is the handle's own error.
    TestString file("bad.dat");
    TestValue result;
    Call("ds_map_secure_save", &result.v, {Handle(DS_TAG_MAP, 57), file.v});
    EXPECT_NE(TakeError().find("ds_map_secure_save argument 1 invalid reference to (ds_map)"), std::string::npos);
    EXPECT_FALSE(FileTestSandbox::Exists(box.save + "bad.dat"));
}

TEST_F(SecureMapTest, RefusedFilesGiveTheEmptyMapHandle)
{
    const std::string prefix = Prefix();
    std::string edited = prefix + Base64(std::string("{ \"a\": 1 }\0", 11));
    edited[37] = edited[37] == 'a' ? 'b' : 'a';
    struct Case {
        const char* what;
        std::string bytes;
        int32_t loads;  // 1: a map, 0: the empty handle
    };
    const std::vector<Case> cases = {
        {"a changed prefix character", edited, 0},
        {"a short file", prefix.substr(0, 50), 0},
        {"the prefix alone", prefix, 0},
        {"a body that is not JSON", prefix + Base64(std::string("hello\0", 6)), 0},
        {"a body that is a JSON array", prefix + Base64(std::string("[ 1 ]\0", 6)), 0},
        {"a body that is not base64", prefix + "!!!!", 0},
        {"a body without its zero byte", prefix + Base64("{ \"a\": 1 }"), 1},
        {"a body with text after its zero byte", prefix + Base64(std::string("{ }\0garbage", 11)), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileTestSandbox::Write(box.save + "case.dat", c.bytes);
        const int32_t index = LoadFile("case.dat");
        EXPECT_EQ(index >= 0, c.loads == 1);
        // The same bytes in a buffer are read the same way.
        const int32_t buffer = Buffer_Create(int32_t(c.bytes.size()), buffer_fixed, 1);
        GetIBuffer(buffer)->WriteBytes(c.bytes.data(), 1, int32_t(c.bytes.size()));
        GetIBuffer(buffer)->position = 0;
        TestValue result;
        Call("ds_map_secure_load_buffer", &result.v, {Real(buffer)});
        EXPECT_EQ(MapIndex(result) >= 0, c.loads == 1);
    }
    EXPECT_EQ(LoadFile("missing.dat"), -1);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(SecureMapTest, BufferFormsWriteAtThePositionAndReadFromIt)
{
    const int32_t map = Decode(R"({ "hp": 3, "tags": [ "a", "b" ] })");
    const int32_t buffer = Buffer_Create(16, buffer_grow, 1);
    GetIBuffer(buffer)->WriteBytes("head", 1, 4);
    TestValue written;
    RValue reference{};
    Buffer_InitRef(&reference, buffer);
    Call("ds_map_secure_save_buffer", &written.v, {Handle(DS_TAG_MAP, map), reference});
    EXPECT_EQ(RValue_ToReal(&written.v), 0.0);
    GetIBuffer(buffer)->position = 4;
    TestValue result;
    Call("ds_map_secure_load_buffer", &result.v, {reference});
    EXPECT_EQ(JsonOf(MapIndex(result)), JsonOf(map));

    // A buffer index outside the table: the empty handle and no message; a
    // bad index to write to: the buffer error and -1.
    TestValue outside;
    Call("ds_map_secure_load_buffer", &outside.v, {Real(400)});
    EXPECT_EQ(MapIndex(outside), -1);
    EXPECT_EQ(TakeError(), "");
    TestValue failed;
    Call("ds_map_secure_save_buffer", &failed.v, {Handle(DS_TAG_MAP, map), Real(400)});
    EXPECT_EQ(RValue_ToReal(&failed.v), -1.0);
    EXPECT_EQ(TakeError(), "Illegal Buffer Index 400");
}

}  // namespace
