/*
 * Keeps one remote listing in two vectors: one buffer of every name with its terminator, and a
 * record per entry holding the name's offset in that buffer plus its attributes, size and change
 * time. Add appends to both within the bounds and otherwise marks the listing full. Order,
 * KeepPrefix and DropDots only reorder or erase entry records, so the characters of dropped names
 * stay in the buffer until Clear. Get rebuilds a record from an entry, and Clear gives back both
 * vectors and lifts the full mark.
 */
#include "OnlineServices/Sendrix/FtpListing.h"

#include <algorithm>
#include <cwchar>

#include "OnlineServices/Sendrix/FtpEntryOrder.h"

bool CFtpListing::Add(const CBasicFileFindInfo& record) {
    const wchar_t* name = record.GetFileName();
    const size_t length = wcslen(name);
    // The buffer holds each name with its terminator.
    const size_t characters = m_names.size() - m_entries.size();
    // Once full, the listing stays full until Clear, so a shorter name added later is refused too.
    // Since every accepted name was checked the same way, characters never exceeds the bound, and
    // the subtraction cannot wrap; for example, "ab" and "c" leave 5 characters in the buffer and
    // 2 entries, so 3 characters are used.
    if (m_full || m_entries.size() >= kMaxListingEntries || length > kMaxListingNameCharacters - characters) {
        m_full = true;
        return false;
    }
    Entry entry;
    // The offset is taken before the insert, so it points at the first character of the new name;
    // the buffer's bounds keep it well inside uint32_t.
    entry.name = (uint32_t)m_names.size();
    entry.attributes = record.GetAttributes();
    entry.size = record.GetFileSize();
    entry.written = record.GetLastWriteTime();
    // The length + 1 characters copied include the terminator, which Name, Get and the comparators
    // rely on to find where a name ends.
    m_names.insert(m_names.end(), name, name + length + 1);
    m_entries.push_back(entry);
    return true;
}

bool CFtpListing::IsFolder(size_t index) const { return (m_entries[index].attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

void CFtpListing::Order() {
    const wchar_t* names = m_names.data();
    auto folder = [](const Entry& entry) { return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; };
    // A stable sort keeps the order of adding among entries the comparator ranks equal, so the
    // entry added first is the one std::unique keeps.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const Entry& a, const Entry& b) {
        // Folders come before files; within each kind, names are compared in natural order.
        if (folder(a) != folder(b)) return folder(a);
        return CompareNaturalNames(names + a.name, names + b.name) < 0;
    });
    // std::unique drops an entry only when the entry just before it is of the same kind and has
    // exactly the same name.
    auto end = std::unique(m_entries.begin(), m_entries.end(), [&](const Entry& a, const Entry& b) {
        return folder(a) == folder(b) && wcscmp(names + a.name, names + b.name) == 0;
    });
    m_entries.erase(end, m_entries.end());
}

void CFtpListing::KeepPrefix(const CBasicString& prefix) {
    // An empty prefix keeps every entry.
    if (prefix.IsEmpty()) return;
    const int length = prefix.GetLength();
    auto end = std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        // Each name is copied, cut to the prefix's length, and compared with the prefix without
        // regard to case.
        return CBasicString(m_names.data() + entry.name).Left(length).CompareNoCase(prefix.GetString()) != 0;
    });
    m_entries.erase(end, m_entries.end());
}

void CFtpListing::DropDots() {
    auto end = std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        const wchar_t* name = m_names.data() + entry.name;
        return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
    });
    m_entries.erase(end, m_entries.end());
}

void CFtpListing::Clear() {
    // Swapping with empty vectors releases their capacity, which clear() alone would keep.
    std::vector<wchar_t>().swap(m_names);
    std::vector<Entry>().swap(m_entries);
    m_full = false;
}

void CFtpListing::Get(size_t index, CBasicFileFindInfo& record) const {
    const Entry& entry = m_entries[index];
    // The record is reset first, so every field not set here takes its default value.
    record = CBasicFileFindInfo();
    record.SetFileName(m_names.data() + entry.name);
    record.SetAttributes(entry.attributes);
    record.SetFileSize(entry.size);
    record.SetLastWriteTime(entry.written);
    // Each record built here is marked valid.
    record.SetValid(1);
}

CBasicString ListingTooLongText(const CBasicString& folder) {
    CBasicString text;
    text.Format(L"The listing of %s holds more than %d entries or %d characters of names (over FTP also: more "
                L"than %d lines or %d bytes); it is refused.",
                folder.GetString(), (int)kMaxListingEntries, (int)kMaxListingNameCharacters, (int)kFtpListingMaxLines,
                (int)kFtpListingMaxBytes);
    return text;
}
