// The http_* built-ins against the loopback server: URL checks, the connect
// time-out, header maps, buffer bodies, responses written into a buffer and
// downloads into files.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../Support/FileTestSandbox.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Function/Function_Http.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "tests/Files/IO/AsyncTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace std::chrono_literals;

RValue N(double d)
{
    RValue v{};
    RValue_InitReal(&v, d);
    return v;
}

class HttpBuiltinsTest : public AsyncEventTest {
protected:
    void SetUp() override
    {
        AsyncEventTest::SetUp();
        Buffer_FreeAll();
        Http_RegisterFunctions();
        RuntimeError_ClearLast();
    }
    void TearDown() override
    {
        HTTP_ResetForTests();
        Buffer_FreeAll();
        Function_FreeTable();
        AsyncEventTest::TearDown();
    }

    // Calls a built-in with owned copies of the values; the result is owned
    // by the caller.
    static RValue Call(const char* name, std::vector<RValue> arguments)
    {
        int32_t id = -1;
        RValue result{0, 0, VALUE_UNDEFINED};
        if (!Function_Lookup(name, &id)) {
            ADD_FAILURE() << name << " is not registered";
            return result;
        }
        const char* found = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = 0;
        Function_GetByIndex(id, &found, &function, &count);
        while (arguments.size() < 4) arguments.push_back(RValue{0, 0, VALUE_UNDEFINED});
        BuiltinNameScope scope(name);
        function(result, nullptr, nullptr, int32_t(arguments.size()), arguments.data());
        for (RValue& value : arguments) RValue_ReleaseIfRef(&value);
        Nursery_Reset();
        return result;
    }
    static RValue S(const std::string& text)
    {
        RValue v{};
        RValue_InitString(&v, text.c_str());
        return v;
    }
    static double Real(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        const double real = RValue_ToReal(&result);
        RValue_ReleaseIfRef(&result);
        return real;
    }
    static RValue BufferRef(int32_t index)
    {
        RValue v{0, 0, VALUE_UNDEFINED};
        Buffer_InitRef(&v, index);
        return v;
    }
    static RValue MapRef(int32_t index)
    {
        RValue v{0, 0, VALUE_UNDEFINED};
        DS_InitHandle(&v, REFTYPE_TAG_DS_MAP, index);
        return v;
    }
    // Passes until n result events have arrived (progress events are dropped).
    static std::vector<SeenAsyncEvent> Results(size_t n)
    {
        std::vector<SeenAsyncEvent> results;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end && results.size() < n) {
            HandleAsyncEvents();
            for (const SeenAsyncEvent& e : TakeEvents())
                if (e.Get("status") != "1") results.push_back(e);
            std::this_thread::sleep_for(2ms);
        }
        return results;
    }
    FileTestSandbox box;
    ConsoleCapture console;
};

LoopbackAnswer Echo(const LoopbackRequest& request)
{
    LoopbackAnswer answer;
    answer.body = "echo " + request.method + " " + request.body;
    return answer;
}

TEST_F(HttpBuiltinsTest, RefusesOtherSchemesAndClampsTheTimeout)
{
    EXPECT_EQ(Real("http_get", {S("ftp://x")}), -1.0);
    EXPECT_EQ(Real("http_post_string", {S("file:///etc/passwd"), S("body")}), -1.0);
    EXPECT_EQ(Real("http_request", {S("HTTP://x"), S("GET"), N(-1), S("")}), -1.0);
    EXPECT_EQ(Real("http_get_file", {S("ftp://x"), S("f.bin")}), -1.0);
    EXPECT_EQ(HTTP_ContextCount(), 0);
    EXPECT_TRUE(Results(1).empty());

    RValue timeout = Call("http_get_connect_timeout", {});
    EXPECT_EQ(RValue_Kind(&timeout), uint32_t(VALUE_INT32));
    EXPECT_EQ(timeout.v32, 60000);
    const std::pair<double, double> cases[] = {{0, 1}, {1e9, 600000}, {-5, 1}, {1500, 1500}};
    for (const auto& [set, expected] : cases) {
        Call("http_set_connect_timeout", {N(set)});
        EXPECT_EQ(Real("http_get_connect_timeout", {}), expected) << set;
    }
    RValue origin = Call("http_get_request_crossorigin", {});
    EXPECT_STREQ(RValue_StringText(&origin), "");
    RValue_ReleaseIfRef(&origin);
}

