/*
 * Holds a local calendar date and time packed into the bits of m_bytes[0] to m_bytes[4], and
 * converts it to and from tm, SYSTEMTIME, FILETIME, seconds since 1970, automation dates and text.
 * Setters clear the value first and store fields only when InRange accepts them, so a failed call
 * leaves a cleared, invalid value and reports through ReportAssertion with its own kLine constant.
 * Zone-dependent conversions go through mktime, localtime_r and gmtime_r. Arithmetic uses day
 * numbers counted from the first day of year 1: MovedBy shifts by seconds and rebuilds through
 * FromSerialSeconds, and Difference counts days between two dates.
 */
#include "utility/BasicDateTime.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <time.h>

#include "utility/ErrorReport.h"
#include "utility/UnicodeCase.h"

namespace {

// Every check reports its failure with this text and its own constant below, so the constants tell
// the checks apart.
const char kSourceFile[] = ".\\BasicDateTime";
constexpr int kLineFileTimeToLocal = 414;
constexpr int kLineFileTimeToSystem = 422;
constexpr int kLineConstructorRange = 455;
constexpr int kLineSetDateTimeRange = 511;
constexpr int kLineGetDateTimeNull = 605;
constexpr int kLineOutNull = 640;
constexpr int kLineParseMonthNull = 304;
constexpr int kLineParseMonthItems = 319;
constexpr int kLineUtcOffset = 785;
constexpr int kLineFormat = 891;
constexpr int kLineParseFormatSlash = 920;
constexpr int kLineParseItemsSlash = 940;
constexpr int kLineParseFormatCompact = 956;
constexpr int kLineParseItemsCompact = 977;
constexpr int kLineAddSpan = 1060;
constexpr int kLineSubtractSpan = 1140;
constexpr int kLineDifference = 1220;
constexpr int kLineWeekdayMonth = 1329;
constexpr int kLineWeekdayDay = 1330;
constexpr int kLineWeekdayLeapDay = 1332;

// ParseText accepts only these two format strings, compared character for character.
const wchar_t kSlashFormat[] = L"%Y/%m/%d %H:%M:%S";
const wchar_t kCompactFormat[] = L"%Y%m%d_%H%M%S";

// Days before each month in a common year, with entry 12 the whole year. DaysBeforeMonth adds the
// leap day after February.
const int kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int kDaysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const wchar_t* const kMonthNames[12] = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                        L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysPer400Years = 146097;
constexpr int64_t kDaysPer100Years = 36524;
constexpr int64_t kDaysPer4Years = 1461;
// Day number (days since 0001-01-01) of 1899-12-30, day 0 of automation dates.
constexpr int64_t kOleDateDayZero = 693593;
// 100-nanosecond units per second.
constexpr uint64_t kFileTimeTicksPerSecond = 10000000;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    return month == 2 && IsLeapYear(year) ? 29 : kDaysOfMonth[month - 1];
}

