#include "Files/IO/HTTP_Req.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/IO/Http.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

HTTP_REQ_CONTEXT* g_httpHead = nullptr;
int32_t g_requestId = 0;

}  // namespace

std::recursive_mutex& HttpMutex()
{
    // Kept for the life of the process: request threads may still reach it
    // while the process ends.
    static std::recursive_mutex* mutex = new std::recursive_mutex();
    return *mutex;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* urlText, int64_t capacityBytes, ProcessCallback processCallback,
                                   CleanupCallback cleanupCallback, void* user, bool appendAtTail)
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    DsLock dsLock;
    if (capacityBytes > 0) {
        data = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(capacityBytes), __FILE__, __LINE__, false));
        std::memset(data, 0xFF, size_t(capacityBytes));
    }
    capacity = capacityBytes;
    if (appendAtTail && g_httpHead != nullptr) {
        HTTP_REQ_CONTEXT* last = g_httpHead;
        while (last->next != nullptr) last = last->next;
        last->next = this;
    } else {
        next = g_httpHead;
        g_httpHead = this;
    }
    process = processCallback;
    cleanup = cleanupCallback;
    userData = user;
    url = String_Duplicate(urlText);
    id = g_requestId++;
    map = DS_CreateMap(0);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    if (data != nullptr) MemoryManager_Free(data);
    data = nullptr;
    if (url != nullptr) MemoryManager_Free(url);
    url = nullptr;
    if (map != -1) DS_DestroyMap(map);
}

void HTTP_REQ_CONTEXT::ParseResponseHeaders(const char* rawHeaders)
{
    if (rawHeaders == nullptr) return;
    DsLock lock;
    CDS_Map* headers = DS_MapAt(map);
    if (headers == nullptr) {
        g_RunnerConsole.Output("Unable to find ResponseHeaders map\n");
        return;
    }
    const char* p = rawHeaders;
    while (*p != 0) {
        const size_t n = std::strcspn(p, "\r\n");
        if (n > 0) {
            const std::string line(p, n);
            const size_t split = line.find(": ");
            // The first value of a repeated name stays (Add leaves it alone).
            if (split != std::string::npos)
                headers->AddKeyValue(line.substr(0, split).c_str(), 0.0, line.substr(split + 2).c_str());
        }
        p += n;
        while (*p == '\r' || *p == '\n') ++p;
    }
}

HTTP_REQ_CONTEXT* HTTP_ListHead() { return g_httpHead; }

bool HTTP_UnlinkContext(HTTP_REQ_CONTEXT* context)
{
    for (HTTP_REQ_CONTEXT** link = &g_httpHead; *link != nullptr; link = &(*link)->next) {
        if (*link == context) {
            *link = context->next;
            context->next = nullptr;
            return true;
        }
    }
    return false;
}

void HTTP_RemoveContext(HTTP_REQ_CONTEXT* context)
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    if (context != nullptr && HTTP_UnlinkContext(context)) delete context;
}

HTTP_REQ_CONTEXT* HTTP_FindContext(int32_t id)
{
    for (HTTP_REQ_CONTEXT* context = g_httpHead; context != nullptr; context = context->next)
        if (context->id == id) return context;
    return nullptr;
}

int32_t HTTP_NextRequestId()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    return g_requestId;
}

int32_t HTTP_ContextCount()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    int32_t count = 0;
    for (HTTP_REQ_CONTEXT* context = g_httpHead; context != nullptr; context = context->next) ++count;
    return count;
}

void HTTP_ClearContexts()
{
    // Threads first: none may still write into a context that is freed.
    HTTP_StopThreads();
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    while (g_httpHead != nullptr) {
        HTTP_REQ_CONTEXT* context = g_httpHead;
        g_httpHead = context->next;
        context->next = nullptr;
        if (context->cleanup != nullptr) context->cleanup(context);
        delete context;
    }
}

void HTTP_ResetForTests()
{
    HTTP_ClearContexts();
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    g_requestId = 0;
}

// ---- Posted events.

int32_t PostedAsyncEvent_Process(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncLoad)
{
    const auto* payload = static_cast<const PostedAsyncEvent*>(userData);
    *asyncLoad = payload->mapIndex;
    return payload->subType;
}

void PostedAsyncEvent_Cleanup(HTTP_REQ_CONTEXT* context)
{
    auto* payload = static_cast<PostedAsyncEvent*>(context->userData);
    if (payload == nullptr) return;
    DsMapDestroyIfExists(payload->mapIndex);
    if (payload->bufferIndex >= 0) Buffer_Free(payload->bufferIndex);
    delete payload;
    context->userData = nullptr;
}

HTTP_REQ_CONTEXT* AsyncEvent_PostValues(int32_t mapIndex, int32_t bufferIndex, int32_t subType)
{
    auto* payload = new PostedAsyncEvent{mapIndex, subType, bufferIndex};
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    auto* context =
        new HTTP_REQ_CONTEXT(nullptr, 0, &PostedAsyncEvent_Process, &PostedAsyncEvent_Cleanup, payload, true);
    context->status = HTTP_STATUS_FINISHED;
    return context;
}