TEST_F(HttpBuiltinsTest, HeaderMapAndBufferBody)
{
    LoopbackHttpServer server(&Echo);
    const int32_t body = Buffer_Create(20, buffer_fixed, 1);
    GetIBuffer(body)->WriteBytes("0123456789abcdefghij", 1, 20);
    const int32_t map = CreateDsMap(3, "Content-Length", 10.0, nullptr, "X-Token", 0.0, "t1", "cookie", 0.0, "k=v");
    const int32_t id = int32_t(Real("http_request", {S(server.Url("/post")), S("POST"), MapRef(map), BufferRef(body)}));
    ASSERT_GE(id, 0);
    const auto results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Get("id"), std::to_string(id));
    EXPECT_EQ(results[0].Get("result"), "echo POST 0123456789");
    ASSERT_EQ(server.Requests().size(), 1u);
    const LoopbackRequest request = server.Requests()[0];
    EXPECT_EQ(request.Header("Content-Length"), "10");
    EXPECT_EQ(request.Header("X-Token"), "t1");
    EXPECT_EQ(request.Header("Cookie"), "k=v");
    DsMapDestroyIfExists(map);

    // A string body, and a negative or excessive length never announced.
    const int32_t lying = CreateDsMap(1, "Content-Length", 99.0, nullptr);
    Real("http_request", {S(server.Url("/text")), S("PUT"), MapRef(lying), S("short")});
    ASSERT_EQ(Results(1).size(), 1u);
    EXPECT_EQ(server.Requests().back().body, "short");
    EXPECT_EQ(server.Requests().back().Header("Content-Length"), "5");
    DsMapDestroyIfExists(lying);
}

TEST_F(HttpBuiltinsTest, HeaderLineBreaksAreNeverSent)
{
    LoopbackHttpServer server(&Echo);
    const char* bad[][2] = {{"X-Evil", "a\r\nInjected: yes"}, {"X-Bad\nKey", "v"}};
    for (const auto& row : bad) {
        const int32_t map = CreateDsMap(1, row[0], 0.0, row[1]);
        EXPECT_EQ(Real("http_request", {S(server.Url("/h")), S("GET"), MapRef(map), S("")}), -1.0);
        DsMapDestroyIfExists(map);
    }
    EXPECT_NE(console.text().find("http_request: a header holds a line break"), std::string::npos);
    EXPECT_EQ(HTTP_ContextCount(), 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpBuiltinsTest, ResponseIntoAnEmptyBuffer)
{
    LoopbackHttpServer server([](const LoopbackRequest&) {
        LoopbackAnswer answer;
        answer.body = std::string(3000, 'r');
        return answer;
    });
    const int32_t target = Buffer_Create(0, buffer_grow, 1);
    const int32_t id = int32_t(Real("http_request", {S(server.Url("/get")), S("GET"), N(-1), BufferRef(target)}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(GetIBuffer(target)->useCount, 1);
    Buffer_Delete(target);
    EXPECT_EQ(TakeError(), "Cannot delete buffer, it's in use by 1 others");
    const auto results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Get("contentLength"), "3000");
    EXPECT_EQ(results[0].Get("sizeDownloaded"), "3000");
    EXPECT_EQ(results[0].Get("result"), "3000");
    EXPECT_EQ(results[0].Get("status"), "0");
    IBuffer* buffer = GetIBuffer(target);
    EXPECT_EQ(buffer->size, 3000);
    EXPECT_EQ(buffer->position, 3000);
    EXPECT_EQ(buffer->useCount, 0);
    EXPECT_EQ(buffer->data[2999], 'r');
}

TEST_F(HttpBuiltinsTest, GetFileCreatesItsFolder)
{
    LoopbackHttpServer server(&Echo);
    const int32_t id = int32_t(Real("http_get_file", {S(server.Url("/file")), S("downloads/deep/file.txt")}));
    ASSERT_GE(id, 0);
    EXPECT_TRUE(DirectoryExistsUTF8((box.save + "downloads/deep").c_str()));
    const auto results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Get("status"), "0");
    EXPECT_EQ(FileTestSandbox::Read(box.save + "downloads/deep/file.txt"), "echo GET ");

    EXPECT_GE(Real("http_get", {S(server.Url("/plain"))}), 0.0);
    const auto plain = Results(1);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].Get("result"), "echo GET ");
    EXPECT_GE(Real("http_post_string", {S(server.Url("/form")), S("a=1")}), 0.0);
    const auto posted = Results(1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Get("result"), "echo POST a=1");
}

}  // namespace
