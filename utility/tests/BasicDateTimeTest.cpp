/*
 * Checks CBasicDateTime and CBasicDateTimeSpan through their public calls. The ReportCapture
 * fixture collects the assertion reports each call raises, so tests can require exactly the
 * expected list, or none. Calendar results are compared against std::chrono's proleptic Gregorian
 * calendar. Span cases are run forward, backward and as differences, and days past a month's
 * length such as 30 February get their own stepping cases. The local-time test sets TZ for the
 * whole process and leaves it set, so any later test that depends on the zone sees Central
 * European time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ReportCapture.h"
#include "utility/BasicDateTime.h"
#include "utility/BasicDateTimeSpan.h"

namespace {

// Central European time as a POSIX rule, so no time-zone database is needed.
void UseCentralEuropeanTime() {
    // Standard time is one hour east of UTC, and summer time runs from the last Sunday of March to
    // the last Sunday of October at 03:00. setenv overwrites any inherited TZ, and tzset makes the
    // C library read it again.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
}

struct Fields {
    int year, month, day, hour, minute, second;
};

Fields FieldsOf(const CBasicDateTime& t) {
    return {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()};
}

bool operator==(const Fields& a, const Fields& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

std::ostream& operator<<(std::ostream& os, const Fields& f) {
    char text[64];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return os << text;
}

CBasicDateTime At(const Fields& f) { return CBasicDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second); }

// A date moved by a span of days, hours, minutes and seconds, and where it lands.
struct SpanCase {
    Fields start;
    int days, hours, minutes, seconds;
    Fields expected;
};

class BasicDateTimeTest : public ReportCapture {};

TEST_F(BasicDateTimeTest, PacksIntoFiveBytesMostSignificantFieldFirst) {
    CBasicDateTime t(2011, 3, 5, 14, 7, 9);
    // The 0xEE bytes on both sides and the zero at index 6 show that Serialize writes exactly five
    // bytes starting at pos and nothing beyond them.
    BYTE buffer[8] = {0xEE, 0, 0, 0, 0, 0, 0, 0xEE};
    int pos = 1;
    EXPECT_EQ(t.Serialize(buffer, pos), 1);
    EXPECT_EQ(pos, 6);
    const BYTE expected[] = {0xEE, 0x1F, 0x6C, 0xCA, 0xE1, 0xC9, 0, 0xEE};
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 8), std::vector<BYTE>(expected, expected + 8));

    CBasicDateTime back;
    unsigned readPos = 1;
    // 6 is the readable length, so a read at position 1 just fits its five bytes.
    EXPECT_EQ(back.Deserialize(buffer, 6, readPos), 1);
    EXPECT_EQ(readPos, 6u);
    EXPECT_EQ(FieldsOf(back), (Fields{2011, 3, 5, 14, 7, 9}));
    EXPECT_EQ(back, t);

    // Fewer than 5 bytes left: nothing read, position kept.
    CBasicDateTime untouched;
    // From position 2, only four of the six bytes remain.
    readPos = 2;
    EXPECT_EQ(untouched.Deserialize(buffer, 6, readPos), 0);
    EXPECT_EQ(readPos, 2u);
    EXPECT_FALSE(untouched.IsValid());
    EXPECT_EQ(CBasicDateTime::GetSerializedSize(), 5);

    // The extreme field values survive the packing.
    CBasicDateTime last(9999, 12, 31, 23, 59, 59);
    EXPECT_EQ(FieldsOf(last), (Fields{9999, 12, 31, 23, 59, 59}));
    EXPECT_TRUE(AssertionLines().empty());
}

TEST_F(BasicDateTimeTest, OutOfRangeInputLeavesTheEmptyValueWithAReport) {
    // Covers years outside 100..9999, month 0 or 13, day 0 or 32, hour 24 or -1, and minute or
    // second 60. Each case is tried twice: through SetDateTime on a valid value, which empties it
    // with one report, and through the constructor, which raises a different single report.
    const Fields bad[] = {{99, 1, 1, 0, 0, 0},   {10000, 1, 1, 0, 0, 0}, {2011, 0, 1, 0, 0, 0},
                          {2011, 13, 1, 0, 0, 0}, {2011, 1, 0, 0, 0, 0},  {2011, 1, 32, 0, 0, 0},
                          {2011, 1, 1, 24, 0, 0}, {2011, 1, 1, 0, 60, 0}, {2011, 1, 1, 0, 0, 60},
                          {2011, 1, 1, -1, 0, 0}};
    for (const Fields& f : bad) {
        // Cleared per case so that the expected list holds only this case's reports.
        m_log.Clear();
        CBasicDateTime t(2011, 3, 5, 14, 7, 9);
        EXPECT_EQ(t.SetDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), 0) << f;
        EXPECT_EQ(t, CBasicDateTime()) << f;
        EXPECT_EQ(AssertionLines(), std::vector<int>{511}) << f;

        m_log.Clear();
        EXPECT_FALSE(At(f).IsValid()) << f;
        EXPECT_EQ(AssertionLines(), std::vector<int>{455}) << f;
    }

    // The day is not checked against the month's length.
    CBasicDateTime february30;
    m_log.Clear();
    EXPECT_EQ(february30.SetDateTime(2011, 2, 30, 0, 0, 0), 1);
    EXPECT_TRUE(AssertionLines().empty());
    // The 30 February is accepted when set and is reported only when a weekday is asked of it.
    february30.GetDayOfWeek();
    EXPECT_EQ(AssertionLines(), std::vector<int>{1330});

    // SetTime keeps the date; on the empty value it has no date to keep.
    CBasicDateTime t;
    // 2012 is a leap year, so 29 February is an ordinary date.
    t.SetDate(2012, 2, 29);
    EXPECT_EQ(t.SetTime(13, 14, 15), 1);
    EXPECT_EQ(FieldsOf(t), (Fields{2012, 2, 29, 13, 14, 15}));
    CBasicDateTime empty;
    EXPECT_EQ(empty.SetTime(1, 2, 3), 0);
}

TEST_F(BasicDateTimeTest, WeekdayDayOfYearAndStepsAgreeWithTheCalendar) {
    // 1 January 2011 was a Saturday: 6 when counting from Sunday as 0, as weekday::c_encoding
    // does, and 7 from the 1-based count.
    EXPECT_EQ(CBasicDateTime(2011, 1, 1, 0, 0, 0).GetDayOfWeek(), 6);
    EXPECT_EQ(CBasicDateTime(2011, 1, 1, 0, 0, 0).GetDayOfWeek1(), 7);

    using namespace std::chrono;
    // The ranges cover the first supported years, 1600 and 2000 (leap by the 400 rule), 1900 and
    // 2100 (not leap), the Unix era, and the last supported years.
    const int ranges[][2] = {{100, 104}, {1596, 1604}, {1896, 1904}, {1970, 2040}, {2096, 2104}, {9996, 9999}};
    const CBasicDateTimeSpan oneDay(1, 0, 0, 0);
    for (const auto& range : ranges) {
        sys_days day = year_month_day{year{range[0]}, January, std::chrono::day{1}};
        sys_days end = year_month_day{year{range[1]}, December, std::chrono::day{31}};
        for (; day <= end; day += days{1}) {
            year_month_day ymd{day};
            CBasicDateTime t((int)ymd.year(), (int)(unsigned)ymd.month(), (int)(unsigned)ymd.day(), 12, 0, 0);
            ASSERT_EQ(t.GetDayOfWeek(), (int)weekday{day}.c_encoding()) << FieldsOf(t);
            int dayOfYear = (int)(day - sys_days{year_month_day{ymd.year(), January, std::chrono::day{1}}}).count() + 1;
            ASSERT_EQ(t.GetDayOfYear(), dayOfYear) << FieldsOf(t);
            // The day after 9999-12-31 is outside the range, so for that date only the weekday and
            // the day of year are checked.
            if (day == end && range[1] == 9999) continue;
            year_month_day next{day + days{1}};
            Fields expected{(int)next.year(), (int)(unsigned)next.month(), (int)(unsigned)next.day(), 12, 0, 0};
            ASSERT_EQ(FieldsOf(t.AddSpan(oneDay)), expected) << FieldsOf(t);
            // Stepping back from the next day must give the same fields, so SubtractSpan is
            // checked from every date as well.
            ASSERT_EQ(FieldsOf(At(expected).SubtractSpan(oneDay)), FieldsOf(t));
        }
    }
    EXPECT_TRUE(AssertionLines().empty());
}

TEST_F(BasicDateTimeTest, AddAndSubtractCarryAcrossMonthsAndYears) {
    // For the 3650-day case, ten years of 365 days would reach 2021-03-05, but the leap days of
    // 2012, 2016 and 2020 pull it back to 2021-03-02. Then 14:07:09 plus 9:52:51 is exactly
    // 24:00:00, which gives 2021-03-03 00:00:00. The year 2000 gains a 29 February by the 400
    // rule; 1900 does not.
    const SpanCase cases[] = {
        {{2012, 2, 28, 0, 0, 0}, 1, 0, 0, 0, {2012, 2, 29, 0, 0, 0}},
        {{2011, 2, 28, 0, 0, 0}, 1, 0, 0, 0, {2011, 3, 1, 0, 0, 0}},
        {{2011, 12, 31, 23, 59, 45}, 0, 0, 0, 30, {2012, 1, 1, 0, 0, 15}},
        {{2000, 2, 28, 10, 0, 0}, 1, 14, 0, 0, {2000, 3, 1, 0, 0, 0}},
        {{1900, 2, 28, 10, 0, 0}, 1, 0, 0, 0, {1900, 3, 1, 10, 0, 0}},
        {{2011, 3, 5, 14, 7, 9}, 3650, 9, 52, 51, {2021, 3, 3, 0, 0, 0}},
        {{2011, 1, 1, 0, 0, 10}, 0, 0, 0, -20, {2010, 12, 31, 23, 59, 50}},
        {{2012, 3, 1, 0, 0, 0}, -1, 0, 0, 0, {2012, 2, 29, 0, 0, 0}},
    };
    for (const SpanCase& c : cases) {
        CBasicDateTimeSpan span(c.days, c.hours, c.minutes, c.seconds);
        EXPECT_EQ(FieldsOf(At(c.start).AddSpan(span)), c.expected) << c.start;
        EXPECT_EQ(FieldsOf(At(c.expected).SubtractSpan(span)), c.start) << c.expected;
        // The difference of the two ends must give back exactly the span that joined them.
        EXPECT_EQ(At(c.expected).Difference(At(c.start)), span) << c.start;
    }

    CBasicDateTime later(2011, 1, 2, 0, 0, 0), earlier(2011, 1, 1, 23, 0, 0);
    EXPECT_EQ(later.Difference(earlier).GetTotalSeconds(), 3600);
    EXPECT_EQ(earlier.Difference(later).GetTotalSeconds(), -3600);
    // From 100-01-01 to 9999-12-31 23:59:59 there are 3615899 days and 86399 seconds. GetTotalDays
    // keeps only the whole days, and the seconds, about 3.1e11, need 64 bits.
    EXPECT_EQ(CBasicDateTime(9999, 12, 31, 23, 59, 59).Difference(CBasicDateTime(100, 1, 1, 0, 0, 0)).GetTotalDays(),
              3615899);
    EXPECT_TRUE(AssertionLines().empty());
}

TEST_F(BasicDateTimeTest, DaysPastTheirMonthsLengthMoveDayByDay) {
    // 30 February is accepted: forward its next day is 1 March, back it
    // steps through the days of February.
    const SpanCase cases[] = {
        {{2011, 2, 30, 0, 0, 0}, 1, 0, 0, 0, {2011, 3, 1, 0, 0, 0}},
        {{2011, 2, 30, 22, 0, 0}, 0, 3, 0, 0, {2011, 3, 1, 1, 0, 0}},
        {{2011, 2, 30, 12, 0, 0}, 0, 1, 0, 0, {2011, 2, 30, 13, 0, 0}},
        {{2011, 2, 30, 0, 0, 0}, 31, 0, 0, 0, {2011, 3, 31, 0, 0, 0}},
        {{2011, 4, 31, 0, 0, 0}, 1, 0, 0, 0, {2011, 5, 1, 0, 0, 0}},
        {{2011, 12, 31, 0, 0, 0}, 1, 0, 0, 0, {2012, 1, 1, 0, 0, 0}},
        {{2011, 2, 30, 0, 0, 0}, -1, 0, 0, 0, {2011, 2, 29, 0, 0, 0}},
        {{2011, 2, 30, 0, 0, 0}, -29, 0, 0, 0, {2011, 2, 1, 0, 0, 0}},
        {{2011, 2, 30, 0, 0, 0}, -30, 0, 0, 0, {2011, 1, 31, 0, 0, 0}},
        {{2011, 2, 30, 1, 0, 0}, 0, -2, 0, 0, {2011, 2, 29, 23, 0, 0}},
    };
    // Going back from 30 February steps to 29 February, even in 2011, and then through the real
    // days: -29 days lands on 1 February and -30 on 31 January. Going forward leaves the month at
    // once, so 22:00 plus three hours is 1 March at 01:00, while one hour that stays inside the
    // day keeps the 30th.
    for (const SpanCase& c : cases) {
        CBasicDateTimeSpan span(c.days, c.hours, c.minutes, c.seconds);
        EXPECT_EQ(FieldsOf(At(c.start).AddSpan(span)), c.expected) << c.start << " + " << c.days;
        // Subtracting the negated span, CBasicDateTimeSpan() - span, must give the same date as
        // adding the span.
        EXPECT_EQ(FieldsOf(At(c.start).SubtractSpan(CBasicDateTimeSpan() - span)), c.expected)
            << c.start << " - " << -c.days;
    }

    // The difference counts the same steps: forward from the earlier date,
    // or back from the later one.
    struct Distance {
        Fields later, earlier;
        int64_t seconds;
    };
    // Example: 2011-04-31 minus 2011-03-15 is 46 days forward from 15 March to 30 April, plus one
    // step back from 31 April, so 47 days. Likewise, 29 February forwards to 1 March, so 2 March
    // at 00:00 is 36 hours after 29 February at 12:00.
    const Distance distances[] = {
        {{2011, 3, 1, 0, 0, 0}, {2011, 2, 30, 0, 0, 0}, 86400},
        {{2011, 3, 2, 0, 0, 0}, {2011, 2, 29, 12, 0, 0}, 86400 + 43200},
        {{2011, 2, 30, 0, 0, 0}, {2011, 2, 27, 0, 0, 0}, 3 * 86400},
        {{2011, 2, 30, 0, 0, 0}, {2011, 2, 29, 0, 0, 0}, 86400},
        {{2011, 4, 31, 0, 0, 0}, {2011, 3, 15, 0, 0, 0}, 47 * 86400},
        {{2011, 4, 31, 0, 0, 0}, {2011, 2, 30, 0, 0, 0}, 62 * 86400},
        {{2011, 2, 30, 6, 0, 0}, {2011, 2, 30, 5, 0, 0}, 3600},
    };
    for (const Distance& d : distances) {
        // Swapping the operands must change only the sign.
        EXPECT_EQ(At(d.later).Difference(At(d.earlier)).GetTotalSeconds(), d.seconds) << d.later << " - " << d.earlier;
        EXPECT_EQ(At(d.earlier).Difference(At(d.later)).GetTotalSeconds(), -d.seconds) << d.earlier << " - " << d.later;
    }
    EXPECT_TRUE(AssertionLines().empty());

    // The empty value does not move.
    CBasicDateTime real(2011, 3, 1, 0, 0, 0);
    CBasicDateTimeSpan oneDay(1, 0, 0, 0);
    EXPECT_EQ(CBasicDateTime().AddSpan(oneDay), CBasicDateTime());
    EXPECT_EQ(CBasicDateTime().SubtractSpan(oneDay), CBasicDateTime());
    EXPECT_EQ(CBasicDateTime().Difference(real), CBasicDateTimeSpan());
    EXPECT_EQ(real.Difference(CBasicDateTime()), CBasicDateTimeSpan());
    // Each of the four calls raises one report, in call order; Difference reports once whichever
    // operand is empty.
    EXPECT_EQ(AssertionLines(), (std::vector<int>{1060, 1140, 1220, 1220}));

    // Results beyond the years 100 to 9999 are empty too.
    m_log.Clear();
    // One second past the last supported moment or before the first, and spans too large to apply
    // at all, each leave the empty value with the same single report.
    EXPECT_EQ(CBasicDateTime(9999, 12, 31, 23, 59, 59).AddSpan(CBasicDateTimeSpan((int64_t)1)), CBasicDateTime());
    EXPECT_EQ(CBasicDateTime(100, 1, 1, 0, 0, 0).SubtractSpan(CBasicDateTimeSpan((int64_t)1)), CBasicDateTime());
    EXPECT_EQ(real.AddSpan(CBasicDateTimeSpan(INT64_MAX)), CBasicDateTime());
    EXPECT_EQ(real.SubtractSpan(CBasicDateTimeSpan(INT64_MIN)), CBasicDateTime());
    EXPECT_EQ(AssertionLines(), (std::vector<int>{455, 455, 455, 455}));
}

TEST(BasicDateTimeSpan, PartsKeepTheSignAndLongSpansDoNotOverflow) {
    CBasicDateTimeSpan span(-1, -1, -1, -1);
    // -(86400 + 3600 + 60 + 1) = -90061 seconds. The totals truncate toward zero: -90061 / 60
    // gives -1501 minutes and / 3600 gives -25 hours.
    EXPECT_EQ(span.GetTotalSeconds(), -90061);
    EXPECT_EQ(span.GetDays(), -1);
    EXPECT_EQ(span.GetHours(), -1);
    EXPECT_EQ(span.GetMinutes(), -1);
    EXPECT_EQ(span.GetSeconds(), -1);
    EXPECT_EQ(span.GetTotalMinutes(), -1501);
    EXPECT_EQ(span.GetTotalHours(), -25);

    // 30,000 days are more seconds than 32 bits hold.
    CBasicDateTimeSpan long_(30000, 0, 0, 0);
    // 30000 * 86400 = 2592000000, which is above INT32_MAX.
    EXPECT_EQ(long_.GetTotalSeconds(), 2592000000LL);
    EXPECT_EQ(long_.GetTotalDays(), 30000);

    CBasicDateTimeSpan a((int64_t)100), b((int64_t)40);
    EXPECT_EQ((a + b).GetTotalSeconds(), 140);
    EXPECT_EQ((a - b).GetTotalSeconds(), 60);
    a -= b;
    // a is 60 after -= and is then doubled to 120 by adding itself.
    a += a;
    EXPECT_EQ(a.GetTotalSeconds(), 120);
    EXPECT_TRUE(b < a && a > b && b <= b && a >= a && a != b);
    EXPECT_EQ(CBasicDateTimeSpan().GetTotalSeconds(), 0);
}

TEST_F(BasicDateTimeTest, FormatsDatesAndTwelveHourTimes) {
    struct Case {
        Fields at;
        const wchar_t* date;
        const wchar_t* time;
    };
    const Case cases[] = {
        {{2011, 3, 5, 0, 30, 0}, L"2011/03/05", L"00:30:00 AM"},
        {{2011, 3, 5, 12, 0, 0}, L"2011/03/05", L"00:00:00 PM"},
        {{2011, 3, 5, 11, 59, 59}, L"2011/03/05", L"11:59:59 AM"},
        {{999, 12, 1, 23, 5, 7}, L"0999/12/01", L"11:05:07 PM"},
    };
    // Hours show on a twelve-hour clock running 00..11, so noon is 00:00:00 PM and half past
    // midnight is 00:30:00 AM. Years below 1000 are padded to four digits.
    for (const Case& c : cases) {
        CBasicDateTime t = At(c.at);
        EXPECT_STREQ(t.FormatDate().GetString(), c.date);
        EXPECT_STREQ(t.FormatTime().GetString(), c.time);
        EXPECT_EQ(std::wstring(t.FormatDateTime().GetString()), std::wstring(c.date) + L" " + c.time);
    }

    CBasicDateTime t(2011, 3, 5, 14, 7, 9);
    // Format takes strftime-style specifiers; 5 March 2011 is day 064 of the year.
    EXPECT_STREQ(t.Format(L"%a, %d %b %Y %H:%M:%S").GetString(), L"Sat, 05 Mar 2011 14:07:09");
    EXPECT_STREQ(t.Format(L"%j %A %B").GetString(), L"064 Saturday March");
    EXPECT_TRUE(AssertionLines().empty());

    // Names stay English whatever the process locale says.
    if (setlocale(LC_TIME, "de_DE.UTF-8")) {
        // Reached only when the German locale exists, since setlocale otherwise gives null.
        // LC_TIME then goes back to "C" so that later tests see the default.
        EXPECT_STREQ(t.Format(L"%a %b").GetString(), L"Sat Mar");
        setlocale(LC_TIME, "C");
    }

    // The empty value and a null format each give empty text with one report.
    EXPECT_STREQ(CBasicDateTime().Format(L"%Y").GetString(), L"");
    EXPECT_STREQ(t.Format(nullptr).GetString(), L"");
    EXPECT_EQ(AssertionLines(), (std::vector<int>{891, 891}));
    // A 200-character format also gives empty text; its reports are not checked.
    EXPECT_STREQ(t.Format(std::wstring(200, L'x').c_str()).GetString(), L"");
}

TEST_F(BasicDateTimeTest, ParsesTheTwoTextFormats) {
    struct Case {
        const wchar_t* text;
        const wchar_t* format;
        int result;
        Fields expected;
        std::vector<int> reports;
    };
    // Only these two formats are accepted, and the first reads its fields whatever the separators,
    // as the dash, T and dot text shows. Any other format, a text shorter than its format, or a
    // null text fails with one report. A month of 13 fails with the same report as SetDateTime's
    // range check.
    const Case cases[] = {
        {L"2011/03/05 14:07:09", L"%Y/%m/%d %H:%M:%S", 1, {2011, 3, 5, 14, 7, 9}, {}},
        {L"2011-03-05T14.07.09", L"%Y/%m/%d %H:%M:%S", 1, {2011, 3, 5, 14, 7, 9}, {}},
        {L"20110305_140709", L"%Y%m%d_%H%M%S", 1, {2011, 3, 5, 14, 7, 9}, {}},
        {L"2011/03/05 14:07:09", L"%Y-%m-%d %H:%M:%S", 0, {0, 0, 0, 0, 0, 0}, {956}},
        {L"2011/03/05 14:07:09", L"%Y/%m/%d", 0, {0, 0, 0, 0, 0, 0}, {920}},
        {L"2011/03/05 14:07:09", nullptr, 0, {0, 0, 0, 0, 0, 0}, {920}},
        {L"2011/03/05", L"%Y/%m/%d %H:%M:%S", 0, {0, 0, 0, 0, 0, 0}, {940}},
        {L"20110305", L"%Y%m%d_%H%M%S", 0, {0, 0, 0, 0, 0, 0}, {977}},
        {nullptr, L"%Y%m%d_%H%M%S", 0, {0, 0, 0, 0, 0, 0}, {977}},
        {L"2011/13/05 14:07:09", L"%Y/%m/%d %H:%M:%S", 0, {0, 0, 0, 0, 0, 0}, {511}},
    };
    for (const Case& c : cases) {
        m_log.Clear();
        // Starts from a valid date, so a failure visibly empties the value, whose fields then read
        // 0.
        CBasicDateTime t(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(t.ParseText(c.text, c.format), c.result) << (c.text ? c.text : L"(null)");
        EXPECT_EQ(FieldsOf(t), c.expected);
        EXPECT_EQ(AssertionLines(), c.reports);
    }
}

TEST_F(BasicDateTimeTest, ParsesMonthNames) {
    // Month names match in any case, with a dash, blank or slash between the fields.
    const wchar_t* same[] = {L"Mar-05-2011", L"mar 05 2011", L"MAR/05/2011"};
    for (const wchar_t* text : same) {
        CBasicDateTime t;
        EXPECT_EQ(t.ParseMonthName(text), 1) << text;
        EXPECT_EQ(FieldsOf(t), (Fields{2011, 3, 5, 0, 0, 0})) << text;
    }
    CBasicDateTime t;
    EXPECT_EQ(t.ParseMonthName(L"Dec-31-9999"), 1);
    EXPECT_EQ(t.GetMonth(), 12);
    EXPECT_TRUE(AssertionLines().empty());

    // An unknown name gives 0 and the empty value, with the same report as an out-of-range
    // SetDateTime. The text without a year and the null text then add one report each.
    EXPECT_EQ(t.ParseMonthName(L"Mai-05-2011"), 0);
    EXPECT_EQ(t, CBasicDateTime());
    EXPECT_EQ(t.ParseMonthName(L"Mar-05"), 0);
    EXPECT_EQ(t.ParseMonthName(nullptr), 0);
    EXPECT_EQ(AssertionLines(), (std::vector<int>{511, 319, 304}));
}

TEST_F(BasicDateTimeTest, EmptyValueSortsFirstAndComparesFieldByField) {
    CBasicDateTime empty, first(100, 1, 1, 0, 0, 0), a(2011, 3, 5, 14, 7, 9), b(2011, 3, 5, 14, 7, 10),
        c(2011, 4, 1, 0, 0, 0);
    EXPECT_FALSE(empty.IsValid());
    // The empty value sorts before the first supported date; other dates compare from the year
    // down to the second.
    EXPECT_EQ(CBasicDateTime::Compare(empty, first), -1);
    EXPECT_EQ(CBasicDateTime::Compare(b, a), 1);
    EXPECT_EQ(CBasicDateTime::Compare(a, a), 0);
    EXPECT_TRUE(empty < first && a < b && b < c && c > a && a <= a && a >= a && a != b && a == a);
}

TEST_F(BasicDateTimeTest, ReadsFieldsAndBrokenDownTimes) {
    CBasicDateTime t(2012, 12, 31, 1, 2, 3);
    WORD y, mo, d, h, mi, s;
    EXPECT_EQ(t.GetDateTime(&y, &mo, &d, &h, &mi, &s), 1);
    EXPECT_EQ(std::vector<WORD>({y, mo, d, h, mi, s}), std::vector<WORD>({2012, 12, 31, 1, 2, 3}));
    // Every output pointer is required: one null pointer makes the call give 0 with a report.
    EXPECT_EQ(t.GetDateTime(&y, &mo, &d, &h, &mi, nullptr), 0);
    EXPECT_EQ(AssertionLines(), std::vector<int>{605});

    EXPECT_EQ(t.GetDayOfYear(), 366);
    // GetDaysSince counts 1 January of the given year as day 1: 2012-12-31 is 366 (2012 is a leap
    // year), 2013-01-01 is 367, and a date before that year gives 0.
    EXPECT_EQ(t.GetDaysSince(2012), 366);
    EXPECT_EQ(CBasicDateTime(2013, 1, 1, 0, 0, 0).GetDaysSince(2012), 367);
    EXPECT_EQ(CBasicDateTime(2012, 1, 1, 0, 0, 0).GetDaysSince(2012), 1);
    EXPECT_EQ(CBasicDateTime(2012, 1, 1, 0, 0, 0).GetDaysSince(2013), 0);

    tm full;
    EXPECT_EQ(t.ToTmFull(&full), 1);
    // struct tm conventions apply: years since 1900, months from 0, weekdays from Sunday as 0 (31
    // December 2012 was a Monday), and day of year from 0.
    EXPECT_EQ(full.tm_year, 112);
    EXPECT_EQ(full.tm_mon, 11);
    EXPECT_EQ(full.tm_mday, 31);
    EXPECT_EQ(full.tm_wday, 1);
    EXPECT_EQ(full.tm_yday, 365);
    EXPECT_EQ(FieldsOf(CBasicDateTime(full)), FieldsOf(t));
    // The empty value fills nothing and gives 0.
    EXPECT_EQ(CBasicDateTime().ToTmFull(&full), 0);

    SYSTEMTIME st;
    EXPECT_EQ(t.ToSystemTime(&st), 1);
    EXPECT_EQ(st.wYear, 2012);
    EXPECT_EQ(st.wSecond, 3);
    // Only whole seconds are kept, so milliseconds are 0.
    EXPECT_EQ(st.wMilliseconds, 0);
    EXPECT_EQ(FieldsOf(CBasicDateTime(st)), FieldsOf(t));
}

TEST_F(BasicDateTimeTest, ConvertsAutomationDates) {
    struct Case {
        double date;
        Fields expected;
    };
    // Day 0 is 1899-12-30 and the fraction is the time of day. For negative values the fraction
    // still counts forward within the day, so -1.25 is 29 December at 06:00, not 28 December at
    // 18:00. 50828.6 seconds round to 50829, which is 14:07:09. Days 60 and 61 are 28 February and
    // 1 March 1900, with no 29 February between them.
    const Case cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}},
        {1.5, {1899, 12, 31, 12, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0}},
        {40607.0 + 50829.0 / 86400.0, {2011, 3, 5, 14, 7, 9}},
        {40607.0 + 50828.6 / 86400.0, {2011, 3, 5, 14, 7, 9}},
        {2958465.0 + 86399.0 / 86400.0, {9999, 12, 31, 23, 59, 59}},
        {-657434.0, {100, 1, 1, 0, 0, 0}},
        {60.0, {1900, 2, 28, 0, 0, 0}},
        {61.0, {1900, 3, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CBasicDateTime t;
        EXPECT_EQ(t.FromOleDate(c.date), 1) << c.date;
        EXPECT_EQ(FieldsOf(t), c.expected) << c.date;
    }
    EXPECT_TRUE(AssertionLines().empty());

    // One day beyond each end of the range, NaN, infinity and a huge negative value all give 0 and
    // empty a value that held a date.
    const double outside[] = {-657435.0, 2958466.0, NAN, INFINITY, -1e300};
    for (double date : outside) {
        CBasicDateTime t(2011, 1, 1, 0, 0, 0);
        EXPECT_EQ(t.FromOleDate(date), 0) << date;
        EXPECT_EQ(t, CBasicDateTime());
    }
}

TEST_F(BasicDateTimeTest, LocalTimeConversionsFollowTheTimeZoneRule) {
    UseCentralEuropeanTime();
    CBasicDateTime winter(2011, 1, 15, 12, 0, 0), summer(2011, 7, 1, 12, 0, 0);
    // Offsets are seconds east of UTC at that date: one hour in winter and two in summer. The
    // empty value gives 0 with a report.
    EXPECT_EQ(winter.GetUtcOffset(), 3600);
    EXPECT_EQ(summer.GetUtcOffset(), 7200);
    EXPECT_EQ(CBasicDateTime().GetUtcOffset(), 0);
    EXPECT_EQ(AssertionLines(), std::vector<int>{785});

    // 2011-07-01 10:00:00 UTC.
    const int64_t summerUtc = 1309514400;
    // ToTime64 reads the fields as local time, so 12:00 in summer time is 10:00 UTC.
    EXPECT_EQ(summer.ToTime64(), summerUtc);
    CBasicDateTime back;
    EXPECT_EQ(back.FromTime64(summerUtc), 1);
    EXPECT_EQ(back, summer);
    EXPECT_EQ(CBasicDateTime().ToTime64(), 0);

    FILETIME ft;
    EXPECT_EQ(summer.ToFileTime(&ft), 1);
    uint64_t ticks = (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
    // File time counts 100-nanosecond ticks: Unix seconds times 10^7, plus the file-time ticks at
    // the Unix epoch.
    EXPECT_EQ(ticks, (uint64_t)summerUtc * 10000000 + KVX_FILETIME_UNIX_EPOCH);
    EXPECT_EQ(CBasicDateTime(ft), summer);

    // Before 1601 there is no file time.
    ft.dwLowDateTime = ft.dwHighDateTime = 7;
    // A failure also zeroes the output, which is why ft is first filled with 7s.
    EXPECT_EQ(CBasicDateTime(1500, 1, 1, 0, 0, 0).ToFileTime(&ft), 0);
    EXPECT_EQ(ft.dwLowDateTime | ft.dwHighDateTime, 0u);

    // Only the all-zero file time is the empty value.
    FILETIME zero {0, 0}, oneTick {1, 0}, highOnly {0, 0x01CC37F0};
    EXPECT_EQ(CBasicDateTime(zero), CBasicDateTime());
    // One tick after the start of 1601 is still the first second in UTC, shown as 01:00:00 in
    // Central European winter time.
    EXPECT_EQ(FieldsOf(CBasicDateTime(oneTick)), (Fields{1601, 1, 1, 1, 0, 0}));
    EXPECT_TRUE(CBasicDateTime(highOnly).IsValid());
}

} // namespace