HTTP_REQ_CONTEXT* PostAsyncEvent(int32_t mapIndex, int32_t subType)
{
    return AsyncEvent_PostValues(mapIndex, -1, subType);
}

// ---- HTTP results.

namespace {

int32_t ResultMap(HTTP_REQ_CONTEXT* context, const char* result, double status)
{
    return CreateDsMap(6, "id", double(context->id), nullptr, "url", 0.0, context->url != nullptr ? context->url : "",
                       "result", 0.0, result, "http_status", double(context->httpStatus.load()), nullptr,
                       "response_headers", double(context->map), nullptr, "status", status, nullptr);
}

}  // namespace

int32_t HttpResult_ToString(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    const int64_t size = context->size.load();
    std::string text(reinterpret_cast<const char*>(context->data), context->data != nullptr ? size_t(size) : 0);
    // The text ends at the first zero byte, as a C text would.
    *asyncLoad = ResultMap(context, text.c_str(), context->complete ? 0.0 : -1.0);
    return ASYNC_EVENT_HTTP;
}

int32_t HttpResult_ToFile(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad)
{
    auto* path = static_cast<char*>(userData);
    const int64_t size = context->data != nullptr ? context->size.load() : 0;
    const bool written = path != nullptr && WriteSaveFile(path, context->data, int32_t(size));
    *asyncLoad = ResultMap(context, path != nullptr ? path : "", written ? 0.0 : -1.0);
    if (path != nullptr) MemoryManager_Free(path);
    context->userData = nullptr;
    return ASYNC_EVENT_HTTP;
}

int32_t HttpResult_ToBuffer(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad)
{
    const auto index = int32_t(reinterpret_cast<intptr_t>(userData));
    const int64_t received = context->data != nullptr ? context->size.load() : 0;
    IBuffer* buffer = GetIBuffer(index);
    double position = -1.0;
    if (buffer != nullptr) {
        if (received > 0) {
            const int32_t end = Buffer_CopyMemory(buffer, context->data, int32_t(received), 0, int32_t(received),
                                                  buffer->position, true, buffer->kind == buffer_wrap, false);
            if (end >= 0) buffer->position = end;
        }
        position = buffer->position;
    }
    Buffer_DropUse(index);
    *asyncLoad = CreateDsMap(8, "id", double(context->id), nullptr, "url", 0.0,
                             context->url != nullptr ? context->url : "", "result", position, nullptr, "http_status",
                             double(context->httpStatus.load()), nullptr, "response_headers", double(context->map),
                             nullptr, "contentLength", double(received), nullptr, "sizeDownloaded", double(received),
                             nullptr, "status", context->complete ? 0.0 : -1.0, nullptr);
    return ASYNC_EVENT_HTTP;
}

namespace {

bool SameLetters(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

std::string ValueText(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING) return RValue_StringTextOrEmpty(value);
    TextBuffer text{};
    TextBuffer_AppendValue(&text, value);
    std::string out(text.data != nullptr ? text.data : "", text.data != nullptr ? size_t(text.length) : 0);
    TextBuffer_Free(&text);
    return out;
}

}  // namespace

bool HttpHeaders_FromMap(int32_t mapIndex, int64_t bodyBytes, std::string* headers, int64_t* contentLength,
                         bool* ownCookie)
{
    headers->clear();
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    if (map == nullptr) return true;
    struct Line {
        std::string key, value;
        bool exactLength;
    };
    std::vector<Line> lines;
    bool clean = true;
    map->ForEach([&](const MapEntry* entry) {
        Line line{ValueText(&entry->key), ValueText(&entry->value), false};
        // Map text must never add header lines of its own.
        if (line.key.find_first_of("\r\n") != std::string::npos ||
            line.value.find_first_of("\r\n") != std::string::npos)
            clean = false;
        if (RValue_Kind(&entry->key) == VALUE_STRING) {
            const char* key = RValue_StringTextOrEmpty(&entry->key);
            if (SameLetters(key, "Content-Length")) {
                const int64_t given = RValue_ToInt64(&entry->value);
                if (given >= 0 && (*contentLength < 0 || given < *contentLength)) *contentLength = given;
            }
            if (SameLetters(key, "Cookie")) *ownCookie = true;
            line.exactLength = std::strcmp(key, "Content-Length") == 0;
        }
        lines.push_back(std::move(line));
    });
    if (!clean) return false;
    // An announced length never passes the bytes there are to send.
    if (bodyBytes >= 0 && *contentLength > bodyBytes) *contentLength = bodyBytes;
    for (const Line& line : lines) {
        if (line.exactLength && *contentLength < 0) continue;
        const std::string value = line.exactLength ? std::to_string(*contentLength) : line.value;
        *headers += line.key + ": " + value + "\r\n";
    }
    return true;
}
