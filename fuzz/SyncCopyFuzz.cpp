// The synchronisation service's reply and the account's copy it carries:
// the input is read as a raw reply, and as the JSON text of a copy
// (deflated first). A copy that is accepted must survive its own encoding.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SyncCopy.h"
#include "SyncExchange.h"

namespace {

// The input as a zlib stream of stored blocks, written here: what a copy's
// reader must take, without the compressor's set-up for every input.
std::string Deflate(const uint8_t* data, size_t size)
{
    std::string deflated = {'\x78', '\x01'};
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(size - at, 0xFFFF);
        const bool last = at + length == size;
        deflated += static_cast<char>(last ? 1 : 0);
        for (const size_t field : {length, ~length & 0xFFFF}) {
            deflated += static_cast<char>(field & 0xFF);
            deflated += static_cast<char>(field >> 8);
        }
        deflated.append(reinterpret_cast<const char*>(data) + at, length);
        at += length;
    } while (at < size);
    const uLong check = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(size));
    for (int shift = 24; shift >= 0; shift -= 8)
        deflated += static_cast<char>((check >> shift) & 0xFF);
    return deflated;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    int status = 0;
    std::string body;
    if (ParseServiceReply(input, status, body) && (status < 100 || status > 599))
        std::abort();

    SyncCopy copy;
    if (!DecodeSyncCopy(Deflate(data, size), copy))
        return 0;
    SyncCopy again;
    if (!DecodeSyncCopy(EncodeSyncCopy(copy), again) || again.lists.size() != copy.lists.size())
        std::abort();
    return 0;
}
