// The synchronisation service's reply and the account's copy it carries:
// the input is read as a raw reply, and as the JSON text of a copy
// (deflated first). A copy that is accepted must survive its own encoding.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "SyncCopy.h"
#include "SyncExchange.h"

namespace {

// The input as a zlib stream of stored blocks: what a copy's reader must
// take, made without the quarter megabyte of tables that compressing sets
// up (and clears) for every input.
bool Deflate(const uint8_t* data, size_t size, std::string& deflated)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_NO_COMPRESSION, Z_DEFLATED, 9, 1, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    deflated.resize(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    return done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    int status = 0;
    std::string body;
    if (ParseServiceReply(input, status, body) && (status < 100 || status > 599))
        std::abort();

    std::string deflated;
    if (!Deflate(data, size, deflated))
        return 0;
    SyncCopy copy;
    if (!DecodeSyncCopy(deflated, copy))
        return 0;
    SyncCopy again;
    if (!DecodeSyncCopy(EncodeSyncCopy(copy), again) || again.lists.size() != copy.lists.size())
        std::abort();
    return 0;
}
