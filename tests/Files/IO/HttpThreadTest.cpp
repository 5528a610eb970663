// HTTP requests on their threads against the loopback server: what arrives,
// what the HTTP event carries, the thread slots and the waiting requests,
// progress and buffer growth, failures and stopping at game end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/Files/IO/AsyncTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "Files/Support/FileAreas.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kTimeoutMs = 5000;

class HttpThreadTest : public AsyncEventTest {
protected:
    // Runs asynchronous passes until the predicate holds (at most 10 s).
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            HandleAsyncEvents();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // Passes until n results (events without status 1) have been seen.
    std::vector<SeenAsyncEvent> Results(size_t n)
    {
        std::vector<SeenAsyncEvent> results;
        PumpUntil([&] {
            for (const SeenAsyncEvent& e : TakeEvents()) {
                if (e.Get("status") == "1") m_progress.push_back(e);
                else results.push_back(e);
            }
            return results.size() >= n;
        });
        return results;
    }
    static int32_t StatusOf(int32_t id)
    {
        std::lock_guard<std::recursive_mutex> lock(HttpMutex());
        HTTP_REQ_CONTEXT* context = HTTP_FindContext(id);
        return context != nullptr ? context->status.load() : -1;
    }
    std::vector<SeenAsyncEvent> m_progress;
};

// The cookie store lives for the whole run: each run of the test sets a
// cookie of its own name.
std::string g_cookie;

LoopbackAnswer Echo(const LoopbackRequest& request)
{
    LoopbackAnswer answer;
    if (request.target == "/moved") {
        answer.status = 302;
        answer.reason = "Found";
        answer.headers.push_back({"Location", "/landed"});
        answer.headers.push_back({"X-Hop", "first"});
        return answer;
    }
    if (request.target == "/landed") answer.headers.push_back({"X-Landed", "yes"});
    if (request.target == "/set") answer.headers.push_back({"Set-Cookie", g_cookie + "; Path=/"});
    answer.headers.push_back({"X-Rep", "first"});
    answer.headers.push_back({"X-Rep", "second"});
    answer.body = request.target == "/zero" ? std::string("ab\0cd", 5) : "hello " + request.method;
    return answer;
}

TEST_F(HttpThreadTest, RequestsArriveAsSentAndAnswersReachTheProcessCallback)
{
    static int run = 0;
    g_cookie = "stored" + std::to_string(++run) + "=1";
    LoopbackHttpServer server(&Echo);
    const int32_t get = HTTP_Get(server.Url("/get?q=1").c_str(), &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    EXPECT_EQ(get, 0);
    std::vector<SeenAsyncEvent> results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].subType, 62);
    EXPECT_EQ(results[0].Get("id"), "0");
    EXPECT_EQ(results[0].Get("url"), server.Url("/get?q=1"));
    EXPECT_EQ(results[0].Get("result"), "hello GET");
    EXPECT_EQ(results[0].Get("http_status"), "200");
    EXPECT_EQ(results[0].Get("status"), "0");
    EXPECT_EQ(results[0].headers.at("X-Rep"), "first");

    const int32_t post = HTTP_Post(server.Url("/post").c_str(), "a=1&b=two", &HttpResult_ToString, nullptr, nullptr,
                                   kTimeoutMs);
    results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Get("id"), std::to_string(post));
    EXPECT_EQ(results[0].Get("result"), "hello POST");

    // A cookie the server sets is sent back by later requests, but not by a
    // request that carries its own Cookie header.
    HTTP_Get(server.Url("/set").c_str(), &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    Results(1);
    HTTP_Get(server.Url("/check").c_str(), &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    Results(1);
    const char* body = "payload\0tail";
    HTTP_Request(server.Url("/full").c_str(), "PATCH", "Cookie: mine=2\r\nX-Custom: yes\r\n", body,
                 &HttpResult_ToString, nullptr, nullptr, kTimeoutMs, 12, true);
    HTTP_Get(server.Url("/zero").c_str(), &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    results = Results(2);
    ASSERT_EQ(results.size(), 2u);
    for (const SeenAsyncEvent& e : results)
        EXPECT_EQ(e.Get("result"), e.Get("url").ends_with("/zero") ? "ab" : "hello PATCH");

    const std::vector<LoopbackRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/get?q=1");
    EXPECT_EQ(seen[0].Header("User-Agent"), "Kilnmark HTTP");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].body, "a=1&b=two");
    EXPECT_EQ(seen[2].Header("Cookie").find(g_cookie), std::string::npos);
    EXPECT_NE(seen[3].Header("Cookie").find(g_cookie), std::string::npos);
    for (const LoopbackRequest& r : seen) {
        if (r.target != "/full") continue;
        EXPECT_EQ(r.method, "PATCH");
        EXPECT_EQ(r.Header("Cookie"), "mine=2");
        EXPECT_EQ(r.Header("X-Custom"), "yes");
        EXPECT_EQ(r.body, std::string("payload\0tail", 12));
        EXPECT_FALSE(r.HasHeader("Content-Type"));
    }
    EXPECT_EQ(HTTP_ContextCount(), 0);
    EXPECT_EQ(HTTP_RunningThreads(), 0);
}

