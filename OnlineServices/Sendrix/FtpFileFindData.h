#pragma once
// CFtpFileFindData: the state of one remote search: besides the listing
// (compact, bounded, ordered once the answer is in), the data connection
// of the running listing and the connection it belongs to. The records of
// the base class stay empty: the current record is made from the listing.

#include "OnlineServices/Sendrix/FtpListing.h"
#include "utility/Posix/BasicFileFindData.h"

class CAbstractFtpConnection;
class CSSLSocket;
class CArchive;
class CSocketFile;

class CFtpFileFindData : public CBasicFileFindData {
public:
    CFtpFileFindData() = default;
    ~CFtpFileFindData() override;

    // Closes and deletes the listing's reader, socket file and data socket.
    void CloseListing();

    CArchive* archive = nullptr;
    CSocketFile* socketFile = nullptr;
    CSSLSocket* dataSocket = nullptr;
    CAbstractFtpConnection* connection = nullptr;
    // The entries of the last listing, in entry order once it is read.
    CFtpListing listing;
    // Whether the last listing passed its bounds (and was refused).
    bool tooLong = false;
    // Whether the last listing was read whole (a folder known empty, too,
    // when it gave no entry).
    bool listed = false;
    // The final reply of an FTP listing when it came while its data was
    // awaited: 1 a good one, -1 a refusal; 0 not yet read.
    int finalReply = 0;
};
