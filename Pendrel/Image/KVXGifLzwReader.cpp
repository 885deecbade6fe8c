/*
 * Decodes one GIF frame's LZW image data into pixel lines. decoder reads the minimum code size and
 * sets up the tables with init_exp, then pulls codes through get_next_code, which takes bytes from
 * the sub-blocks that ReadSubBlock reads through the buffered get_byte. Each code's string is
 * built last byte first on the stack and copied into a line buffer, which goes to the line writer
 * whenever it is full. decoder resets the stream, the buffer and the terminator flag on each call,
 * so one reader can decode several frames in turn.
 */
#include "Pendrel/Image/KVXGifLzwReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Pendrel/Image/KVXGifLineWriter.h"
#include "Pendrel/Image/KVXImageFile.h"

// inputPosition starts at kInputSize so that the first get_byte fills the buffer.
CKVXGifLzwReader::CKVXGifLzwReader()
    : stream(nullptr),
      inputPosition(kInputSize),
      inputFill(0),
      codeSize(0),
      clearCode(0),
      endCode(0),
      firstFreeCode(0),
      tableLimit(0),
      nextSlot(0),
      subBlockLeft(0),
      subBlockPosition(0),
      bitBuffer(0),
      bitCount(0),
      subBlock{},
      badCodeCount(0),
      terminatorRead(false) {}

long CKVXGifLzwReader::UnreadBytes() const {
    return inputPosition < inputFill ? inputFill - inputPosition : 0;
}

int CKVXGifLzwReader::get_byte() {
    // The buffer is refilled only at kInputSize. After a short read the position stops at
    // inputFill, below kInputSize, so no further read is tried and every later call returns -1.
    if (inputPosition >= kInputSize) {
        inputFill = static_cast<int>(stream->Read(input, 1, kInputSize));
        inputPosition = 0;
    }
    if (inputPosition >= inputFill) return -1;
    return input[inputPosition++];
}

int CKVXGifLzwReader::ReadSubBlock() {
    const int size = get_byte();
    if (size <= 0) {
        // Recorded so that get_next_code reads no sub-block past the terminator and returns the
        // end code instead.
        if (size == 0) terminatorRead = true;
        return size;
    }
    for (int i = 0; i < size; ++i) {
        const int value = get_byte();
        if (value < 0) return value;
        subBlock[i] = static_cast<BYTE>(value);
    }
    subBlockLeft = size;
    subBlockPosition = 0;
    return size;
}

void CKVXGifLzwReader::init_exp(int size) {
    codeSize = size + 1;
    clearCode = 1 << size;
    endCode = clearCode + 1;
    firstFreeCode = clearCode + 2;
    nextSlot = firstFreeCode;
    // For example, size 8 gives clear code 256, end code 257, first free slot 258, and 9-bit codes
    // until nextSlot reaches 512.
    tableLimit = 1 << codeSize;
    bitBuffer = 0;
    bitCount = 0;
    subBlockLeft = 0;
    subBlockPosition = 0;
    std::memset(stack, 0, sizeof(stack));
    std::memset(suffix, 0, sizeof(suffix));
    std::memset(prefix, 0, sizeof(prefix));
}

int CKVXGifLzwReader::decoder(CKVXImageFile* file, long lineWidth, CKVXGifLineWriter& output) {
    stream = file;
    inputPosition = kInputSize;
    inputFill = 0;
    badCodeCount = 0;
    terminatorRead = false;

    const int size = get_byte();
    if (size < 0) return size;
    if (size < 2 || size > kMaxCodeSize) return kBadCodeSize;
    init_exp(size);

    std::unique_ptr<BYTE[]> line(new (std::nothrow) BYTE[static_cast<size_t>(lineWidth) + 1]);
    if (!line) return kNoMemory;
    BYTE* out = line.get();
    long lineLeft = lineWidth;
    // Moves the string on the stack into the line, first byte first; full
    // lines go to the image.
    auto emit = [&](int depth) -> int {
        while (depth > 0) {
            const long count = std::min<long>(depth, lineLeft);
            for (long i = 0; i < count; ++i) *out++ = stack[--depth];
            lineLeft -= count;
            // A partial line stays in the buffer and keeps filling on the next call.
            if (lineLeft > 0) continue;
            out = line.get();
            lineLeft = lineWidth;
            const int written = output.out_line(line.get(), lineWidth);
            if (written < 0) return written;
        }
        return 0;
    };

    int result = 0;
    int oldCode = 0;
    int firstChar = 0;
    // At the start of the data, as after a clear code, the table holds only
    // the single pixels: the next code is a literal and adds no entry. Data
    // need not begin with a clear code.
    bool tableFresh = true;
    for (;;) {
        int code = get_next_code();
        if (code < 0 || code == endCode) break;
        if (code == clearCode) {
            codeSize = size + 1;
            nextSlot = firstFreeCode;
            tableLimit = 1 << codeSize;
            tableFresh = true;
            continue;
        }
        if (tableFresh) {
            // A literal beyond the fresh table is taken as pixel 0.
            if (code >= nextSlot) code = 0;
            oldCode = firstChar = code;
            stack[0] = static_cast<BYTE>(code);
            tableFresh = false;
            if ((result = emit(1)) < 0) break;
            continue;
        }

        // The string of the code, last byte first, onto the stack. A code
        // beyond the table stands for the previous string and its first byte.
        const int thisCode = code;
        int depth = 0;
        if (code >= nextSlot) {
            // A code equal to nextSlot is the string not yet entered: the previous string plus its
            // own first byte. Larger codes are decoded the same way but counted.
            if (code > nextSlot) ++badCodeCount;
            code = oldCode;
            stack[depth++] = static_cast<BYTE>(firstChar);
        }
        while (code >= firstFreeCode && depth < kTableSize) {
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        if (depth >= kTableSize) {
            result = kStringTooLong;
            break;
        }
        stack[depth++] = static_cast<BYTE>(code);

        // Once nextSlot reaches 4096 at 12-bit codes, no entry is added and the width stays 12
        // bits until a clear code.
        if (nextSlot < tableLimit) {
            // After the walk, code is the literal that starts the string, so it is both the new
            // entry's last byte and the next first byte.
            firstChar = code;
            suffix[nextSlot] = static_cast<BYTE>(code);
            prefix[nextSlot] = static_cast<WORD>(oldCode);
            ++nextSlot;
            oldCode = thisCode;
        }
        // For example, 9-bit codes with nextSlot reaching 512 double the limit to 1024 and widen
        // the codes to 10 bits.
        if (nextSlot >= tableLimit && codeSize < 12) {
            tableLimit <<= 1;
            ++codeSize;
        }
        if ((result = emit(depth)) < 0) break;
    }
    // A final partial line is written with only the pixels it holds.
    if (result >= 0 && lineLeft != lineWidth) result = output.out_line(line.get(), lineWidth - lineLeft);
    return result;
}