TEST_F(HttpThreadTest, RedirectsGiveTheFinalAnswerAndFilesTakeTheBody)
{
    LoopbackHttpServer server(&Echo);
    HTTP_Get(server.Url("/moved").c_str(), &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    std::vector<SeenAsyncEvent> results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Get("result"), "hello GET");
    EXPECT_EQ(results[0].Get("http_status"), "200");
    EXPECT_EQ(results[0].headers.count("X-Hop"), 0u);
    EXPECT_EQ(results[0].headers.count("X-Landed"), 1u);

    // To a file in the save area: the body, or an empty file when the
    // download failed (the file itself was written).
    const std::string folder = TempPath("http_save") + "/";
    FileAreas_SetSaveFolder(folder.c_str());
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusingPort()) + "/";
    for (const std::string& url : {server.Url("/file"), refused}) {
        SCOPED_TRACE(url);
        HTTP_Get(url.c_str(), &HttpResult_ToFile, nullptr, String_Duplicate("got.txt"), kTimeoutMs);
        results = Results(1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Get("status"), "0");
        EXPECT_EQ(results[0].Get("result"), "got.txt");
        EXPECT_EQ(ReadFile(folder + "got.txt"), url == refused ? "" : "hello GET");
    }
    FileAreas_SetSaveFolder(nullptr);
    std::remove((folder + "got.txt").c_str());
    std::remove(folder.c_str());
}

