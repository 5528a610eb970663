#pragma once
// The asynchronous request contexts: every result that reaches scripts as an
// asynchronous event travels through one list of them. A service that starts
// asynchronous work (an HTTP request, a dialog, a buffer save or load) makes a
// context and links it in; its worker (a thread, the main thread's poll step or
// a dialog) moves the context's status on; once a frame the asynchronous pass
// walks the list on the main thread, raises progress events and delivers and
// deletes every finished context. Services that already hold their result post
// a ready-made event through the same list, so that every asynchronous event
// runs at the same point of the frame, in list order.
//
// Locks: "HttpMutex" (re-entrant) guards the list, the id counter and the
// making and deleting of contexts; it is always taken before "DsMutex".
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct HTTP_REQ_CONTEXT;

// Called when the context is delivered: may build a ds_map and store its index
// through asyncLoad; returns the asynchronous event sub-type to raise (below 60:
// none).
using ProcessCallback = int32_t (*)(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
// Releases what userData holds and clears it.
using CleanupCallback = void (*)(HTTP_REQ_CONTEXT* context);
// One step of main-thread work, on every asynchronous pass; may set status 7.
using PollCallback = void (*)(HTTP_REQ_CONTEXT* context);

// RequestStatus.
constexpr int32_t HTTP_STATUS_CREATED = 1;
constexpr int32_t HTTP_STATUS_RECEIVING = 3;
constexpr int32_t HTTP_STATUS_SENDING = 5;
constexpr int32_t HTTP_STATUS_SENDING_POST = 6;
constexpr int32_t HTTP_STATUS_FINISHED = 7;
constexpr int32_t HTTP_STATUS_WAITING_POST = 8;
constexpr int32_t HTTP_STATUS_WAITING_GET = 9;
constexpr int32_t HTTP_STATUS_WAITING_REQUEST = 10;

// The asynchronous event sub-types posted through the list.
constexpr int32_t ASYNC_EVENT_HTTP = 62;
constexpr int32_t ASYNC_EVENT_DIALOG = 63;

struct HTTP_REQ_CONTEXT {
    // Builds the context with its own empty ds_map and links it: at the tail
    // when appendAtTail is set and the list is not empty, else at the head.
    // A capacity above 0 gives a data block of that many 0xFF bytes. Any thread.
    HTTP_REQ_CONTEXT(const char* url, int64_t capacity, ProcessCallback process, CleanupCallback cleanup,
                     void* userData, bool appendAtTail);
    // Frees data, url and the context's map. Does not unlink: whoever deletes
    // a context unlinks it first.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Fills the map from a raw header block: every "Name: value" line, the
    // first value of a repeated name kept; lines without ": " are skipped.
    void ParseResponseHeaders(const char* rawHeaders);

    HTTP_REQ_CONTEXT* next = nullptr;
    // Memory-manager block of capacity bytes (null when 0).
    uint8_t* data = nullptr;
    void* userData = nullptr;
    char* url = nullptr;
    ProcessCallback process = nullptr;
    CleanupCallback cleanup = nullptr;
    PollCallback poll = nullptr;
    bool enabled = true;
    // Written by the context's one worker and read by the asynchronous pass.
    std::atomic<int32_t> status{HTTP_STATUS_CREATED};
    int32_t id = 0;
    std::atomic<bool> complete{false};
    std::atomic<int32_t> httpStatus{200};
    int32_t map = -1;
    int64_t capacity = 0;
    std::atomic<int64_t> size{0};
    std::atomic<int64_t> contentLength{-1};
};

// "HttpMutex": made at first use, never destroyed.
std::recursive_mutex& HttpMutex();
// The head of the list (callers hold HttpMutex).
HTTP_REQ_CONTEXT* HTTP_ListHead();
// Takes the context out of the list (callers hold HttpMutex); true when it was in.
bool HTTP_UnlinkContext(HTTP_REQ_CONTEXT* context);
// Under HttpMutex: unlinks and deletes the context; nothing when it is not in
// the list. No callback runs.
void HTTP_RemoveContext(HTTP_REQ_CONTEXT* context);
// The first context with that request id (callers hold HttpMutex), or null.
HTTP_REQ_CONTEXT* HTTP_FindContext(int32_t id);
// The id the next context will take.
int32_t HTTP_NextRequestId();
int32_t HTTP_ContextCount();
// Game end and restart: request threads are stopped and joined, then every
// context is cleaned up and deleted without an event.
void HTTP_ClearContexts();
// Tests: as HTTP_ClearContexts, and the id counter back to 0.
void HTTP_ResetForTests();

// ---- Posted events (callable from any thread).

// The user data of a posted event.
struct PostedAsyncEvent {
    int32_t mapIndex;
    int32_t subType;
    int32_t bufferIndex;  // -1: none
};
int32_t PostedAsyncEvent_Process(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
void PostedAsyncEvent_Cleanup(HTTP_REQ_CONTEXT* context);
// The next asynchronous pass raises the sub-type with the map as async_load,
// then destroys the map (and frees the buffer, when one is given).
HTTP_REQ_CONTEXT* PostAsyncEvent(int32_t mapIndex, int32_t subType);
HTTP_REQ_CONTEXT* AsyncEvent_PostValues(int32_t mapIndex, int32_t bufferIndex, int32_t subType);

// ---- The HTTP result callbacks (event 62).

// {"id", "url", "result": the body as text, "http_status", "response_headers",
// "status": 0 when read to the end, else -1}.
int32_t HttpResult_ToString(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
// userData: a memory-manager copy of a save-area path, freed here. The body is
// written to it; "result" is the path, "status" 0 when written, else -1.
int32_t HttpResult_ToFile(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
// userData: a buffer index (intptr_t) holding one extra use for the request.
// The body is copied in at the buffer's position (growing it), the position
// moves to the end of the copy and the use is dropped. "result" is that
// position; "contentLength" and "sizeDownloaded" the bytes received.
int32_t HttpResult_ToBuffer(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);

// The request header text of a ds_map: "key: value\r\n" per entry in the
// map's order. A "Content-Length" key (any case) lowers *contentLength to its
// value (negative values ignored), and the length is cut to bodyBytes (when 0
// or more); the exact key "Content-Length" is written with the resulting
// length (left out while it is negative). A "Cookie" key (any case) sets *ownCookie. False,
// with nothing to send, when a key or value holds CR or LF. An index that
// names no map gives the empty text.
bool HttpHeaders_FromMap(int32_t mapIndex, int64_t bodyBytes, std::string* headers, int64_t* contentLength,
                         bool* ownCookie);
