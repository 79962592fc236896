// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/search/Search.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Search {

namespace {
const QChar Separator(0xFFFF); // a noncharacter: removed from every text and word
constexpr char SeparatorUtf8[] = "\xEF\xBF\xBF";

} // namespace

QString Fold(const QString& text) {
    QString folded = text.toCaseFolded();
    folded.replace(QChar(0x0451), QChar(0x0435)); // ё -> е
    folded.remove(Separator);
    return folded;
}

QStringList Words(const QString& query) {
    return Fold(query).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TQuery Query(const QString& text) {
    TQuery query;
    for (QString word : Words(text)) {
        if (word.size() > MaxWordLength) {
            // never half a character of two UTF-16 units
            word.truncate(word.at(MaxWordLength - 1).isHighSurrogate() ? MaxWordLength - 1
                                                                       : MaxWordLength);
            query.Cut = true;
        }
        // at most MaxWords are kept, each compared with the word: a paste of any length costs
        // a pass over its words
        bool implied = false;
        for (const QString& kept : std::as_const(query.Words))
            if (kept.contains(word))
                implied = true;
        if (implied)
            continue;
        query.Words.removeIf([&word](const QString& kept) { return word.contains(kept); });
        if (query.Words.size() < MaxWords)
            query.Words.append(word);
        else
            query.Cut = true;
    }
    return query;
}

std::vector<TIndex::TWord> TIndex::Prepare(const QStringList& words) const {
    std::vector<TWord> out;
    out.reserve(size_t(words.size()));
    for (const QString& word : words) {
        TWord w{word.toUtf8(), 0};
        for (qsizetype i = 1; i < w.Bytes.size(); ++i)
            if (FBytes[uchar(w.Bytes[i])] < FBytes[uchar(w.Bytes[w.Rare])])
                w.Rare = i;
        out.push_back(std::move(w));
    }
    return out;
}

// Where the word first occurs in the text at or after `from`; -1 when nowhere. Its rarest byte
// is looked for first (memchr runs through memory many bytes a step), then the whole word.
qsizetype TIndex::Find(QByteArrayView text, qsizetype from, const TWord& word) {
    const qsizetype length = word.Bytes.size();
    if (length == 0)
        return from <= text.size() ? from : -1;
    if (from < 0 || length > text.size() - from)
        return -1;
    const char* const begin = text.data();
    const char* const last = begin + text.size() - length; // the last place the word can start
    const char* at = begin + from;
    const char rare = word.Bytes[word.Rare];
    while (at <= last) {
        const void* hit = std::memchr(at + word.Rare, rare, size_t(last - at) + 1);
        if (!hit)
            return -1;
        const char* start = static_cast<const char*>(hit) - word.Rare;
        if (std::memcmp(start, word.Bytes.constData(), size_t(length)) == 0)
            return start - begin;
        at = start + 1;
    }
    return -1;
}

void TIndex::Clear() {
    FIds.clear();
    FText.clear();
    FStarts.clear();
    std::fill(FBytes.begin(), FBytes.end(), 0);
}

void TIndex::Reserve(int count) {
    FIds.reserve(count);
    FStarts.reserve(size_t(count));
}

QByteArrayView TIndex::TextAt(int position) const {
    const qsizetype begin = FStarts[size_t(position)];
    const qsizetype end =
        size_t(position) + 1 < FStarts.size() ? FStarts[size_t(position) + 1] : FText.size();
    return QByteArrayView(FText.constData() + begin,
                          end - begin - qsizetype(sizeof SeparatorUtf8 - 1));
}

void TIndex::Add(int id, const QString& name, const QString& notes, const QString& path) {
    FIds.append(id);
    FStarts.push_back(FText.size());
    // a line break between the fields: a word never matches across two of them
    const QByteArray text =
        Fold(name + QLatin1Char('\n') + notes + QLatin1Char('\n') + path).toUtf8();
    for (const char c : text)
        ++FBytes[uchar(c)];
    FText += text;
    FText += SeparatorUtf8;
}

bool TIndex::Holds(int position, const std::vector<TWord>& words) const {
    const QByteArrayView text = TextAt(position);
    for (const TWord& word : words)
        if (Find(text, 0, word) < 0)
            return false;
    return true;
}

QVector<int> TIndex::MatchPositions(const QStringList& words) const {
    return MatchPositions(words, 0, Count());
}

QVector<int> TIndex::MatchPositions(const QStringList& words, int first, int last) const {
    QVector<int> found;
    first = qMax(first, 0);
    last = qMin(last, Count());
    if (words.isEmpty() || first >= last)
        return found;
    // the longest word is looked for in the whole text at once; the others in its matches
    std::vector<TWord> rest = Prepare(words);
    const auto longestAt =
        std::max_element(rest.begin(), rest.end(), [](const TWord& a, const TWord& b) {
            return a.Bytes.size() < b.Bytes.size();
        });
    const TWord longest = *longestAt;
    rest.erase(longestAt);
    // the text of the shortcuts first … last - 1
    const auto end = FStarts.begin() + last;
    const QByteArrayView all(FText.constData(), end == FStarts.end() ? FText.size() : *end);
    auto start = FStarts.begin() + first;
    qsizetype from = *start;
    while (true) {
        const qsizetype hit = Find(all, from, longest);
        if (hit < 0)
            break;
        // hits come in order: the shortcut holding this one is at or after the last
        start = std::upper_bound(start, end, hit) - 1;
        const int position = int(start - FStarts.begin());
        if (Holds(position, rest))
            found.append(position);
        ++start;
        if (start == end)
            break;
        from = *start;
    }
    return found;
}

QVector<int> TIndex::PositionsAmong(const QStringList& words, const QVector<int>& positions) const {
    QVector<int> found;
    if (words.isEmpty())
        return found;
    const std::vector<TWord> utf8 = Prepare(words);
    for (int position : positions)
        if (position >= 0 && size_t(position) < FStarts.size() && Holds(position, utf8))
            found.append(position);
    return found;
}

QVector<int> TIndex::Match(const QStringList& words) const {
    QVector<int> ids;
    for (int position : MatchPositions(words))
        ids.append(FIds.at(position));
    return ids;
}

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
