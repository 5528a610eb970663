#include "compat/http/http_client.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace http {
namespace {

CURLSH* g_share = nullptr;
bool g_sessionOk = false;
std::string g_sessionError;
std::mutex g_shareLocks[CURL_LOCK_DATA_LAST];

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { g_shareLocks[data].lock(); }
void UnlockShare(CURL*, curl_lock_data data, void*) { g_shareLocks[data].unlock(); }

bool IsTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// One request's transfer state, reached from libcurl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    Receiver* receiver = nullptr;
    std::string headers;    // the raw header block of the latest response
    bool responded = false; // OnResponse has been called
    bool refused = false;   // the receiver refused the answer
    bool headerSeen = false;

    bool Respond()
    {
        responded = true;
        long status = 0;
        if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        if (!receiver->OnResponse(int32_t(status), headers, length < 0 ? -1 : int64_t(length))) refused = true;
        return !refused;
    }
};

size_t OnHeader(char* bytes, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->headerSeen = true;
    // A status line starts the block of a new response (a redirect's target,
    // or the answer after "100 Continue"): only the final one is kept.
    if (n >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) t->headers.clear();
    t->headers.append(bytes, n);
    return n;
}

size_t OnWrite(char* bytes, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->responded && !t->Respond()) return 0;
    if (!t->receiver->OnBody(bytes, n)) {
        t->refused = true;
        return 0;
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->receiver->ShouldStop() ? 1 : 0;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Splits the header text into libcurl's list; *hasContentType tells whether
// the text names a Content-Type.
curl_slist* HeaderList(const char* text, bool* hasContentType)
{
    curl_slist* list = nullptr;
    *hasContentType = false;
    if (text == nullptr) return nullptr;
    const char* p = text;
    while (*p != 0) {
        const char* end = std::strstr(p, "\r\n");
        const size_t n = end != nullptr ? size_t(end - p) : std::strlen(p);
        if (n > 0) {
            const std::string line(p, n);
            if (StartsWithNoCase(line.c_str(), "Content-Type:")) *hasContentType = true;
            list = curl_slist_append(list, line.c_str());
        }
        p += n;
        if (end != nullptr) p += 2;
    }
    return list;
}

// Failures before the final response names the connection step when nothing
// could be reached, else the sending step.
const char* StepOf(CURLcode code, const Transfer& t)
{
    if (t.responded) return "InternetReadFile";
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_LOGIN_DENIED:
        return "InternetConnect";
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(t.curl, CURLINFO_CONNECT_TIME_T, &connected);
        return connected == 0 ? "InternetConnect" : "HttpSendRequest";
    }
    default:
        return "HttpSendRequest";
    }
}

Outcome Fail(const char* step, std::string text)
{
    Outcome outcome;
    outcome.step = step;
    outcome.text = std::move(text);
    return outcome;
}

}  // namespace

bool OpenSession(std::string* error)
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            g_sessionError = "the HTTP library could not start";
            return;
        }
        g_share = curl_share_init();
        if (g_share == nullptr) {
            g_sessionError = "the cookie store could not be made";
            return;
        }
        curl_share_setopt(g_share, CURLSHOPT_LOCKFUNC, &LockShare);
        curl_share_setopt(g_share, CURLSHOPT_UNLOCKFUNC, &UnlockShare);
        curl_share_setopt(g_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        g_sessionOk = true;
    });
    if (!g_sessionOk && error != nullptr) *error = g_sessionError;
    return g_sessionOk;
}

bool IsToken(const char* text)
{
    if (text == nullptr || *text == 0) return false;
    for (const char* p = text; *p != 0; ++p)
        if (!IsTokenChar(static_cast<unsigned char>(*p))) return false;
    return true;
}

bool HeaderTextIsClean(const char* text)
{
    if (text == nullptr) return true;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '\r') {
            if (p[1] != '\n') return false;
            ++p;
        } else if (*p == '\n') {
            return false;
        }
    }
    return true;
}

Outcome Perform(const Request& request, Receiver& receiver)
{
    std::string sessionError;
    if (!OpenSession(&sessionError)) return Fail("InternetOpen", sessionError);
    if (!IsToken(request.method)) return Fail("HttpOpenRequest", "the method is not an HTTP token");
    if (!HeaderTextIsClean(request.headers)) return Fail("HttpSendRequest", "a header line holds a bare CR or LF");

    // The URL: any http URL on port 443 is spoken to over TLS.
    CURLU* url = curl_url();
    if (url == nullptr) return Fail("InternetConnect", "out of memory");
    CURLUcode uc = curl_url_set(url, CURLUPART_URL, request.url != nullptr ? request.url : "", 0);
    if (uc != CURLUE_OK) {
        std::string text = curl_url_strerror(uc);
        curl_url_cleanup(url);
        return Fail("InternetConnect", text);
    }
    char* scheme = nullptr;
    char* port = nullptr;
    curl_url_get(url, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(url, CURLUPART_PORT, &port, 0);
    if (scheme != nullptr && port != nullptr && strcasecmp(scheme, "http") == 0 && std::strcmp(port, "443") == 0)
        curl_url_set(url, CURLUPART_SCHEME, "https", 0);
    curl_free(scheme);
    curl_free(port);

    Transfer t;
    t.receiver = &receiver;
    t.curl = curl_easy_init();
    if (t.curl == nullptr) {
        curl_url_cleanup(url);
        return Fail("InternetConnect", "the connection could not be made");
    }
    CURL* c = t.curl;
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_CURLU, url);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 32768L);
    if (request.userAgent != nullptr) curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent);
    if (request.connectTimeoutMs > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    if (!request.noCookies) {
        curl_easy_setopt(c, CURLOPT_SHARE, g_share);
        curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    }

    const bool hasBody = request.body != nullptr && request.bodyLength > 0;
    const char* method = request.method;
    if (std::strcmp(method, "POST") == 0) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
    } else if (std::strcmp(method, "HEAD") == 0 && !hasBody) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (std::strcmp(method, "GET") == 0 && !hasBody) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
    }
    if (hasBody || std::strcmp(method, "POST") == 0) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(hasBody ? request.bodyLength : 0));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, hasBody ? request.body : "");
    }

    bool hasContentType = false;
    curl_slist* headers = HeaderList(request.headers, &hasContentType);
    // Only what the caller gives is sent: no form type of libcurl's own, no
    // "Expect: 100-continue", and accept types only when asked for.
    if (!hasContentType) headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Expect:");
    headers = curl_slist_append(headers, request.acceptAny ? "Accept: */*" : "Accept:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    const CURLcode code = curl_easy_perform(c);
    Outcome outcome;
    if (code == CURLE_OK && !t.responded) t.Respond();
    if (t.refused) {
        outcome = Fail("InternetReadFile", receiver.RefusalText());
    } else if (code != CURLE_OK) {
        std::string text = curl_easy_strerror(code);
        if (errorText[0] != 0) text += std::string(" (") + errorText + ")";
        outcome = Fail(StepOf(code, t), text);
    } else {
        outcome.ok = true;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    curl_url_cleanup(url);
    return outcome;
}

}  // namespace http
