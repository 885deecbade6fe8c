/*
 * Adds the bytes, and a line when a new line starts, then checks both bounds.
 */
#include "OnlineServices/Sendrix/ReplyBound.h"

bool CReplyBound::Take(size_t bytes, bool newLine) {
    if (newLine) ++m_lines;
    m_bytes += bytes;
    return m_lines <= kMaxReplyLines && m_bytes <= kMaxReplyBytes;
}
