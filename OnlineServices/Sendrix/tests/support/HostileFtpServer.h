#pragma once
// A hostile FTP server for the tests: a thread on 127.0.0.1 that logs the
// client in (anna / secret), answers every "LIST" with lines that a
// function of the test makes one at a time (so a listing may be as long as
// the test likes without the server holding it), and accepts or refuses
// removals. Passive data connections only. It counts what it was asked.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace sendrixtest {

class CHostileFtpServer {
public:
    // Makes the lines of the listing of a folder (the path the client
    // listed, without a trailing '/'): it calls send for each line (its
    // line end is added) and stops when send gives false (the client
    // stopped reading).
    using Lister = std::function<void(const std::string& folder, const std::function<bool(const std::string&)>& send)>;

    explicit CHostileFtpServer(Lister lister, bool acceptRemovals = true);
    ~CHostileFtpServer();
    CHostileFtpServer(const CHostileFtpServer&) = delete;
    CHostileFtpServer& operator=(const CHostileFtpServer&) = delete;

    // Starts the server's thread: false when its sockets could not be made.
    bool Start();
    int Port() const { return m_port; }

    long long Listings() const { return m_listings; }
    long long Removals() const { return m_removals; }

private:
    void Run();
    void Serve(int control);
    void List(int control, const std::string& folder);

    Lister m_lister;
    bool m_acceptRemovals;
    int m_listen = -1;
    int m_dataListen = -1;
    int m_port = 0;
    int m_dataPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_listings{0};
    std::atomic<long long> m_removals{0};
    std::thread m_thread;
};

} // namespace sendrixtest
