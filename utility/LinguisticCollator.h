#pragma once
// Linguistic order of texts for a language, ignoring case: accented letters
// sort beside their base letters ("árukötég" before "tankhajó") and each
// language's own letters where that language puts them. The word lists that
// the user sorts by a click use the collator of the user's language
// (ForUser); comparisons that must stay ordinal (the database's matching,
// the row comparator of the shell's records) use CompareTextNoCase of
// UnicodeCase.h instead.
//
// The rules come from ICU. A collator is made once and may be used from
// several threads at once; a language ICU cannot open falls back to the
// ordinal case-insensitive order.

#include <memory>
#include <string>

class CLinguisticCollator {
public:
    // locale: a POSIX locale name ("hu_HU.UTF-8", "de_DE@euro", "el_GR") or
    // a language code ("ru"); empty, "C" and "POSIX" give the rules common
    // to all languages.
    explicit CLinguisticCollator(const char* locale);
    ~CLinguisticCollator();
    CLinguisticCollator(const CLinguisticCollator&) = delete;
    CLinguisticCollator& operator=(const CLinguisticCollator&) = delete;

    // The collator of the user's language: the first of LC_ALL, LC_COLLATE
    // and LANG that is set, read once.
    static const CLinguisticCollator& ForUser();

    // < 0, 0 or > 0; texts that differ only in case compare equal. Null is
    // ordered as the empty text.
    int Compare(const wchar_t* a, const wchar_t* b) const;
    // A key that compares (as bytes, std::string's operator<) as the text
    // does with Compare: for sorting many rows, each text is turned into a
    // key once.
    std::string SortKey(const wchar_t* text) const;
    // False when ICU had no rules to open: Compare is then ordinal.
    bool IsLinguistic() const { return m_collator != nullptr; }

private:
    struct Collator;
    Collator* m_collator = nullptr;
};

// CLinguisticCollator::ForUser().Compare(a, b).
int CompareTextLinguistic(const wchar_t* a, const wchar_t* b);
