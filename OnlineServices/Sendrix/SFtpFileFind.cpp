#include "OnlineServices/Sendrix/SFtpFileFind.h"

#include <ctime>

#include "OnlineServices/SFtpProtocol/SFtpMessages.h"
#include "OnlineServices/Sendrix/AbstractFtpConnection.h"
#include "OnlineServices/Sendrix/FtpFileFindData.h"
#include "OnlineServices/Sendrix/FtpListParser.h"
#include "OnlineServices/Sendrix/FtpListing.h"
#include "OnlineServices/Sendrix/SFtpConnection.h"
#include "OnlineServices/Sendrix/TextConversion.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = ".\\SFtpFileFind";

// The agent sends one line more than a listing holds, so that a listing
// too long is seen as one.
static_assert(kSFtpMaxListLines == kMaxListingEntries + 1, "the agent's bound passes the listing's by one");

CSFtpConnection* SFtpOf(CAbstractConnection* connection) {
    CAbstractFtpConnection* ftp = dynamic_cast<CAbstractFtpConnection*>(connection);
    return ftp ? ftp->AsSFtpConnection() : nullptr;
}

} // namespace

CSFtpFileFind::CSFtpFileFind(CAbstractConnection* connection) : CFtpFileFind(connection), m_sftp(SFtpOf(connection)) {}

int CSFtpFileFind::OpenListing(const wchar_t* command) {
    bool usable = m_sftp != nullptr && m_sftp->IsConnected();
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return -3;
    m_sftp->SetLastResult(0);
    std::string folder = ToNarrowText(Data()->root.GetString());
    return m_sftp->SendString(kSFtpListFolder, folder.c_str()) ? 0 : -3;
}

int CSFtpFileFind::ReadListing() {
    bool usable = m_sftp != nullptr && m_sftp->IsConnected();
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return 0;
    const int64_t now = (int64_t)time(nullptr);
    char line[kSFtpMaxListLine + 1];
    uint32_t lines = 0;
    while (m_sftp->IsRunning()) {
        DWORD length = kSFtpMaxListLine;
        if (!m_sftp->Receive(kSFtpListFolder, &length, line)) {
            // A folder that cannot be listed, or a listing that broke off,
            // is no (partly) empty folder.
            m_sftp->SetLastResult(-2);
            return 0;
        }
        if (length == 0) break;
        // An agent that sends more lines than it may is out of step with
        // the channel: the connection ends rather than reading on.
        if (++lines > kSFtpMaxListLines) {
            m_sftp->Close();
            m_sftp->SetLastResult(-2);
            return 0;
        }
        // Past the listing's bounds the lines are read (the agent stops
        // soon after) but no longer kept.
        if (ListingFull()) continue;
        line[length] = 0;
        CBasicFileFindInfo record;
        if (ParseFtpListLine(line, length, record, now)) {
            record.SetValid(1);
            AddEntry(record);
        }
    }
    return 1;
}
