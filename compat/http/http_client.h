#pragma once
// Our own small HTTP client, over libcurl, shaped like the desktop internet
// library that the runner's request threads are written against: one session
// for the run, then per request a connection step, the request with its
// method, header text and body, the status and the raw headers of the final
// response, its Content-Length and the body in pieces.
//
// What the request flags mean here:
// - nothing is cached (libcurl keeps no cache, so every answer is fresh);
// - TLS for https URLs and for any URL on port 443;
// - redirects are followed, to http and https only;
// - the environment's proxy settings ("http_proxy", "https_proxy", "no_proxy")
//   are used, as libcurl reads them;
// - one cookie store for the whole run, shared by every request, except that a
//   request marked noCookies neither sends stored cookies nor stores new ones
//   (it carries its own Cookie header).
//
// A failed request names the step that failed: "InternetConnect" (the URL,
// name resolution, connection or TLS), "HttpOpenRequest" (the method),
// "HttpSendRequest" (the headers or sending), "InternetReadFile" (receiving the
// answer). Each request call blocks its thread; several threads may run
// requests at once.
#include <cstddef>
#include <cstdint>
#include <string>

namespace http {

// Opens the session once (libcurl and the shared cookie store); true when it
// is usable. The session stays open for the rest of the run.
bool OpenSession(std::string* error);

struct Request {
    const char* url = nullptr;
    const char* method = "GET";
    const char* userAgent = nullptr;
    // Lines of "Name: value", each ended by CR LF (null or empty: none).
    const char* headers = nullptr;
    const void* body = nullptr;
    size_t bodyLength = 0;
    // Time allowed for the connection, in milliseconds (0: libcurl's default).
    uint32_t connectTimeoutMs = 0;
    // Accept types: "*/*" is announced when set, nothing otherwise.
    bool acceptAny = false;
    bool noCookies = false;
};

// What the request hands to its owner while it runs (on the calling thread).
class Receiver {
public:
    virtual ~Receiver() = default;
    // The final response has arrived (after redirects): its status code (0 when
    // unreadable), its raw header block (status line first, CR LF line ends)
    // and its Content-Length (-1 when none). Return false to fail the request.
    virtual bool OnResponse(int32_t status, const std::string& rawHeaders, int64_t contentLength) = 0;
    // One piece of the body. Return false to fail the request.
    virtual bool OnBody(const void* bytes, size_t count) = 0;
    // Asked now and then while the request runs: true stops it (it then fails).
    virtual bool ShouldStop() { return false; }
    // Why OnResponse or OnBody refused (the failure's text).
    virtual std::string RefusalText() const { return "the answer was refused"; }
};

struct Outcome {
    bool ok = false;
    // On failure: the step name and the library's text.
    std::string step;
    std::string text;
};

// Runs a request to its end on the calling thread. A method that is not an
// HTTP token, or a header text with a bare CR or LF, fails before anything
// is sent.
Outcome Perform(const Request& request, Receiver& receiver);

// Whether text is an HTTP method token (one or more token characters).
bool IsToken(const char* text);
// Whether a header text is lines of "Name: value" each ended by CR LF, with
// no other CR or LF.
bool HeaderTextIsClean(const char* text);

}  // namespace http
