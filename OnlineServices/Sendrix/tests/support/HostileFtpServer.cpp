/*
 * Runs a one-client FTP server on a thread. Start opens control and data listening sockets on
 * loopback ports; Run accepts one control connection, and Serve answers its commands until the
 * client quits or closes. LIST goes to List, which accepts the passive data connection and sends
 * the lines of the test's lister through it. The destructor sets m_stop, which both waiting loops
 * check every 100 ms, and joins the thread before closing the sockets that the thread polls.
 */
#include "OnlineServices/Sendrix/tests/support/HostileFtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendrixtest {

namespace {

// A listening socket on an ephemeral port of 127.0.0.1: its descriptor,
// or -1.
int Listen(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The zeroed address leaves port 0, so the kernel picks a free port and getsockname reads it
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Accepts one connection within a few seconds, while stop stays clear.
int AcceptWithin(int fd, const std::atomic<bool>& stop) {
    // Up to 100 waits of 100 ms each, about ten seconds. The first accept after the socket turns
    // readable is returned, even if it gave -1.
    for (int tries = 0; tries < 100 && !stop; ++tries) {
        pollfd one{fd, POLLIN, 0};
        if (poll(&one, 1, 100) != 1) continue;
        int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        // Replies go out at once, not held back for the client's
        // acknowledgement of the last one.
        int on = 1;
        if (connection >= 0) setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return connection;
    }
    return -1;
}

bool SendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL makes a send to a closed client fail with an error instead of raising
        // SIGPIPE and ending the test process.
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

// One command line (without CR LF); false when the client closed.
bool ReadLine(int fd, std::string& line, const std::atomic<bool>& stop) {
    line.clear();
    char ch;
    while (!stop) {
        pollfd one{fd, POLLIN, 0};
        if (poll(&one, 1, 100) != 1) continue;
        // Reads one byte at a time, so nothing past the line end is taken from the socket.
        if (recv(fd, &ch, 1, 0) != 1) return false;
        if (ch == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line += ch;
    }
    return false;
}

} // namespace

CHostileFtpServer::CHostileFtpServer(Lister lister, bool acceptRemovals)
    : m_lister(std::move(lister)), m_acceptRemovals(acceptRemovals) {}

CHostileFtpServer::~CHostileFtpServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) close(m_listen);
    if (m_dataListen >= 0) close(m_dataListen);
}

bool CHostileFtpServer::Start() {
    m_listen = Listen(m_port);
    m_dataListen = Listen(m_dataPort);
    if (m_listen < 0 || m_dataListen < 0) return false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CHostileFtpServer::Run() {
    int control = AcceptWithin(m_listen, m_stop);
    if (control < 0) return;
    Serve(control);
    close(control);
}

void CHostileFtpServer::Serve(int control) {
    // The data port is sent as its high and low byte: port 50000 becomes "195,80", since 195 * 256
    // + 80 = 50000.
    const std::string passive = "227 Entering Passive Mode (127,0,0,1," + std::to_string(m_dataPort >> 8) + "," +
                                std::to_string(m_dataPort & 0xFF) + ")\r\n";
    if (!SendAll(control, "220 Ready\r\n")) return;
    std::string line;
    while (ReadLine(control, line, m_stop)) {
        const std::string verb = line.substr(0, line.find(' '));
        // A line without a space is all verb with an empty argument; any verb not named below gets
        // "200 OK".
        const std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : std::string();
        std::string reply;
        if (verb == "USER") reply = "331 Password please\r\n";
        else if (verb == "PASS") reply = "230 Logged in\r\n";
        else if (verb == "PWD") reply = "257 \"/\"\r\n";
        else if (verb == "PASV") reply = passive;
        else if (verb == "QUIT") reply = "221 Bye\r\n";
        else if (verb == "DELE" || verb == "RMD") {
            ++m_removals;
            reply = m_acceptRemovals ? "250 Removed\r\n" : "550 Refused\r\n";
        } else if (verb == "LIST") {
            std::string folder = argument;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            List(control, folder);
            // List sends its own replies, so the shared reply step is skipped.
            continue;
        } else reply = "200 OK\r\n";
        if (!SendAll(control, reply) || verb == "QUIT") return;
    }
}

void CHostileFtpServer::List(int control, const std::string& folder) {
    // Counted before the data connection is accepted, so a listing whose data connection never
    // arrived still counts.
    ++m_listings;
    int data = AcceptWithin(m_dataListen, m_stop);
    if (data < 0 || !SendAll(control, "150 Here it comes\r\n")) {
        if (data >= 0) close(data);
        return;
    }
    // The lister's send gives false once a send fails. The data socket closes before "226 Done"
    // goes out, whether the lister finished or stopped.
    m_lister(folder, [data](const std::string& line) { return SendAll(data, line + "\r\n"); });
    close(data);
    SendAll(control, "226 Done\r\n");
}

} // namespace sendrixtest
