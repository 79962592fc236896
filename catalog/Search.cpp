// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/Search.h"

#include <algorithm>

namespace Search {

namespace {
// No folded text and no query word can contain it, so a hit cannot run from one entry into the
// next.
const QChar Separator(0xFFFF); // a noncharacter: removed from every text and word
} // namespace

// Indexed text and query words both pass through here, so a plain comparison is enough: "Ёлка" and
// "елка" both end as "елка". Case folding comes first, which leaves only the small letter to
// replace.
QString Fold(const QString& text) {
    QString folded = text.toCaseFolded();
    folded.replace(QChar(0x0451), QChar(0x0435)); // ё -> е
    folded.remove(Separator);
    return folded;
}

// simplified() turns line breaks into spaces, so a word never holds the break that Add puts
// between fields.
QStringList Words(const QString& query) {
    return Fold(query).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void TIndex::Clear() {
    FIds.clear();
    FText.clear();
    FStarts.clear();
}

void TIndex::Reserve(int count) {
    FIds.reserve(count);
    FStarts.reserve(count);
}

// The end is one short of the next start, which leaves the separator out: with starts 0 and 10,
// entry 0 is characters 0 to 8.
QStringView TIndex::TextAt(int position) const {
    const qsizetype begin = FStarts.at(position);
    const qsizetype end =
        position + 1 < FStarts.size() ? FStarts.at(position + 1) - 1 : FText.size() - 1;
    return QStringView(FText).mid(begin, end - begin);
}

void TIndex::Add(int id, const QString& name, const QString& notes, const QString& path) {
    FIds.append(id);
    FStarts.append(FText.size());
    // a line break between the fields: a word never matches across two of them
    FText += Fold(name + QLatin1Char('\n') + notes + QLatin1Char('\n') + path);
    FText += Separator;
}

bool TIndex::Holds(int position, const QStringList& words) const {
    const QStringView text = TextAt(position);
    for (const QString& word : words)
        if (!text.contains(word))
            return false;
    return true;
}

// Positions come out ascending and without repeats. With starts 0, 10 and 25, a hit at 12 has its
// upper bound at index 2, so it belongs to position 1.
QVector<int> TIndex::MatchPositions(const QStringList& words) const {
    QVector<int> found;
    if (words.isEmpty())
        return found;
    // the longest word is looked for in the whole text at once; the others in its matches
    const QString& longest =
        *std::max_element(words.begin(), words.end(),
                          [](const QString& a, const QString& b) { return a.size() < b.size(); });
    const QStringView all(FText);
    qsizetype from = 0;
    while (true) {
        const qsizetype hit = all.indexOf(longest, from);
        if (hit < 0)
            break;
        const int position =
            int(std::upper_bound(FStarts.begin(), FStarts.end(), hit) - FStarts.begin()) - 1;
        if (Holds(position, words))
            found.append(position);
        // One hit settles the entry, so the scan goes on at the next one.
        from = position + 1 < FStarts.size() ? FStarts.at(position + 1) : FText.size();
    }
    return found;
}

// Keeps the order of the given positions and passes over those outside the index.
QVector<int> TIndex::PositionsAmong(const QStringList& words, const QVector<int>& positions) const {
    QVector<int> found;
    if (words.isEmpty())
        return found;
    for (int position : positions)
        if (position >= 0 && position < FStarts.size() && Holds(position, words))
            found.append(position);
    return found;
}

QVector<int> TIndex::Match(const QStringList& words) const {
    QVector<int> ids;
    for (int position : MatchPositions(words))
        ids.append(FIds.at(position));
    return ids;
}

// True when every earlier word lies inside some later word, as "re" does in "red": whatever
// matches the later words then also matched the earlier ones. An empty earlier query matched
// nothing, so there is no result to narrow.
bool Narrows(const QStringList& earlier, const QStringList& later) {
    if (earlier.isEmpty())
        return false;
    for (const QString& word : earlier) {
        bool kept = false;
        for (const QString& next : later)
            if (next.contains(word))
                kept = true;
        if (!kept)
            return false;
    }
    return true;
}

} // namespace Search
