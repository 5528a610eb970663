#include "Files/IO/Http.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Platform/MemoryManager.h"
#include "compat/http/http_client.h"

namespace {

enum class ThreadBody { Get, Post, Request };

struct HttpThreadSlot {
    std::thread thread;
    HTTP_REQ_CONTEXT_WIN32* context = nullptr;
};

// Main thread only.
HttpThreadSlot g_slots[HTTP_MAX_THREADS];
int32_t g_threadCount = 0;

constexpr int64_t kMaxBody = INT32_MAX;
constexpr size_t kErrorTextSize = 512;

void ResizeData(HTTP_REQ_CONTEXT* context, int64_t capacity)
{
    context->data =
        static_cast<uint8_t*>(MemoryManager_Resize(context->data, uint64_t(capacity), __FILE__, __LINE__));
    context->capacity = capacity;
}

// Receives the answer into the context, as the thread's steps read it.
class ContextReceiver : public http::Receiver {
public:
    explicit ContextReceiver(HTTP_REQ_CONTEXT_WIN32* context) : m_context(context) {}

    bool OnResponse(int32_t status, const std::string& rawHeaders, int64_t contentLength) override
    {
        m_context->httpStatus = status;
        m_context->ParseResponseHeaders(rawHeaders.c_str());
        m_context->status = HTTP_STATUS_RECEIVING;
        if (contentLength < 0) return true;
        m_context->contentLength = contentLength;
        if (contentLength > kMaxBody) {
            m_refusal = "the announced body of " + std::to_string(contentLength) + " bytes is too large";
            return false;
        }
        // A large announcement is not trusted with memory up front: the
        // buffer still grows past the cap as the bytes arrive.
        const int64_t wanted = std::min(contentLength + 1, HTTP_MAX_PREALLOCATION);
        if (m_context->capacity < wanted) ResizeData(m_context, wanted);
        return true;
    }

    bool OnBody(const void* bytes, size_t count) override
    {
        const int64_t size = m_context->size.load();
        if (size + int64_t(count) > kMaxBody) {
            m_refusal = "the body is larger than " + std::to_string(kMaxBody) + " bytes";
            return false;
        }
        if (m_context->capacity - size < int64_t(count)) {
            int64_t capacity = m_context->capacity * 3 / 2;
            if (capacity < size + int64_t(count)) capacity = size + int64_t(count);
            ResizeData(m_context, capacity);
        }
        std::memcpy(m_context->data + size, bytes, count);
        m_context->size = size + int64_t(count);
        return true;
    }