TEST_F(HttpThreadTest, NinthRequestWaitsForAThreadAndTheOldestWaitingStartsFirst)
{
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        LoopbackAnswer answer;
        answer.body = request.method + " " + request.target;
        answer.hold = true;
        return answer;
    });
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(HTTP_Get(server.Url("/g" + std::to_string(i)).c_str(), &HttpResult_ToString, nullptr, nullptr,
                               kTimeoutMs));
    EXPECT_EQ(HTTP_RunningThreads(), 8);
    EXPECT_EQ(StatusOf(ids[8]), HTTP_STATUS_WAITING_GET);
    ASSERT_TRUE(server.WaitForHeld(8));
    // A waiting POST made before a waiting GET.
    const int32_t post =
        HTTP_Post(server.Url("/p").c_str(), "x=1", &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    const int32_t get = HTTP_Get(server.Url("/late").c_str(), &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    EXPECT_EQ(StatusOf(post), HTTP_STATUS_WAITING_POST);
    EXPECT_EQ(StatusOf(get), HTTP_STATUS_WAITING_GET);

    // One answer goes: its thread ends and the oldest waiting request starts.
    server.ReleaseHeld(1);
    std::vector<SeenAsyncEvent> results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(HTTP_RunningThreads(), 8);
    EXPECT_NE(StatusOf(ids[8]), HTTP_STATUS_WAITING_GET);
    EXPECT_EQ(StatusOf(post), HTTP_STATUS_WAITING_POST);
    ASSERT_TRUE(server.WaitForRequests(9));

    server.ReleaseHeld(1);
    results = Results(1);
    ASSERT_TRUE(server.WaitForRequests(10));
    EXPECT_EQ(server.Requests()[9].method, "POST");
    EXPECT_EQ(StatusOf(get), HTTP_STATUS_WAITING_GET);

    server.ReleaseHeld();
    results = Results(9);
    EXPECT_EQ(results.size(), 9u);
    EXPECT_EQ(HTTP_ContextCount(), 0);
    EXPECT_EQ(HTTP_RunningThreads(), 0);
}

// Reads the data block's capacity and size when the result is delivered.
int64_t g_capacity = 0;
int64_t g_size = 0;
int32_t KeepSizes(HTTP_REQ_CONTEXT* context, void* user, int32_t* asyncLoad)
{
    g_capacity = context->capacity;
    g_size = context->size;
    return HttpResult_ToString(context, user, asyncLoad);
}

TEST_F(HttpThreadTest, BodyInPiecesGivesProgressAndGrowsTheBuffer)
{
    struct Case {
        bool contentLength;
        int64_t capacity;
        const char* announced;
    };
    for (Case c : {Case{false, 294912, "-1"}, Case{true, 200001, "200000"}}) {
        SCOPED_TRACE(c.contentLength);
        LoopbackHttpServer server([&](const LoopbackRequest&) {
            LoopbackAnswer answer;
            answer.body = std::string(200000, 'z');
            answer.contentLength = c.contentLength;
            answer.pieceSize = 32768;
            answer.pieceDelayMs = 15;
            return answer;
        });
        m_progress.clear();
        HTTP_Get(server.Url("/big").c_str(), &KeepSizes, nullptr, nullptr, kTimeoutMs);
        std::vector<SeenAsyncEvent> results = Results(1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Get("status"), "0");
        EXPECT_EQ(results[0].Get("result").size(), 200000u);
        EXPECT_EQ(g_size, 200000);
        EXPECT_EQ(g_capacity, c.capacity);
        ASSERT_FALSE(m_progress.empty());
        int64_t last = -1;
        for (const SeenAsyncEvent& e : m_progress) {
            EXPECT_EQ(e.Get("contentLength"), c.announced);
            const int64_t downloaded = std::stoll(e.Get("sizeDownloaded"));
            EXPECT_GE(downloaded, last);
            EXPECT_LE(downloaded, 200000);
            last = downloaded;
        }
    }
}

TEST_F(HttpThreadTest, FailuresStillDeliverOneEvent)
{
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        LoopbackAnswer answer;
        answer.body = "x";
        if (request.target == "/huge") answer.announcedLength = int64_t(3) << 30;
        return answer;
    });
    ConsoleCapture console;
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusingPort()) + "/";
    struct Case {
        std::function<int32_t()> start;
        const char* step;
        const char* httpStatus;
        bool reachesServer;
    };
    const Case cases[] = {
        {[&] { return HTTP_Get(refused.c_str(), &KeepSizes, nullptr, nullptr, kTimeoutMs); }, "InternetConnect", "200",
         false},
        {[&] { return HTTP_Get(server.Url("/huge").c_str(), &KeepSizes, nullptr, nullptr, kTimeoutMs); },
         "InternetReadFile", "200", true},
        {[&] {
             return HTTP_Request(server.Url("/m").c_str(), "BAD METHOD", "", nullptr, &KeepSizes, nullptr, nullptr,
                                 kTimeoutMs, -1, false);
         },
         "HttpOpenRequest", "200", false},
        {[&] {
             return HTTP_Request(server.Url("/h").c_str(), "GET", "X-A: 1\nInjected: 2\r\n", nullptr, &KeepSizes,
                                 nullptr, nullptr, kTimeoutMs, -1, false);
         },
         "HttpSendRequest", "200", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        console.clear();
        const size_t before = server.Requests().size();
        c.start();
        std::vector<SeenAsyncEvent> results = Results(1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Get("status"), "-1");
        EXPECT_EQ(results[0].Get("http_status"), c.httpStatus);
        EXPECT_NE(console.text().find(std::string("HttpError:") + c.step + ": "), std::string::npos) << console.text();
        EXPECT_EQ(server.Requests().size(), before + (c.reachesServer ? 1 : 0));
        // An announced size is never trusted with memory past the cap.
        EXPECT_LE(g_capacity, HTTP_MAX_PREALLOCATION);
        EXPECT_EQ(TakeEvents().size(), 0u);
    }
}

TEST_F(HttpThreadTest, GameEndStopsAndJoinsRunningThreads)
{
    LoopbackHttpServer server([](const LoopbackRequest&) {
        LoopbackAnswer answer;
        answer.hold = true;
        return answer;
    });
    for (int i = 0; i < 3; ++i) HTTP_Get(server.Url("/held").c_str(), &HttpResult_ToString, nullptr, nullptr, kTimeoutMs);
    ASSERT_TRUE(server.WaitForHeld(3));
    const auto start = std::chrono::steady_clock::now();
    HTTP_ClearContexts();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(HTTP_RunningThreads(), 0);
    EXPECT_EQ(HTTP_ContextCount(), 0);
    HandleAsyncEvents();
    EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
