// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding shortcuts by what the user types: every word of the query must appear, in any order,
// in the shortcut's name, notes or path; letter case is ignored and "ё" matches "е".

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace Search {

// The text as it is compared: case-folded, "ё" as "е".
QString Fold(const QString& text);
// The words of a query, folded; empty for a query of blanks.
QStringList Words(const QString& query);

// The most words a query looks for. Each word is looked for in the text of every shortcut, so
// their number bounds what one keystroke costs; sixteen is far more than a person types to narrow
// a search, and a pasted text of thousands of words would otherwise be looked for word by word.
constexpr int MaxWords = 16;
// The longest word looked for, in characters: longer than a file's path may be (255 bytes a
// name on the common file systems); a longer word is looked for by its start.
constexpr int MaxWordLength = 256;

// A query as it is looked for: its words each once, none that lies inside another (that one's
// matches hold it), the first MaxWords of them, each cut to MaxWordLength. Cut says that words
// were left out or cut: the matches are then those of the shorter query, a wider set.
struct TQuery {
    QStringList Words;
    bool Cut = false;
};
TQuery Query(const QString& text);

// The shortcuts of a catalogue as they are searched.
class TIndex {
public:
    void Clear();
    void Reserve(int count);
    void Add(int id, const QString& name, const QString& notes, const QString& path);
    int Count() const { return int(FIds.size()); }
    // The IDs of the shortcuts that hold every word, in the order they were added; nothing for
    // no words.
    QVector<int> Match(const QStringList& words) const;
    // The positions (order of adding) of the matches.
    QVector<int> MatchPositions(const QStringList& words) const;
    // The same among the positions first … last - 1 only: a long search in slices.
    QVector<int> MatchPositions(const QStringList& words, int first, int last) const;
    // The same, searching only among the positions given (a narrower query after a wider one).
    QVector<int> PositionsAmong(const QStringList& words, const QVector<int>& positions) const;
    int IdAt(int position) const { return FIds.at(position); }

private:
    QVector<int> FIds;
    // the folded name, notes and path of every shortcut in UTF-8, one after the other, each
    // ended by a separator that no word holds: one scan of it finds a word in every shortcut at
    // once (a byte match of a whole UTF-8 word is a match of its letters)
    QByteArray FText;
    std::vector<qsizetype> FStarts; // where each shortcut's text begins
    std::vector<qsizetype> FBytes = std::vector<qsizetype>(256); // how often each byte occurs
    // A word as it is looked for: its bytes, and which of them is the rarest in the text (the
    // one a scan looks for first).
    struct TWord {
        QByteArray Bytes;
        qsizetype Rare = 0;
    };
    std::vector<TWord> Prepare(const QStringList& words) const;
    static qsizetype Find(QByteArrayView text, qsizetype from, const TWord& word);
    QByteArrayView TextAt(int position) const;
    bool Holds(int position, const std::vector<TWord>& words) const;
};

// True when each word of the earlier query lies inside some word of the later one: the later
// query's matches are then among the earlier one's.
bool Narrows(const QStringList& earlier, const QStringList& later);

} // namespace Search