    bool ShouldStop() override { return m_context->stopRequested.load(); }
    std::string RefusalText() const override { return m_refusal; }

private:
    HTTP_REQ_CONTEXT_WIN32* m_context;
    std::string m_refusal = "the answer was refused";
};

void RunRequest(HTTP_REQ_CONTEXT_WIN32* context, ThreadBody body)
{
    // The body leaves the data block before anything is sent: the answer is
    // written into that block while the request may still be sending.
    const std::string requestBody(reinterpret_cast<const char*>(context->data),
                                  context->data != nullptr ? size_t(context->bodyLength) : 0);
    http::Request request;
    request.url = context->url;
    request.userAgent = HTTP_USER_AGENT;
    request.connectTimeoutMs = context->connectTimeout;
    request.body = requestBody.data();
    request.bodyLength = requestBody.size();
    switch (body) {
    case ThreadBody::Get:
        request.method = "GET";
        context->status = HTTP_STATUS_SENDING;
        break;
    case ThreadBody::Post:
        request.method = "POST";
        request.headers = "Content-Type: application/x-www-form-urlencoded";
        request.acceptAny = true;
        context->status = HTTP_STATUS_SENDING;
        break;
    case ThreadBody::Request: {
        auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(context);
        request.method = full->method != nullptr ? full->method : "";
        request.headers = full->headers;
        request.noCookies = full->noCookies;
        request.acceptAny = std::strcmp(request.method, "GET") != 0;
        if (std::strcmp(request.method, "POST") == 0)
            context->status = HTTP_STATUS_SENDING_POST;
        else if (std::strcmp(request.method, "GET") == 0)
            context->status = HTTP_STATUS_SENDING;
        break;
    }
    }
    ContextReceiver receiver(context);
    const http::Outcome outcome = http::Perform(request, receiver);
    if (outcome.ok)
        context->complete = true;
    else
        HTTP_FormatWinINetError(outcome.step.c_str(), outcome.text.c_str(), context);
}

void ThreadMain(HTTP_REQ_CONTEXT_WIN32* context, ThreadBody body)
{
    RunRequest(context, body);
    context->threadEnded = true;
}

// False when every thread slot is taken. A thread that cannot be made is
// reported and its context deleted without an event (still true).
bool HTTP_StartThread(HTTP_REQ_CONTEXT_WIN32* context, ThreadBody body)
{
    if (g_threadCount >= HTTP_MAX_THREADS) return false;
    try {
        g_slots[g_threadCount].thread = std::thread(&ThreadMain, context, body);
        g_slots[g_threadCount].context = context;
        ++g_threadCount;
    } catch (const std::system_error& e) {
        HTTP_ReportError("Create Http Thread", e.what());
        HTTP_RemoveContext(context);
    }
    return true;
}

bool OpenSession()
{
    std::string error;
    if (http::OpenSession(&error)) return true;
    HTTP_ReportError("InternetOpen", error.c_str());
    return false;
}

// Links the context and starts it, or leaves it waiting with the status given.
int32_t Start(HTTP_REQ_CONTEXT_WIN32* context, ThreadBody body, int32_t waitingStatus)
{
    const int32_t id = context->id;
    if (!HTTP_StartThread(context, body)) context->status = waitingStatus;
    return id;
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* urlText, int64_t capacityBytes,
                                               ProcessCallback processCallback, CleanupCallback cleanupCallback,
                                               void* user, uint32_t connectTimeoutMs)
    : HTTP_REQ_CONTEXT(urlText, capacityBytes, processCallback, cleanupCallback, user, false),
      connectTimeout(connectTimeoutMs)
{
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32()
{
    if (errorText != nullptr) MemoryManager_Free(errorText);
    errorText = nullptr;
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* urlText, int64_t capacityBytes,
                                             ProcessCallback processCallback, CleanupCallback cleanupCallback,
                                             void* user, uint32_t connectTimeoutMs, const char* methodText,
                                             const char* headerText, bool withoutCookies)
    : HTTP_REQ_CONTEXT_WIN32(urlText, capacityBytes, processCallback, cleanupCallback, user, connectTimeoutMs),
      method(String_Duplicate(methodText)),
      headers(String_Duplicate(headerText)),
      noCookies(withoutCookies)
{
}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL()
{
    if (method != nullptr) MemoryManager_Free(method);
    if (headers != nullptr) MemoryManager_Free(headers);
    method = headers = nullptr;
}

int32_t HTTP_Get(const char* url, ProcessCallback process, CleanupCallback cleanup, void* userData,
                 uint32_t connectTimeoutMs)
{
    if (!OpenSession()) return -1;
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    auto* context = new HTTP_REQ_CONTEXT_WIN32(url, HTTP_INITIAL_CAPACITY, process, cleanup, userData, connectTimeoutMs);
    return Start(context, ThreadBody::Get, HTTP_STATUS_WAITING_GET);
}

int32_t HTTP_Post(const char* url, const char* body, ProcessCallback process, CleanupCallback cleanup,
                  void* userData, uint32_t connectTimeoutMs)
{
    if (!OpenSession()) return -1;
    const int64_t length = body != nullptr ? int64_t(std::strlen(body)) : 0;
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    auto* context = new HTTP_REQ_CONTEXT_WIN32(url, std::max(length, HTTP_INITIAL_CAPACITY), process, cleanup,
                                               userData, connectTimeoutMs);
    if (length > 0) std::memcpy(context->data, body, size_t(length));
    context->bodyLength = length;
    return Start(context, ThreadBody::Post, HTTP_STATUS_WAITING_POST);
}

int32_t HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                     ProcessCallback process, CleanupCallback cleanup, void* userData, uint32_t connectTimeoutMs,
                     int64_t bodyLength, bool noCookies)
{
    if (!OpenSession()) return -1;
    int64_t length = 0;
    if (body != nullptr) length = bodyLength >= 0 ? bodyLength : int64_t(std::strlen(static_cast<const char*>(body)));
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    auto* context = new HTTP_REQ_CONTEXT_FULL(url, std::max(length, HTTP_INITIAL_CAPACITY), process, cleanup,
                                              userData, connectTimeoutMs, method, headers, noCookies);
    if (length > 0) std::memcpy(context->data, body, size_t(length));
    context->bodyLength = length;
    return Start(context, ThreadBody::Request, HTTP_STATUS_WAITING_REQUEST);
}

void HTTP_ReapThreads()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    for (int32_t i = 0; i < g_threadCount; ++i) {
        HTTP_REQ_CONTEXT_WIN32* context = g_slots[i].context;
        if (!context->threadEnded.load()) continue;
        g_slots[i].thread.join();
        if (context->errorText != nullptr) g_RunnerConsole.Output("HttpError:%s\n", context->errorText);
        context->status = HTTP_STATUS_FINISHED;
        --g_threadCount;
        // The last slot moves here; it is looked at on the next pass.
        g_slots[i] = std::move(g_slots[g_threadCount]);
        g_slots[g_threadCount].context = nullptr;
        if (g_threadCount != HTTP_MAX_THREADS - 1) continue;
        // The table was full: the oldest waiting request (the last in the
        // list, since requests are pushed at the head) starts.
        HTTP_REQ_CONTEXT* waiting = nullptr;
        for (HTTP_REQ_CONTEXT* c = HTTP_ListHead(); c != nullptr; c = c->next) {
            const int32_t status = c->status.load();
            if (c->enabled && status >= HTTP_STATUS_WAITING_POST && status <= HTTP_STATUS_WAITING_REQUEST) waiting = c;
        }
        if (waiting == nullptr) continue;
        const int32_t status = waiting->status.load();
        const ThreadBody body = status == HTTP_STATUS_WAITING_POST  ? ThreadBody::Post
                                : status == HTTP_STATUS_WAITING_GET ? ThreadBody::Get
                                                                    : ThreadBody::Request;
        waiting->status = HTTP_STATUS_CREATED;
        HTTP_StartThread(static_cast<HTTP_REQ_CONTEXT_WIN32*>(waiting), body);
    }
}

int32_t HTTP_RunningThreads() { return g_threadCount; }

void HTTP_StopThreads()
{
    for (int32_t i = 0; i < g_threadCount; ++i) g_slots[i].context->stopRequested = true;
    for (int32_t i = 0; i < g_threadCount; ++i) {
        g_slots[i].thread.join();
        g_slots[i].context = nullptr;
    }
    g_threadCount = 0;
}

void HTTP_FormatWinINetError(const char* stepName, const char* text, HTTP_REQ_CONTEXT_WIN32* context)
{
    if (context->errorText == nullptr)
        context->errorText = static_cast<char*>(MemoryManager_Allocate(kErrorTextSize, __FILE__, __LINE__, true));
    std::snprintf(context->errorText, kErrorTextSize, "%s: %s\n", stepName, text);
}

void HTTP_ReportError(const char* stepName, const char* text) { g_RunnerConsole.Output("%s: %s\n", stepName, text); }
