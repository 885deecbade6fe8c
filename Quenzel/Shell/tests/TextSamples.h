#pragma once
// Texts for the tests of the text types and the list file import: lines of
// words in UTF-8 or the ANSI code page, and bytes that are no text.

#include <cstddef>
#include <string>

#include "utility/AnsiCodePage.h"
#include "utility/TextCodec.h"

namespace textsamples {

// count lines of German words and their meanings, "Stra\u00DFe<TAB>street"
// and "T\u00FCr<TAB>door" by turns, in UTF-8 or (latin1) in the ANSI code
// page, each ended by end.
inline std::string WordLines(int count, bool latin1 = false, const char* end = "\r\n") {
    static const std::wstring kLines[2] = {L"Stra\u00DFe\tstreet", L"T\u00FCr\tdoor"};
    std::string lines[2];
    for (int i = 0; i < 2; ++i)
        lines[i] = latin1 ? WideToAnsi(kLines[i].data(), kLines[i].size()) : WideToUtf8(kLines[i]);
    std::string text;
    for (int i = 0; i < count; ++i) text.append(lines[i % 2]).append(end);
    return text;
}

// Bytes that look like no text: a fixed pseudo-random sequence.
inline std::string Noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

} // namespace textsamples
