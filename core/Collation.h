// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The collation of captions: Qt's collator for comparing two, and ICU sort keys for sorting many
// at once in the same order.

#include <QLocale>
#include <QString>
#include <vector>

class QCollator;
struct UCollator;

// The locale captions are collated in: the user's, or Russian where none is set (C, POSIX).
QLocale CollationLocale();

// The user's locale, case-sensitive, lower case before upper case, digit runs compared as
// numbers ("Акт 2" before "Акт 10"). Where no locale is set (the C or POSIX locale) the
// collation of the program's own language, Russian, is used, so captions never fall back to
// code-point order.
const QCollator& UserCollator();

// ICU sort keys that order as UserCollator() compares: case-sensitive, digit runs as numbers.
class TKeyCollator {
public:
    explicit TKeyCollator(const QLocale& locale);
    ~TKeyCollator();
    TKeyCollator(const TKeyCollator&) = delete;
    TKeyCollator& operator=(const TKeyCollator&) = delete;

    // The sort key of `text` appended to `keys`; without ICU the UTF-16 code units stand in.
    void AppendKey(const QString& text, std::vector<unsigned char>& keys) const;

private:
    UCollator* FCollator = nullptr;
};
