/*
 * Implements the zip format's traditional stream cipher on three 32-bit keys kept in the object.
 * InitKeys resets the keys and mixes in the password. Each byte is then XORed with a key-stream
 * byte taken from the third key, and the plaintext byte advances all three keys. Encryption and
 * decryption therefore stay in step only when the same bytes pass in the same order. BeginEncrypt
 * or BeginDecrypt first handles the 12-byte header, and Encrypt or Decrypt then continues from the
 * key state the header left behind.
 */
#include "utility/BasicZipCrypt.h"

#include <algorithm>
#include <cerrno>
#include <sys/random.h>
#include <zlib.h>

#include "utility/AbstractCryptInfo.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"

namespace {

const char kSourceFile[] = ".\\BasicZipCrypt";
const wchar_t kLogSourceFile[] = L".\\BasicZipCrypt";
constexpr int kRandomBytes = 10;

// Fills the buffer from the system's random source; false when it fails.
bool FillRandom(BYTE* buffer, size_t length) {
    // getrandom may return fewer bytes than asked, or fail with EINTR when a signal interrupts it.
    // An interrupted call is retried and a partial read is advanced past; any other error or a
    // zero return ends with false.
    while (length > 0) {
        ssize_t n = getrandom(buffer, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        length -= (size_t)n;
    }
    return true;
}

// One step of CRC-32 with zlib's table: the low byte of crc XOR b picks the entry, which is XORed
// with crc shifted right by 8.
DWORD CrcStep(DWORD crc, BYTE b) { return (DWORD)get_crc_table()[(crc ^ b) & 0xFF] ^ (crc >> 8); }

} // namespace

CBasicZipCrypt::CBasicZipCrypt(CAbstractLog* log) : m_log(log) {}

bool CBasicZipCrypt::CheckPassword(CAbstractCryptInfo* info, int line) {
    unsigned short length = 0;
    // A null password and a zero length both count as unusable. The line is the caller's, so the
    // report points at the public entry point.
    bool usable = info && info->GetPassword(length) && length > 0;
    ReportAssertion(usable, kSourceFile, line);
    return usable;
}

void CBasicZipCrypt::InitKeys(CAbstractCryptInfo* info) {
    // These are fixed starting values, and every password byte then passes through UpdateKeys, so
    // one password always yields one starting state.
    m_keys[0] = 0x12345678;
    m_keys[1] = 0x23456789;
    m_keys[2] = 0x34567890;
    unsigned short length = 0;
    const BYTE* password = info->GetPassword(length);
    for (unsigned short i = 0; i < length; ++i) UpdateKeys(password[i]);
}

void CBasicZipCrypt::UpdateKeys(BYTE plain) {
    m_keys[0] = CrcStep(m_keys[0], plain);
    // The arithmetic is 32-bit and wraps modulo 2^32.
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = CrcStep(m_keys[2], (BYTE)(m_keys[1] >> 24));
}

BYTE CBasicZipCrypt::KeyStreamByte() const {
    // With keys[2] = 0: temp = 2, temp ^ 1 = 3, and the product is 6, so the byte is 6 >> 8 = 0.
    DWORD temp = (m_keys[2] & 0xFFFF) | 2;
    return (BYTE)((temp * (temp ^ 1)) >> 8);
}

BYTE CBasicZipCrypt::EncryptByte(BYTE plain) {
    BYTE cipher = plain ^ KeyStreamByte();
    // The keys always advance on the plaintext, which is why DecryptByte updates with its result
    // and not with its input.
    UpdateKeys(plain);
    return cipher;
}

BYTE CBasicZipCrypt::DecryptByte(BYTE cipher) {
    BYTE plain = cipher ^ KeyStreamByte();
    UpdateKeys(plain);
    return plain;
}

int CBasicZipCrypt::BeginEncrypt(CAbstractCryptInfo* info) {
    if (!CheckPassword(info, __LINE__)) return -4;
    BYTE random[kRandomBytes];
    if (!FillRandom(random, sizeof(random))) {
        if (m_log) m_log->LogEvent(-1, L"ENCRYPTION", kLogSourceFile, __LINE__);
        return -1;
    }
    // The random bytes are first whitened with the keys, then encrypted
    // again from fresh keys into the header.
    InitKeys(info);
    for (BYTE& b : random) b = EncryptByte(b);
    // The keys are reset so that the header is encrypted from the password-only state, the same
    // state BeginDecrypt starts from.
    InitKeys(info);
    BYTE header[kHeaderLength];
    for (int i = 0; i < kRandomBytes; ++i) header[i] = EncryptByte(random[i]);
    DWORD seed = info->GetSeed();
    // Bytes 10 and 11 carry seed bits 16 to 23 and 24 to 31. The keys are left after byte 11, so
    // the next Encrypt continues the stream.
    header[10] = EncryptByte((BYTE)(seed >> 16));
    header[11] = EncryptByte((BYTE)(seed >> 24));
    info->SetHeader(header, kHeaderLength);
    return 0;
}

int CBasicZipCrypt::Encrypt(BYTE* buffer, DWORD length, CAbstractCryptInfo* info) {
    return Transform(buffer, length, info, true, __LINE__);
}

int CBasicZipCrypt::BeginDecrypt(CAbstractCryptInfo* info) {
    if (!CheckPassword(info, __LINE__)) return -4;
    unsigned short length = 0;
    BYTE* stored = info->GetHeader(length);
    bool hasHeader = stored && length > 0;
    ReportAssertion(hasHeader, kSourceFile, __LINE__);
    if (!hasHeader) return -4;
    // A header shorter than 12 bytes reads as if padded with zeros.
    BYTE header[kHeaderLength] = {};
    // At most 12 bytes are copied, so bytes past the twelfth are ignored.
    std::copy(stored, stored + std::min<int>(length, kHeaderLength), header);
    InitKeys(info);
    BYTE last = 0;
    // Decrypting all 12 bytes brings the keys to the state the encoder had after its header, ready
    // for Decrypt.
    for (BYTE b : header) last = DecryptByte(b);
    // Only a check byte of 0 is refused: the seed is not compared, so a
    // reader without the seed still decrypts.
    if (last == 0) {
        if (m_log) m_log->LogEvent(-1, L"DECRYPTION", kLogSourceFile, __LINE__);
        return -1;
    }
    return 0;
}

int CBasicZipCrypt::Decrypt(BYTE* buffer, DWORD length, CAbstractCryptInfo* info) {
    return Transform(buffer, length, info, false, __LINE__);
}

// The password is checked before the buffer. A non-null buffer with length 0 returns 0 unchanged.
int CBasicZipCrypt::Transform(BYTE* buffer, DWORD length, CAbstractCryptInfo* info, bool encrypt, int line) {
    if (!CheckPassword(info, line)) return -4;
    if (!buffer) {
        if (m_log) m_log->LogEvent(-2, encrypt ? L"ENCRYPTION" : L"DECRYPTION", kLogSourceFile, line);
        return -1;
    }
    for (DWORD i = 0; i < length; ++i) buffer[i] = encrypt ? EncryptByte(buffer[i]) : DecryptByte(buffer[i]);
    return 0;
}
