// The http_* built-ins: argument checks in front of the HTTP engine.
#include "Files/Function/Function_Http.h"

#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/IO/Http.h"
#include "Files/Run/CommandLine.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kDefaultConnectTimeout = 60000;
int32_t g_connectTimeout = kDefaultConnectTimeout;

#define HTTPF(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

// False, after the runtime error, in live-wallpaper mode.
bool Allowed()
{
    if (!g_RunOptions.wallpaper) return true;
    RuntimeError("Error :: %s invalid in a Live Wallpaper\n", Builtin_CurrentName());
    return false;
}

bool IsHttpUrl(const char* url)
{
    return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

uint32_t Timeout() { return Http_ConnectTimeout(); }

// Frees a destination path the request never delivered.
void FreePathCopy(HTTP_REQ_CONTEXT* context)
{
    MemoryManager_Free(context->userData);
    context->userData = nullptr;
}

HTTPF(F_HttpGet)
{
    RValue_SetReal(&result, -1);
    if (!Allowed()) return;
    const char* url = ArgAsString(a, 0);
    if (!IsHttpUrl(url)) return;
    RValue_SetReal(&result, HTTP_Get(url, &HttpResult_ToString, nullptr, nullptr, Timeout()));
}

HTTPF(F_HttpGetFile)
{
    RValue_SetReal(&result, -1);
    if (!Allowed()) return;
    const char* url = ArgAsString(a, 0);
    const char* file = ArgAsString(a, 1);
    if (!IsHttpUrl(url)) return;
    std::string path;
    ResolveSavePath(path, file);
    if (path.empty()) return;
    CreateParentDirectory(path.c_str());
    char* copy = String_Duplicate(path.c_str());
    const int32_t id = HTTP_Get(url, &HttpResult_ToFile, &FreePathCopy, copy, Timeout());
    if (id < 0) MemoryManager_Free(copy);
    RValue_SetReal(&result, id);
}

HTTPF(F_HttpPostString)
{
    RValue_SetReal(&result, -1);
    if (!Allowed()) return;
    const char* url = ArgAsString(a, 0);
    const char* body = ArgAsString(a, 1);
    if (!IsHttpUrl(url)) return;
    RValue_SetReal(&result, HTTP_Post(url, body, &HttpResult_ToString, nullptr, nullptr, Timeout()));
}

HTTPF(F_HttpRequest)
{
    RValue_SetReal(&result, -1);
    if (!Allowed()) return;
    const char* url = ArgAsString(a, 0);
    const char* method = ArgAsString(a, 1);
    const int32_t mapIndex = int32_t(uint32_t(uint64_t(ArgAsRef(a, 2, REFTYPE_TAG_DS_MAP, true))));

    // The body: a text as it is, else a buffer.
    const bool textBody = RValue_Kind(&a[3]) == VALUE_STRING;
    const char* text = textBody ? ArgAsString(a, 3) : nullptr;
    int32_t bufferIndex = -1;
    IBuffer* buffer = nullptr;
    int64_t contentLength = -1;
    int64_t bodyBytes = 0;
    if (textBody) {
        bodyBytes = int64_t(std::strlen(text));
    } else {
        bufferIndex = ArgAsRefIndexBounded(a, 3, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(), false,
                                           false);
        buffer = GetIBuffer(bufferIndex);
        if (buffer != nullptr && buffer->usedSize != 0) contentLength = buffer->usedSize;
        if (buffer != nullptr) bodyBytes = buffer->usedSize;
    }

    std::string headers;
    bool ownCookie = false;
    if (!HttpHeaders_FromMap(mapIndex, bodyBytes, &headers, &contentLength, &ownCookie)) {
        DebugConsole_Printf("http_request: a header holds a line break; the request is not sent\n");
        return;
    }
    if (!IsHttpUrl(url)) return;

    int32_t id = -1;
    if (textBody) {
        id = HTTP_Request(url, method, headers.c_str(), text, &HttpResult_ToString, nullptr, nullptr, Timeout(), -1,
                          ownCookie);
    } else if (buffer != nullptr && buffer->usedSize > 0) {
        id = HTTP_Request(url, method, headers.c_str(), buffer->data, &HttpResult_ToString, nullptr, nullptr,
                          Timeout(), contentLength < 0 ? buffer->usedSize : contentLength, ownCookie);
    } else if (buffer != nullptr) {
        // An empty buffer receives the response: it has one more user until then.
        ++buffer->useCount;
        id = HTTP_Request(url, method, headers.c_str(), nullptr, &HttpResult_ToBuffer, nullptr,
                          reinterpret_cast<void*>(intptr_t(bufferIndex)), Timeout(), -1, ownCookie);
        if (id < 0) --buffer->useCount;
    } else {
        id = HTTP_Request(url, method, headers.c_str(), nullptr, &HttpResult_ToString, nullptr, nullptr, Timeout(),
                          -1, ownCookie);
    }
    RValue_SetReal(&result, id);
}

HTTPF(F_SetConnectTimeout)
{
    if (!Allowed()) return;
    int32_t ms = ArgAsInt32(a, 0);
    if (ms > 600000) ms = 600000;
    if (ms < 1) ms = 1;
    g_connectTimeout = ms;
}

HTTPF(F_GetConnectTimeout)
{
    if (!Allowed()) return;
    result.v32 = g_connectTimeout;
    result.flags = 0;
    result.kind = VALUE_INT32;
}

HTTPF(F_SetCrossOrigin) { Allowed(); }

HTTPF(F_GetCrossOrigin)
{
    if (!Allowed()) return;
    RValue_AssignString(&result, "");
}

#undef HTTPF

}  // namespace

void Http_RegisterFunctions()
{
    g_connectTimeout = kDefaultConnectTimeout;
    Function_Register("http_get", F_HttpGet, 1);
    Function_Register("http_get_file", F_HttpGetFile, 2);
    Function_Register("http_post_string", F_HttpPostString, 2);
    Function_Register("http_request", F_HttpRequest, 4);
    Function_Register("http_set_connect_timeout", F_SetConnectTimeout, 1);
    Function_Register("http_get_connect_timeout", F_GetConnectTimeout, 0);
    Function_Register("http_set_request_crossorigin", F_SetCrossOrigin, 1);
    Function_Register("http_get_request_crossorigin", F_GetCrossOrigin, 0);
}

uint32_t Http_ConnectTimeout() { return uint32_t(g_connectTimeout); }
