// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ShownText.h"

namespace ShownText {

namespace {
// The mark of a direction control: its usual abbreviation; empty for any other character.
QString MarkOf(QChar c) {
    // The cases cover the same twelve code points as IsDirectionControl. A character added there
    // but not here would show as an empty pair of brackets, so the two change together.
    switch (c.unicode()) {
    case 0x061C:
        return QStringLiteral("ALM");
    case 0x200E:
        return QStringLiteral("LRM");
    case 0x200F:
        return QStringLiteral("RLM");
    case 0x202A:
        return QStringLiteral("LRE");
    case 0x202B:
        return QStringLiteral("RLE");
    case 0x202C:
        return QStringLiteral("PDF");
    case 0x202D:
        return QStringLiteral("LRO");
    case 0x202E:
        return QStringLiteral("RLO");
    case 0x2066:
        return QStringLiteral("LRI");
    case 0x2067:
        return QStringLiteral("RLI");
    case 0x2068:
        return QStringLiteral("FSI");
    case 0x2069:
        return QStringLiteral("PDI");
    default:
        return {};
    }
}
} // namespace

bool IsDirectionControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

QString Visible(const QString& text) {
    qsizetype first = 0;
    // Stops at the first control; in "ab" followed by U+202E, first ends at 2, and "ab" is later
    // copied in one piece.
    while (first < text.size() && !IsDirectionControl(text.at(first)))
        ++first;
    if (first == text.size())
        return text; // the usual case: nothing to mark, no copy
    QString out = text.left(first);
    // A control grows from one character to five, so "a", U+202E, "b" becomes seven characters.
    // Positions in the result therefore do not match positions in the stored text.
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsDirectionControl(c))
            out += QChar(0x27E8) + MarkOf(c) + QChar(0x27E9);
        else
            out += c;
    }
    return out;
}

QString MenuText(const QString& text) {
    QString out = Visible(text);
    // Doubling comes after marking, and the marks hold no "&", so the order cannot spoil them;
    // "A&B" becomes "A&&B".
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

} // namespace ShownText

QString TShownTextDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    // Only the displayed string passes through Visible; the value in the model is left as it is.
    return ShownText::Visible(QStyledItemDelegate::displayText(value, locale));
}