int DaysBeforeMonth(int year, int month) {
    return kDaysBeforeMonth[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

// Division here rounds toward negative infinity rather than zero: FloorDiv(-1, 4) is -1, not 0.
// DaysBeforeYear needs this for years before 1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// Days from 0001-01-01 to 1 January of a year of the proleptic Gregorian
// calendar (negative before it).
int64_t DaysBeforeYear(int64_t year) {
    // Counts the leap days of the years before this one. Year 5 gives 4 * 365 + 1 = 1461, and year
    // 0 gives -365 - 1 + 1 - 1 = -366, a leap year back.
    int64_t y = year - 1;
    return y * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

// Days since 0001-01-01.
int64_t DayNumber(int year, int month, int day) {
    return DaysBeforeYear(year) + DaysBeforeMonth(year, month) + day - 1;
}

// The date of a day number >= 0: whole 400-year cycles, then centuries,
// four-year groups and years (the last of each group being one day longer).
void DateOfDayNumber(int64_t dayNumber, int& year, int& month, int& day) {
    int64_t rest = dayNumber;
    int64_t cycles = rest / kDaysPer400Years;
    rest %= kDaysPer400Years;
    int64_t centuries = rest / kDaysPer100Years;
    // A cycle's last day, rest 146096, would divide into 4 centuries. Clamping keeps it as day 366
    // of the cycle's year 400.
    if (centuries > 3) centuries = 3;
    rest -= centuries * kDaysPer100Years;
    int64_t groups = rest / kDaysPer4Years;
    rest -= groups * kDaysPer4Years;
    int64_t years = rest / 365;
    // Likewise rest 1460 in a four-year group gives 4 years. Clamped to 3, rest becomes 365, the
    // last day of the group's leap year.
    if (years > 3) years = 3;
    rest -= years * 365;
    year = (int)(cycles * 400 + centuries * 100 + groups * 4 + years + 1);
    month = 1;
    while (month < 12 && rest >= DaysBeforeMonth(year, month + 1)) ++month;
    day = (int)(rest - DaysBeforeMonth(year, month)) + 1;
}

// Day is only checked against 31, so 30 February passes and is stored.
bool InRange(int year, int month, int day, int hour, int minute, int second) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// Reads text the way swscanf reads it with a format made only of "%<n>d"
// (white space skipped, an optional sign, at most n characters of number)
// and "%<n>c" (exactly n characters, white space included) items. Numbers
// go to numbers[], characters to chars[]. Returns the count of items read;
// reading stops at the first item that does not match.
int ScanItems(const wchar_t* text, const char* format, int* numbers, wchar_t* chars) {
    int items = 0;
    const wchar_t* p = text;
    // Only % items are read; the loop ends at the first format character that is not %.
    for (const char* f = format; *f == '%';) {
        int width = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f) width = width * 10 + (*f - '0');
        char kind = *f++;
        if (kind == 'c') {
            // All width characters must be present before any is copied, so a short text stops
            // here instead of reading past its terminator.
            for (int i = 0; i < width; ++i)
                if (!p[i]) return items;
            for (int i = 0; i < width; ++i) *chars++ = *p++;
        } else {
            while (*p && iswspace((wint_t)*p)) ++p;
            // The sign counts toward the width: with width 2, "-5" reads -5 but "-12" reads -1.
            int used = 0;
            bool negative = false;
            if (*p == L'+' || *p == L'-') {
                negative = *p == L'-';
                ++p;
                ++used;
            }
            int value = 0, digits = 0;
            for (; used < width && *p >= L'0' && *p <= L'9'; ++p, ++used, ++digits) value = value * 10 + (*p - L'0');
            // A sign alone, or no digit at all, fails the item.
            if (digits == 0) return items;
            *numbers++ = negative ? -value : value;
        }
        ++items;
    }
    return items;
}

// Seconds since 1970 of a local broken-down time (tm_isdst -1 lets the C
// library choose); false when the C library cannot convert it.
bool LocalTimeToSeconds(tm local, int64_t& seconds) {
    // -1 lets mktime decide on daylight saving time. asked keeps the fields because mktime
    // normalizes local in place.
    local.tm_isdst = -1;
    tm asked = local;
    time_t t = mktime(&local);
    if (t == (time_t)-1) {
        // -1 is also one second before 1970 in some zone: accept it when it
        // converts back to the time asked for.
        tm back {};
        if (!localtime_r(&t, &back) || back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon ||
            back.tm_mday != asked.tm_mday || back.tm_hour != asked.tm_hour || back.tm_min != asked.tm_min ||
            back.tm_sec != asked.tm_sec)
            return false;
    }
    seconds = (int64_t)t;
    return true;
}

} // namespace

CBasicDateTime::CBasicDateTime() { Clear(); }

CBasicDateTime::CBasicDateTime(int year, int month, int day, int hour, int minute, int second) {
    Clear();
    bool inRange = InRange(year, month, day, hour, minute, second);
    ReportAssertion(inRange, kSourceFile, kLineConstructorRange);
    if (inRange) Store(year, month, day, hour, minute, second);
}

// tm counts years from 1900 and months from 0.
CBasicDateTime::CBasicDateTime(const tm& time)
    : CBasicDateTime(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec) {}

CBasicDateTime::CBasicDateTime(const SYSTEMTIME& time)
    : CBasicDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond) {}

