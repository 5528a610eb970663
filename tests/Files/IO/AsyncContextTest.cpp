// The asynchronous request contexts: ids, linking, header parsing, posted
// events and how the asynchronous pass delivers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Files/IO/AsyncTestSupport.h"
#include "tests/support/ConsoleCapture.h"

namespace {

using AsyncContextTest = AsyncEventTest;

std::vector<std::string> g_order;

int32_t RecordId(HTTP_REQ_CONTEXT* context, void*, int32_t*)
{
    g_order.push_back(std::to_string(context->id));
    return 0;
}

TEST_F(AsyncContextTest, IdsLinkingAndPostedEvents)
{
    // Ids come from one counter for every kind, from 0.
    const int32_t map = CreateDsMap(1, "k", 0.0, "v");
    HTTP_REQ_CONTEXT* posted = PostAsyncEvent(map, 70);
    EXPECT_EQ(posted->id, 0);
    EXPECT_EQ(posted->status.load(), HTTP_STATUS_FINISHED);
    EXPECT_EQ(posted->url, nullptr);
    EXPECT_EQ(posted->data, nullptr);
    EXPECT_EQ(posted->capacity, 0);
    auto* own = new HTTP_REQ_CONTEXT("u", 16, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(own->id, 1);
    EXPECT_EQ(own->data[0], 0xFF);
    EXPECT_EQ(own->data[15], 0xFF);
    EXPECT_NE(DS_MapAt(own->map), nullptr);
    EXPECT_EQ(own->httpStatus.load(), 200);
    EXPECT_EQ(own->contentLength.load(), -1);
    EXPECT_EQ(HTTP_NextRequestId(), 2);

    // Removing a context calls nothing and frees its map; one not in the
    // list is left alone.
    const int32_t ownMap = own->map;
    HTTP_RemoveContext(own);
    EXPECT_EQ(DS_MapAt(ownMap), nullptr);
    HTTP_RemoveContext(nullptr);
    EXPECT_EQ(HTTP_ContextCount(), 1);

    // Head-linked contexts are seen newest first, posted events in posting order.
    g_order.clear();
    for (int i = 0; i < 2; ++i) {
        auto* c = new HTTP_REQ_CONTEXT(nullptr, 0, &RecordId, nullptr, nullptr, false);
        c->status = HTTP_STATUS_FINISHED;
    }
    for (int i = 0; i < 2; ++i) {
        auto* c = new HTTP_REQ_CONTEXT(nullptr, 0, &RecordId, nullptr, nullptr, true);
        c->status = HTTP_STATUS_FINISHED;
    }
    HandleAsyncEvents();
    // The posted event (id 0) raised 70, which no object has; its map is gone.
    EXPECT_EQ(DS_MapAt(map), nullptr);
    EXPECT_EQ((std::vector<std::string>{"3", "2", "4", "5"}), g_order);
    EXPECT_EQ(HTTP_ContextCount(), 0);
}

TEST_F(AsyncContextTest, PassDeliversEveryFinishedContextAndRestarts)
{
    // A receiving context ahead of two finished ones gets a progress event
    // before each delivery, since the walk starts again at the head.
    auto* finishedA = new HTTP_REQ_CONTEXT(nullptr, 0, &HttpResult_ToString, nullptr, nullptr, false);
    auto* finishedB = new HTTP_REQ_CONTEXT(nullptr, 0, &HttpResult_ToString, nullptr, nullptr, false);
    auto* receiving = new HTTP_REQ_CONTEXT("http://x/", 0, &HttpResult_ToString, nullptr, nullptr, false);
    finishedA->status = HTTP_STATUS_FINISHED;
    finishedB->status = HTTP_STATUS_FINISHED;
    receiving->status = HTTP_STATUS_RECEIVING;
    receiving->size = 10;
    HandleAsyncEvents();
    std::vector<SeenAsyncEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 5u);
    std::vector<std::string> kinds;
    for (const SeenAsyncEvent& e : events) kinds.push_back(e.Get("status") + "/" + e.Get("id"));
    EXPECT_EQ(kinds, (std::vector<std::string>{"1/2", "-1/1", "1/2", "-1/0", "1/2"}));
    EXPECT_EQ(events[0].Get("url"), "http://x/");
    EXPECT_EQ(events[0].Get("contentLength"), "-1");
    EXPECT_EQ(events[0].Get("sizeDownloaded"), "10");
    EXPECT_EQ(events[1].Get("result"), "");
    EXPECT_EQ(events[1].Get("http_status"), "200");
    EXPECT_EQ(HTTP_ContextCount(), 1);
    EXPECT_EQ(g_AsyncLoadMapIndex, -1);
}

TEST_F(AsyncContextTest, ResponseHeadersKeepTheFirstValue)
{
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    context->ParseResponseHeaders("HTTP/1.1 200 OK\r\nA: 1\r\nA: 2\r\nB:x\r\nLong:  two spaces\r\n\r\n");
    context->ParseResponseHeaders(nullptr);
    const auto headers = MapSnapshot(context->map);
    EXPECT_EQ(headers, (std::map<std::string, std::string>{{"A", "1"}, {"Long", " two spaces"}}));

    // Without its map the headers are dropped with a console line.
    ConsoleCapture console;
    DS_DestroyMap(context->map);
    context->ParseResponseHeaders("A: 1\r\n");
    EXPECT_NE(console.text().find("Unable to find ResponseHeaders map\n"), std::string::npos);
    context->map = -1;
}

}  // namespace
