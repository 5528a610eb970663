#pragma once
// Asynchronous HTTP: each request runs on a thread of its own, at most 8 at
// once, and its result reaches scripts as the HTTP event (62) through the
// request-context list. Three starters share one machinery: HTTP_Get,
// HTTP_Post (a form-encoded body) and HTTP_Request (any method, a header text
// and a body). A request that finds no free thread waits (status 8, 9 or 10);
// HTTP_ReapThreads, run at the start of every asynchronous pass, finishes the
// contexts of ended threads (status 7) and starts the oldest waiting request.
//
// While the answer's body arrives, the context's size, contentLength and
// status are read by the asynchronous pass for its progress events; the rest
// of the context is read only once its thread has ended and been joined.
#include <atomic>
#include <cstdint>

#include "Files/IO/HTTP_Req.h"

constexpr int32_t HTTP_MAX_THREADS = 8;
// Every request's data block starts with this many bytes.
constexpr int64_t HTTP_INITIAL_CAPACITY = 131072;
// An announced Content-Length preallocates no more than this.
constexpr int64_t HTTP_MAX_PREALLOCATION = int64_t(64) << 20;
// The user agent every request announces.
constexpr const char* HTTP_USER_AGENT = "Kilnmark HTTP";

struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT_WIN32(const char* url, int64_t capacity, ProcessCallback process, CleanupCallback cleanup,
                           void* userData, uint32_t connectTimeoutMs);
    ~HTTP_REQ_CONTEXT_WIN32() override;

    // Bytes of request body at the start of data.
    int64_t bodyLength = 0;
    // 512 bytes, made at the first error of the request; null while none.
    char* errorText = nullptr;
    uint32_t connectTimeout = 0;
    // Set by the thread as its last act; the reaper joins it then.
    std::atomic<bool> threadEnded{false};
    // Asks a running thread to give up (game end).
    std::atomic<bool> stopRequested{false};
};

struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
    HTTP_REQ_CONTEXT_FULL(const char* url, int64_t capacity, ProcessCallback process, CleanupCallback cleanup,
                          void* userData, uint32_t connectTimeoutMs, const char* method, const char* headers,
                          bool noCookies);
    ~HTTP_REQ_CONTEXT_FULL() override;

    char* method = nullptr;
    char* headers = nullptr;
    bool noCookies = false;
};

// Starters (main thread). Each returns the new request's id, or -1 when the
// session could not be opened (nothing is made then).
int32_t HTTP_Get(const char* url, ProcessCallback process, CleanupCallback cleanup, void* userData,
                 uint32_t connectTimeoutMs);
int32_t HTTP_Post(const char* url, const char* body, ProcessCallback process, CleanupCallback cleanup,
                  void* userData, uint32_t connectTimeoutMs);
// bodyLength 0 or more: exactly that many bytes of body; negative: its string
// length; a null body sends none.
int32_t HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                     ProcessCallback process, CleanupCallback cleanup, void* userData, uint32_t connectTimeoutMs,
                     int64_t bodyLength, bool noCookies);

// Finishes the contexts of ended threads and starts waiting requests (the
// asynchronous pass, before it walks the list).
void HTTP_ReapThreads();
// Running request threads.
int32_t HTTP_RunningThreads();
// Asks every running request to stop and joins its thread (game end, before
// the contexts are freed).
void HTTP_StopThreads();

// The error text of a failed step: "<step>: <text>\n", kept in the context's
// 512-byte error text (made at the first error, cut to fit).
void HTTP_FormatWinINetError(const char* stepName, const char* text, HTTP_REQ_CONTEXT_WIN32* context);
// The same line, written to the runner console.
void HTTP_ReportError(const char* stepName, const char* text);