CBasicDateTime::CBasicDateTime(const FILETIME& time) {
    Clear();
    // A zero file time leaves the value cleared without a report.
    uint64_t ticks = ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
    if (ticks == 0) return;
    const int64_t epochSeconds = (int64_t)(KVX_FILETIME_UNIX_EPOCH / kFileTimeTicksPerSecond);
    // Ticks below a whole second are dropped, and the seconds are read as local time.
    int64_t seconds = (int64_t)(ticks / kFileTimeTicksPerSecond) - epochSeconds;
    time_t t = (time_t)seconds;
    tm local {};
    if (!localtime_r(&t, &local)) {
        ReportAssertion(0, kSourceFile, kLineFileTimeToLocal);
        return;
    }
    int year = local.tm_year + 1900;
    bool inRange = InRange(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    ReportAssertion(inRange, kSourceFile, kLineFileTimeToSystem);
    if (inRange) Store(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void CBasicDateTime::Clear() { memset(m_bytes, 0, sizeof(m_bytes)); }

void CBasicDateTime::Store(int year, int month, int day, int hour, int minute, int second) {
    // Fields are packed from most to least significant bit: 14 for the year, then 4, 5, 5, 6 and
    // 6, 40 in all. Year 2000 puts 2000 >> 6 = 31 in byte 0 and (2000 & 0x3F) << 2 = 64 at the top
    // of byte 1.
    m_bytes[0] = (BYTE)(year >> 6);
    m_bytes[1] = (BYTE)(((year & 0x3F) << 2) | (month >> 2));
    m_bytes[2] = (BYTE)(((month & 0x3) << 6) | (day << 1) | (hour >> 4));
    m_bytes[3] = (BYTE)(((hour & 0xF) << 4) | (minute >> 2));
    m_bytes[4] = (BYTE)(((minute & 0x3) << 6) | second);
}

int CBasicDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    Clear();
    bool inRange = InRange(year, month, day, hour, minute, second);
    ReportAssertion(inRange, kSourceFile, kLineSetDateTimeRange);
    if (!inRange) return 0;
    Store(year, month, day, hour, minute, second);
    return 1;
}

int CBasicDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

int CBasicDateTime::SetTime(int hour, int minute, int second) {
    // Keeps the stored date. A cleared value's year 0 makes the whole call fail.
    return SetDateTime(GetYear(), GetMonth(), GetDay(), hour, minute, second);
}

// A time localtime_r cannot convert returns 0 without a report.
int CBasicDateTime::FromTime64(int64_t seconds) {
    Clear();
    time_t t = (time_t)seconds;
    tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec);
}

int CBasicDateTime::FromOleDate(double date) {
    Clear();
    // Half a second, in days: moving the date by it away from zero rounds
    // the time of day to the nearest second.
    const double halfSecond = 5.787037037037037e-6;
    // Days of the years 100 to 9999 around day 0, with room to spare; beyond
    // them (and for NaN) the date cannot be valid.
    if (!(date > -1.0e6 && date < 1.0e7)) return SetDateTime(0, 0, 0, 0, 0, 0);
    // Example: 1.5 becomes 1.5000058, so days is 1 and the fraction gives 43200 seconds, which is
    // 12:00:00 on the day after day 0.
    date += date >= 0 ? halfSecond : -halfSecond;
    // For -1.25, truncation gives days -1 and the fraction 0.25 gives 06:00:00, counted forward
    // within that day.
    int64_t days = (int64_t)date;  // toward zero
    int64_t dayNumber = days + kOleDateDayZero;
    // The fraction is the time of day also for dates before day 0.
    int64_t secondOfDay = (int64_t)(std::fabs(date - (double)days) * (double)kSecondsPerDay);
    // The product can round up to a full day, so it is clamped to the last second.
    if (secondOfDay >= kSecondsPerDay) secondOfDay = kSecondsPerDay - 1;
    // Days before year 1 cannot be converted. SetDateTime with zeros clears the value and reports
    // the range failure.
    if (dayNumber < 0) return SetDateTime(0, 0, 0, 0, 0, 0);
    int year, month, day;
    DateOfDayNumber(dayNumber, year, month, day);
    return SetDateTime(year, month, day, (int)(secondOfDay / 3600), (int)(secondOfDay / 60 % 60),
                       (int)(secondOfDay % 60));
}

int CBasicDateTime::ParseMonthName(const wchar_t* text) {
    Clear();
    ReportAssertion(text != nullptr, kSourceFile, kLineParseMonthNull);
    if (!text) return 0;
    int numbers[2];
    wchar_t chars[5];
    // Three month letters, a separator, a day of up to two digits, a separator and a year of up to
    // four digits; the separators are not checked.
    int items = ScanItems(text, "%3c%1c%2d%1c%4d", numbers, chars);
    ReportAssertion(items == 5, kSourceFile, kLineParseMonthItems);
    if (items != 5) return 0;
    int month = 0;
    // When no month name matches the first three characters, month stays 0 and SetDateTime rejects
    // it.
    for (int i = 0; i < 12 && month == 0; ++i)
        if (CompareTextNoCaseN(chars, kMonthNames[i], 3) == 0) month = i + 1;
    return SetDateTime(numbers[1], month, numbers[0], 0, 0, 0);
}

int CBasicDateTime::ParseText(const wchar_t* text, const wchar_t* format) {
    Clear();
    // A '/' anywhere picks the slash family. A null format takes the slash format report and is
    // rejected.
    bool slashFamily = format && wcschr(format, L'/') != nullptr;
    int formatLine = slashFamily || !format ? kLineParseFormatSlash : kLineParseFormatCompact;
    int itemsLine = slashFamily ? kLineParseItemsSlash : kLineParseItemsCompact;
    const wchar_t* accepted = slashFamily ? kSlashFormat : kCompactFormat;
    bool known = format && wcscmp(format, accepted) == 0;
    ReportAssertion(known, kSourceFile, formatLine);
    if (!known) return 0;

    // Each separator is a %1c item. The slash form yields 6 numbers and 5 separators, 11 items;
    // the compact form yields 6 numbers and 1 separator, 7 items.
    const char* scan = slashFamily ? "%4d%1c%2d%1c%2d%1c%2d%1c%2d%1c%2d" : "%4d%2d%2d%1c%2d%2d%2d";
    int expected = slashFamily ? 11 : 7;
    int n[6];
    wchar_t separators[5];
    int items = text ? ScanItems(text, scan, n, separators) : 0;
    ReportAssertion(items == expected, kSourceFile, itemsLine);
    if (items != expected) return 0;
    // n holds year, month, day, hour, minute and second in order, because separators go to their
    // own array.
    return SetDateTime(n[0], n[1], n[2], n[3], n[4], n[5]);
}

int CBasicDateTime::IsValid() const {
    return InRange(GetYear(), GetMonth(), GetDay(), GetHour(), GetMinute(), GetSecond()) ? 1 : 0;
}

// Each getter undoes Store's layout; a cleared value reads zero in every field.
int CBasicDateTime::GetYear() const { return (m_bytes[0] << 6) | (m_bytes[1] >> 2); }
int CBasicDateTime::GetMonth() const { return ((m_bytes[1] & 0x3) << 2) | (m_bytes[2] >> 6); }
int CBasicDateTime::GetDay() const { return (m_bytes[2] >> 1) & 0x1F; }
int CBasicDateTime::GetHour() const { return ((m_bytes[2] & 0x1) << 4) | (m_bytes[3] >> 4); }
int CBasicDateTime::GetMinute() const { return ((m_bytes[3] & 0xF) << 2) | (m_bytes[4] >> 6); }
int CBasicDateTime::GetSecond() const { return m_bytes[4] & 0x3F; }

int CBasicDateTime::GetDateTime(WORD* year, WORD* month, WORD* day, WORD* hour, WORD* minute, WORD* second) const {
    bool given = year && month && day && hour && minute && second;
    ReportAssertion(given, kSourceFile, kLineGetDateTimeNull);
    if (!given) return 0;
    *year = (WORD)GetYear();
    *month = (WORD)GetMonth();
    *day = (WORD)GetDay();
    *hour = (WORD)GetHour();
    *minute = (WORD)GetMinute();
    *second = (WORD)GetSecond();
    // The fields are written even when invalid; the result tells whether they passed InRange.
    return IsValid();
}

int CBasicDateTime::GetDayOfWeek() const {
    int y = GetYear(), month = GetMonth(), day = GetDay();
    bool monthOk = month >= 1 && month <= 12;
    ReportAssertion(monthOk, kSourceFile, kLineWeekdayMonth);
    if (!monthOk) return 0;
    bool leap = IsLeapYear(y);
    ReportAssertion(day != 0 && day <= (month == 2 ? 29 : kDaysOfMonth[month - 1]), kSourceFile, kLineWeekdayDay);
    ReportAssertion(!(month == 2 && day == 29) || leap, kSourceFile, kLineWeekdayLeapDay);
    // The day checks above only report, and the weekday is computed anyway. The result runs 0 to 6
    // with 0 for Sunday, as tm_wday expects.
    int c = y == 0 ? y : y - 1;
    int k = c / 400 - c / 100 + c / 4 + (y != 0 ? 1 : 0);
    int afterLeapDay = month > 2 && leap ? 1 : 0;
    return ((k % 7) + (y % 7) + kDaysBeforeMonth[month - 1] + 20 + afterLeapDay + day - 1) % 7;
}

// The count starts at 1, so 1 March of a leap year gives 60 + 1 = 61.
int CBasicDateTime::GetDayOfYear() const {
    int month = GetMonth();
    if (month < 1 || month > 12) return 0;
    return DaysBeforeMonth(GetYear(), month) + GetDay();
}

int CBasicDateTime::GetDaysSince(int baseYear) const {
    int year = GetYear();
    if (year < baseYear) return 0;
    // Counts from 1 January of baseYear, which itself gives 1.
    int64_t days = DaysBeforeYear(year) - DaysBeforeYear(baseYear) + GetDayOfYear();
    return days > INT32_MAX ? INT32_MAX : (int)days;
}

int CBasicDateTime::ToTm(tm* out) const {
    ReportAssertion(out != nullptr, kSourceFile, kLineOutNull);
    if (!out) return 0;
    *out = tm {};
    out->tm_year = GetYear() - 1900;
    out->tm_mon = GetMonth() - 1;
    out->tm_mday = GetDay();
    out->tm_hour = GetHour();
    out->tm_min = GetMinute();
    out->tm_sec = GetSecond();
    // -1 leaves the daylight saving choice to the mktime calls that use this tm.
    out->tm_isdst = -1;
    return 1;
}

int CBasicDateTime::ToTmFull(tm* out) const {
    if (!IsValid() || !ToTm(out)) return 0;
    out->tm_wday = GetDayOfWeek();
    // tm_yday counts from 0, GetDayOfYear from 1.
    out->tm_yday = GetDayOfYear() - 1;
    return 1;
}

int64_t CBasicDateTime::ToTime64() const {
    tm local;
    int64_t seconds = 0;
    // The stored fields are local time; LocalTimeToSeconds turns them into seconds since 1970.
    if (!IsValid() || !ToTm(&local) || !LocalTimeToSeconds(local, seconds)) return 0;
    return seconds;
}

int CBasicDateTime::ToSystemTime(SYSTEMTIME* out) const {
    ReportAssertion(out != nullptr, kSourceFile, kLineOutNull);
    if (!out) return 0;
    *out = SYSTEMTIME {};
    out->wYear = (WORD)GetYear();
    out->wMonth = (WORD)GetMonth();
    out->wDay = (WORD)GetDay();
    out->wHour = (WORD)GetHour();
    out->wMinute = (WORD)GetMinute();
    out->wSecond = (WORD)GetSecond();
    return 1;
}

int CBasicDateTime::ToFileTime(FILETIME* out) const {
    ReportAssertion(out != nullptr, kSourceFile, kLineOutNull);
    if (!out) return 0;
    *out = FILETIME {};
    tm local;
    int64_t seconds = 0;
    if (!IsValid() || !ToTm(&local) || !LocalTimeToSeconds(local, seconds)) return 0;
    // File times begin in 1601.
    int64_t sinceFileTimeStart = seconds + (int64_t)(KVX_FILETIME_UNIX_EPOCH / kFileTimeTicksPerSecond);
    if (sinceFileTimeStart < 0) return 0;
    // Whole seconds times ten million ticks, split into the two 32-bit halves.
    uint64_t ticks = (uint64_t)sinceFileTimeStart * kFileTimeTicksPerSecond;
    out->dwLowDateTime = (DWORD)ticks;
    out->dwHighDateTime = (DWORD)(ticks >> 32);
    return 1;
}

int CBasicDateTime::GetUtcOffset() const {
    bool valid = IsValid();
    ReportAssertion(valid, kSourceFile, kLineUtcOffset);
    tm local;
    int64_t seconds = 0;
    if (!valid || !ToTm(&local) || !LocalTimeToSeconds(local, seconds)) return 0;
    time_t t = (time_t)seconds;
    tm utc {};
    if (!gmtime_r(&t, &utc)) return 0;
    // Both broken-down times read as UTC: their distance is the offset.
    return (int)(timegm(&local) - timegm(&utc));
}

int CBasicDateTime::Compare(const CBasicDateTime& a, const CBasicDateTime& b) {
    // The year sits in the highest bits, so byte order is time order and no field needs unpacking.
    int c = memcmp(a.m_bytes, b.m_bytes, kSerializedSize);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CBasicDateTime::Serialize(BYTE* buffer, int& pos) const {
    // The buffer must have room for kSerializedSize bytes at pos, which is advanced past them.
    memcpy(buffer + pos, m_bytes, kSerializedSize);
    pos += kSerializedSize;
    return 1;
}

int CBasicDateTime::Deserialize(const BYTE* buffer, unsigned size, unsigned& pos) {
    // The sum is taken in 64 bits, so a pos near the unsigned limit cannot wrap past the check.
    if (!buffer || (uint64_t)pos + kSerializedSize > size) return 0;
    memcpy(m_bytes, buffer + pos, kSerializedSize);
    pos += kSerializedSize;
    return 1;
}

CBasicString CBasicDateTime::FormatDate() const {
    CBasicString text;
    text.Format(L"%04d/%02d/%02d", GetYear(), GetMonth(), GetDay());
    return text;
}

CBasicString CBasicDateTime::FormatTime() const {
    CBasicString text;
    int hour = GetHour();
    // hour % 12 with AM before noon and PM from noon on.
    text.Format(L"%02d:%02d:%02d %s", hour % 12, GetMinute(), GetSecond(), hour < 12 ? L"AM" : L"PM");
    return text;
}

CBasicString CBasicDateTime::FormatDateTime() const { return FormatDate() + L" " + FormatTime(); }

CBasicString CBasicDateTime::Format(const wchar_t* format) const {
    tm full;
    bool usable = format && ToTmFull(&full);
    ReportAssertion(usable, kSourceFile, kLineFormat);
    if (!usable) return CBasicString();
    // The zone fields (%z, %Z) come from the C library's conversion of this
    // local time; the date and time fields stay as they are.
    tm zone = full;
    // mktime works on a copy, so the printed fields keep their stored values. If it fails, the
    // zone fields keep ToTm's -1 and zeros.
    if (mktime(&zone) != (time_t)-1) {
        full.tm_isdst = zone.tm_isdst;
        full.tm_gmtoff = zone.tm_gmtoff;
        full.tm_zone = zone.tm_zone;
    }
    wchar_t buffer[129];
    // wcsftime_l returns 0 when the text does not fit in 129 characters, which gives an empty
    // string.
    size_t n = wcsftime_l(buffer, 129, format, &full, GetUnicodeLocale());
    return CBasicString(buffer, (int)n);
}

// Example: 01:02:03 gives 3600 + 120 + 3 = 3723.
int64_t CBasicDateTime::SecondOfDay() const { return GetHour() * 3600 + GetMinute() * 60 + GetSecond(); }

// A date moves day by day. A day past its month's length (30 February,
// which the class accepts) steps forward like the month's last day, to the
// first of the next month, and back like any day, one day at a time to the
// first of its month. For every other date both numbers are its day number.
int64_t CBasicDateTime::DayOnwards() const {
    const int length = DaysInMonth(GetYear(), GetMonth());
    // 30 February of a common year counts as 28 February, so one day onward gives 1 March.
    return DayNumber(GetYear(), GetMonth(), GetDay() > length ? length : GetDay());
}

// 30 February counts as the 1st plus 29 days, so 30 days back gives 31 January.
int64_t CBasicDateTime::DayBackwards() const { return DayNumber(GetYear(), GetMonth(), 1) + GetDay() - 1; }

CBasicDateTime CBasicDateTime::FromSerialSeconds(int64_t seconds) {
    // Seconds count from the start of year 1. Outside years 100 to 9999, the constructor gets
    // zeros, fails its range check and leaves the value cleared.
    const int64_t first = DayNumber(100, 1, 1) * kSecondsPerDay;
    const int64_t last = (DayNumber(9999, 12, 31) + 1) * kSecondsPerDay - 1;
    if (seconds < first || seconds > last) return CBasicDateTime(0, 0, 0, 0, 0, 0);
    int year, month, day;
    DateOfDayNumber(seconds / kSecondsPerDay, year, month, day);
    // seconds is not negative here, so % gives the second of the day directly.
    int64_t secondOfDay = seconds % kSecondsPerDay;
    return CBasicDateTime(year, month, day, (int)(secondOfDay / 3600), (int)(secondOfDay / 60 % 60),
                          (int)(secondOfDay % 60));
}

CBasicDateTime CBasicDateTime::MovedBy(int64_t seconds, int reportLine) const {
    bool usable = IsValid();
    ReportAssertion(usable, kSourceFile, reportLine);
    if (!usable) return CBasicDateTime();
    int64_t total = 0;
    // A move beyond the 64-bit range lies beyond every valid date anyway.
    if (__builtin_add_overflow(SecondOfDay(), seconds, &total)) return FromSerialSeconds(INT64_MAX);
    // FloorDiv keeps secondOfDay within 0 to 86399. Moving 01:00 back two hours gives total -3600,
    // days -1 and secondOfDay 82800, 23:00 the day before.
    const int64_t days = FloorDiv(total, kSecondsPerDay);
    const int64_t secondOfDay = total - days * kSecondsPerDay;
    // More days than the years 100 to 9999 hold lead past every valid date.
    constexpr int64_t kBeyondEveryDate = 4000000;
    // The bound also keeps dayNumber * kSecondsPerDay within 64 bits. Both -1 and INT64_MAX fall
    // outside FromSerialSeconds' range and give an invalid value.
    if (days > kBeyondEveryDate || days < -kBeyondEveryDate) return FromSerialSeconds(days < 0 ? -1 : INT64_MAX);
    const int hour = (int)(secondOfDay / 3600), minute = (int)(secondOfDay / 60 % 60), second = (int)(secondOfDay % 60);
    // Back within its own month a date keeps its month, even a day that the
    // month does not have.
    if (days <= 0 && GetDay() + days >= 1)
        return CBasicDateTime(GetYear(), GetMonth(), GetDay() + (int)days, hour, minute, second);
    // Forward moves start from DayOnwards and backward ones from DayBackwards, so a day past its
    // month's length moves as the comment above DayOnwards describes.
    const int64_t dayNumber = days > 0 ? DayOnwards() + days : DayBackwards() + days;
    return FromSerialSeconds(dayNumber * kSecondsPerDay + secondOfDay);
}

CBasicDateTime CBasicDateTime::AddSpan(const CBasicDateTimeSpan& span) const {
    return MovedBy(span.GetTotalSeconds(), kLineAddSpan);
}

CBasicDateTime CBasicDateTime::SubtractSpan(const CBasicDateTimeSpan& span) const {
    int64_t back = span.GetTotalSeconds();
    // Moving back by the most negative span would overflow: no date is that far.
    if (back == INT64_MIN) back = INT64_MIN + 1;
    return MovedBy(-back, kLineSubtractSpan);
}

int64_t CBasicDateTime::DaysFrom(const CBasicDateTime& earlier) const {
    // Within one month the day fields are subtracted directly, so 30 February lies two days after
    // 28 February.
    if (GetYear() == earlier.GetYear() && GetMonth() == earlier.GetMonth()) return GetDay() - earlier.GetDay();
    return DayBackwards() - earlier.DayOnwards();
}

CBasicDateTimeSpan CBasicDateTime::Difference(const CBasicDateTime& other) const {
    bool usable = IsValid() && other.IsValid();
    ReportAssertion(usable, kSourceFile, kLineDifference);
    if (!usable) return CBasicDateTimeSpan();
    // The days from the earlier date to the later one, counted as the
    // earlier one steps forward (or the later one back).
    const bool thisLater = Compare(*this, other) >= 0;
    // Days are always counted from the earlier date, and negated when this one is the earlier.
    const int64_t days = thisLater ? DaysFrom(other) : -other.DaysFrom(*this);
    // Example: 10:00 and 08:30 on one day give 0 * 86400 + 36000 - 30600 = 5400 seconds.
    return CBasicDateTimeSpan(days * kSecondsPerDay + SecondOfDay() - other.SecondOfDay());
}

CBasicDateTime GetCurrentUtcTime() {
    time_t now = time(nullptr);
    tm utc {};
    // A failing gmtime_r gives a cleared value. Otherwise the UTC fields go through the tm
    // constructor.
    if (!gmtime_r(&now, &utc)) return CBasicDateTime();
    return CBasicDateTime(utc);
}

CBasicDateTime GetCurrentLocalTime() {
    CBasicDateTime now;
    // FromTime64's result is not checked, so a failure returns a cleared value.
    now.FromTime64((int64_t)time(nullptr));
    return now;
}
