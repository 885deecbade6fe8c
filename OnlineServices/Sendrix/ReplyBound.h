#pragma once
// CReplyBound: how much of one reply of many lines a client reads from a
// server (the FTP control connection, SMTP). A reply ends only with its
// last line, so a server sending continuation lines ("220-", "250-")
// without end, or a line without end, would be read for as long as it
// sends: past kMaxReplyLines lines or kMaxReplyBytes bytes (line ends
// counted) the reply is given up on at once. Long welcomes and feature
// lists fit many times over.

#include <cstddef>

constexpr int kMaxReplyLines = 1000;
constexpr size_t kMaxReplyBytes = 64 * 1024;

class CReplyBound {
public:
    // Counts bytes read of the reply, a line more when they begin one:
    // false once the reply passed either bound.
    bool Take(size_t bytes, bool newLine = true);

private:
    size_t m_bytes = 0;
    int m_lines = 0;
};
