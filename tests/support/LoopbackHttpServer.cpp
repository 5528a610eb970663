#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

constexpr size_t kMaxConnections = 64;

int LoopbackSocket(uint16_t port, bool listen)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (listen && ::listen(s, 32) != 0)) {
        ::close(s);
        throw std::runtime_error("bind");
    }
    return s;
}

uint16_t PortOf(int s)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool SendAll(int s, const char* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t sent = ::send(s, bytes, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        n -= size_t(sent);
    }
    return true;
}

// Reads one request (head and a Content-Length body); false on a broken one.
bool ReadRequest(int s, LoopbackRequest* out)
{
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
        if (got <= 0 || data.size() > (1u << 20)) return false;
        data.append(buffer, size_t(got));
    }
    const std::string head = data.substr(0, headEnd);
    std::string body = data.substr(headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos) return false;
    out->method = requestLine.substr(0, space1);
    out->target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        out->headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
    }
    const std::string length = out->Header("Content-Length");
    const size_t wanted = length.empty() ? 0 : size_t(std::stoull(length));
    while (body.size() < wanted) {
        const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        body.append(buffer, size_t(got));
    }
    out->body = body.substr(0, wanted);
    return true;
}

}  // namespace

std::string LoopbackRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return "";
}

bool LoopbackRequest::HasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return true;
    return false;
}

LoopbackHttpServer::LoopbackHttpServer(Script script) : m_script(std::move(script))
{
    m_listener = LoopbackSocket(0, true);
    m_port = PortOf(m_listener);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_releasedUpTo = UINT64_MAX;
    }
    m_changed.notify_all();
    m_acceptThread.join();
    for (std::thread& t : m_connections) t.join();
    ::close(m_listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool LoopbackHttpServer::WaitForRequests(size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= n; });
}

size_t LoopbackHttpServer::HeldCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

bool LoopbackHttpServer::WaitForHeld(size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_held >= n; });
}

void LoopbackHttpServer::ReleaseHeld(size_t n)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n == SIZE_MAX) {
            m_releasedUpTo = UINT64_MAX;
        } else {
            const uint64_t room = m_nextTicket - m_releasedUpTo;
            m_releasedUpTo += n < room ? n : room;
        }
    }
    m_changed.notify_all();
}

uint16_t LoopbackHttpServer::RefusingPort()
{
    // A port that was just free and is bound by nobody now.
    const int s = LoopbackSocket(0, false);
    const uint16_t port = PortOf(s);
    ::close(s);
    return port;
}

void LoopbackHttpServer::AcceptLoop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) return;
        }
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int s = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_connections.size() >= kMaxConnections) {
            ::close(s);
            continue;
        }
        m_connections.emplace_back([this, s] {
            Serve(s);
            ::close(s);
        });
    }
}

bool LoopbackHttpServer::WaitUntilReleased(uint64_t ticket)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_held;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return ticket < m_releasedUpTo; });
    --m_held;
    return !m_stopping;
}

void LoopbackHttpServer::Serve(int s)
{
    timeval timeout{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    LoopbackRequest request;
    if (!ReadRequest(s, &request)) return;
    const LoopbackAnswer answer = m_script(request);
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        if (answer.hold) ticket = m_nextTicket++;
    }
    m_changed.notify_all();
    if (answer.hold && !WaitUntilReleased(ticket)) return;

    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    if (answer.announcedLength >= 0)
        head += "Content-Length: " + std::to_string(answer.announcedLength) + "\r\n";
    else if (answer.contentLength)
        head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!SendAll(s, head.data(), head.size())) return;
    const size_t piece = answer.pieceSize > 0 ? answer.pieceSize : answer.body.size();
    for (size_t at = 0; at < answer.body.size(); at += piece) {
        if (answer.pieceDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.pieceDelayMs));
        const size_t n = answer.body.size() - at < piece ? answer.body.size() - at : piece;
        if (!SendAll(s, answer.body.data() + at, n)) return;
    }
    ::shutdown(s, SHUT_WR);
    // Wait for the client to close, so the answer is not cut short by a reset.
    char sink[256];
    while (::recv(s, sink, sizeof sink, 0) > 0) {
    }
}
