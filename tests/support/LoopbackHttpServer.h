#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of the HTTP requests:
// it listens on a free port, serves each connection on a thread of its own
// (one request per connection, then it closes), records every request and
// answers as the test's script says: status, headers (repeats allowed), body
// with or without Content-Length (or with a false one), sent whole or in slow
// pieces, or held until the test releases it.
//
// Tests talk to this server only; nothing here reaches another address.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct LoopbackRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first value of a header (name compared without case); "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct LoopbackAnswer {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Content-Length: the body's size when true; none when false (the end of
    // the body is the end of the connection).
    bool contentLength = true;
    // When 0 or more: this Content-Length is announced whatever the body is.
    int64_t announcedLength = -1;
    // The body in pieces of this size (0: whole), each after the delay.
    size_t pieceSize = 0;
    int pieceDelayMs = 0;
    // Held: nothing is sent until the test releases held answers.
    bool hold = false;
};

class LoopbackHttpServer {
public:
    using Script = std::function<LoopbackAnswer(const LoopbackRequest&)>;

    explicit LoopbackHttpServer(Script script);
    // Releases held answers, stops listening and joins every thread.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;

    std::vector<LoopbackRequest> Requests() const;
    // Waits (at most the time given) until n requests have arrived.
    bool WaitForRequests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Answers waiting because they are held.
    size_t HeldCount() const;
    bool WaitForHeld(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Lets up to n held answers go (oldest first); with no count, every held
    // answer and every later one goes.
    void ReleaseHeld(size_t n = SIZE_MAX);

    // A loopback port where nothing listens (connections are refused).
    static uint16_t RefusingPort();

private:
    void AcceptLoop();
    void Serve(int socket);
    bool WaitUntilReleased(uint64_t ticket);

    Script m_script;
    int m_listener = -1;
    uint16_t m_port = 0;
    bool m_stopping = false;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connections;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<LoopbackRequest> m_requests;
    uint64_t m_nextTicket = 0;    // held answers in arrival order
    uint64_t m_releasedUpTo = 0;  // tickets below this may go
    size_t m_held = 0;
};
