#pragma once
// CFtpListing: the entries of one remote listing (FTP or SFTP), held as
// compactly as their names allow: every name in one buffer of characters,
// and for each entry only its place there and what the listing parsers
// fill in (attributes, size, change time). A name costs its characters and
// some 24 bytes; a listing of 100,000 names of 20 characters some 11 MB.
//
// A listing is bounded: at most kMaxListingEntries entries and
// kMaxListingNameCharacters characters of names. An entry past either is
// refused, and the listing says so (Full); the finders then fail the
// listing with an error instead of holding whatever a server sends. The
// FTP finder also bounds the lines and bytes it reads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utility/BasicDateTime.h"
#include "utility/BasicFileFindInfo.h"
#include "utility/BasicString.h"

constexpr size_t kMaxListingEntries = 100000;
constexpr size_t kMaxListingNameCharacters = 4u << 20;
// The most lines, and bytes, of an FTP listing that are read, whether they
// give entries or not: past either the listing is refused as too long, so
// that a server sending lines that give no entry, or a line without end,
// is not read for as long as it sends.
constexpr size_t kFtpListingMaxLines = 2 * kMaxListingEntries;
constexpr size_t kFtpListingMaxBytes = 64u << 20;

// How the listing of a folder ended: read whole, failed (refused, broken
// off, or out of step with the server: no folder known empty), or refused
// as past its bounds.
enum class ListingOutcome { kListed, kFailed, kTooLong };

// The text the finders log when a listing of folder passed its bounds.
CBasicString ListingTooLongText(const CBasicString& folder);

class CFtpListing {
public:
    // Adds the record's name, attributes, size and change time: false, with
    // nothing added, when a bound would be passed (the listing is full).
    bool Add(const CBasicFileFindInfo& record);
    // Orders the entries as the finders serve them (FtpEntryOrder: folders
    // first, then names in natural order) and drops every entry equal to an
    // earlier one, the first staying.
    void Order();
    // Keeps only the entries whose names begin with prefix, compared
    // without regard to case (an empty prefix keeps all).
    void KeepPrefix(const CBasicString& prefix);
    // Drops the entries "." and "..".
    void DropDots();
    // Forgets every entry and gives the memory back.
    void Clear();

    // Refuses the listing as past its bounds: what the server sent passed
    // the finder's own bounds before the entries passed the listing's.
    void Refuse() { m_full = true; }
    bool Full() const { return m_full; }
    size_t Size() const { return m_entries.size(); }
    const wchar_t* Name(size_t index) const { return m_names.data() + m_entries[index].name; }
    bool IsFolder(size_t index) const;
    // The entry as a valid record.
    void Get(size_t index, CBasicFileFindInfo& record) const;

private:
    struct Entry {
        uint32_t name; // where the name starts in m_names (zero-terminated)
        DWORD attributes;
        ULONGLONG size;
        CBasicDateTime written;
    };

    std::vector<wchar_t> m_names;
    std::vector<Entry> m_entries;
    bool m_full = false;
};
