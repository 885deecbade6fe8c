#pragma once
// The system's SSH server (sshd) started by a test on 127.0.0.1 with a
// configuration of its own and one host key of the given type ("ed25519",
// "ecdsa" or "rsa"), made with ssh-keygen in the work folder at the start.
// It offers only host-key algorithms that current servers accept (for RSA
// keys the SHA-2 signatures). It knows no account of the tests, so a login
// goes as far as the password, which fails: it shows the key exchange and
// the host-key check. Start says why it cannot run.
//
// StartWithAccount starts it with an account for password logins instead
// (for the download benchmark): run as root, the server runs in a mount
// namespace of its own, where copies of the system's account files with
// the account added stand over the originals; the account has root's
// rights, its home is the work folder, and it is gone with the server.
// Nothing outside the work folder changes.

#include <string>

#include "testing/Online/LoopbackDaemon.h"

namespace sendrixtest {

class COpenSshServer {
public:
    COpenSshServer() = default;
    ~COpenSshServer();
    COpenSshServer(const COpenSshServer&) = delete;
    COpenSshServer& operator=(const COpenSshServer&) = delete;

    // "" when the server runs, else the reason it does not.
    std::string Start(const std::string& workFolder, const std::string& keyType);
    // "" when the server runs with the account, else the reason it does not.
    std::string StartWithAccount(const std::string& workFolder, const std::string& user, const std::string& password);
    // Whether Start's text means the server cannot run here.
    bool Unavailable() const { return m_unavailable; }
    int Port() const { return m_port; }

private:
    // Makes the folder, the host key and the configuration (with the extra
    // lines); "" or why it could not.
    std::string Prepare(const std::string& workFolder, const std::string& keyType, const std::string& extra,
                        std::string& config);

    CLoopbackDaemon m_daemon;
    int m_port = 0;
    bool m_unavailable = false;
};

} // namespace sendrixtest
