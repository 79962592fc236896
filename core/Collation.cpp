// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Collation.h"

#include <QCollator>

#include <unicode/ucol.h>

// Sets up two ways of ordering captions that have to agree: a shared QCollator for comparing
// pairs, and ICU keys that are compared as bytes. Both treat digit runs as numbers and count
// punctuation, so an option changed in one must be changed in the other. UserCollator() takes its
// locale from CollationLocale(), while TKeyCollator uses the one its caller passes.
QLocale CollationLocale() {
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    return locale;
}

TKeyCollator::TKeyCollator(const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    FCollator = ucol_open(locale.name().toLatin1().constData(), &status);
    if (U_FAILURE(status) && FCollator) {
        ucol_close(FCollator);
        FCollator = nullptr;
    }
    if (!FCollator)
        return;
    // ucol_open() can leave a warning here, such as a fallback to the default locale, which is no
    // failure.
    status = U_ZERO_ERROR;
    ucol_setAttribute(FCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(FCollator, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(FCollator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(FCollator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
}

TKeyCollator::~TKeyCollator() {
    if (FCollator)
        ucol_close(FCollator);
}

void TKeyCollator::AppendKey(const QString& text, std::vector<unsigned char>& keys) const {
    const size_t at = keys.size();
    if (!FCollator) {
        for (QChar c : text) {
            // High byte first, so that comparing bytes gives code unit order: U+044F becomes 04
            // 4F.
            keys.push_back(static_cast<unsigned char>(c.unicode() >> 8));
            keys.push_back(static_cast<unsigned char>(c.unicode() & 0xff));
        }
        return;
    }
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const int length = int(text.size());
    // A first guess at the size: 10 characters get 56 bytes. If the key is longer, ICU returns the
    // full length needed and the second call repeats the work with exactly that room.
    keys.resize(at + size_t(length) * 4 + 16);
    int32_t need =
        ucol_getSortKey(FCollator, chars, length, keys.data() + at, int32_t(keys.size() - at));
    if (size_t(need) > keys.size() - at) {
        keys.resize(at + size_t(need));
        need = ucol_getSortKey(FCollator, chars, length, keys.data() + at, need);
    }
    keys.resize(at + size_t(need));
}

const QCollator& UserCollator() {
    static QCollator collator;
    static QString localeName;
    static bool ready = false;
    const QLocale locale = CollationLocale();
    // Rebuilt when the locale's name changes, so a reference held by a caller then compares by the
    // new rules.
    if (!ready || locale.name() != localeName) {
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        collator.setNumericMode(true);
        collator.setIgnorePunctuation(false);
        localeName = locale.name();
        ready = true;
    }
    return collator;
}
