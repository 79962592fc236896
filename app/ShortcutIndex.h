// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every shortcut of the catalogue as finding searches it, read once and kept for as long as the
// catalogue stays as it was read: the quick-open box and the window's find both search it, and
// a write, an undo or a reload marks it for reading again at its next use. It holds each
// shortcut's ID, group, its name, notes and path as stored (UTF-8) and their folded text.
// Among otherwise equal matches the record of use ranks the most often opened first, then the
// latest opened.
#include "catalog/history/Usage.h"
#include "catalog/search/Search.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <vector>

class TCatalogue;

class TShortcutIndex {
public:
    // catalogue: the open catalogue, nullptr while none is; usageDir: the folder of the record
    // of use (the catalogue's DB folder), empty for none.
    TShortcutIndex(std::function<TCatalogue*()> catalogue, QString usageDir);
    ~TShortcutIndex();

    // The catalogue may have changed: the next Update reads it again.
    void MarkStale() { FStale = true; }
    bool Stale() const { return FStale; }
    // Reads the catalogue when it is stale; a failed read throws as the read does and leaves
    // the index empty and stale.
    void Update();
    // The rows are dropped (memory back) until the next Update.
    void Clear();

    const Search::TIndex& Text() const { return FText; }
    int Count() const { return int(FIds.size()); }
    qint32 IdAt(int position) const { return FIds.at(position); }
    qint32 GroupAt(int position) const { return FGroups.at(position); }
    QString NameAt(int position) const { return Field(position, 0); }
    QString NotesAt(int position) const { return Field(position, 1); }
    QString PathAt(int position) const { return Field(position, 2); }
    // The position of a shortcut by its ID; -1 when the index holds none.
    int PositionOf(qint32 id) const;

    // The record of use read again (cheap: it holds only opened shortcuts).
    void ReadUsage();
    // The positions of the recorded shortcuts, the most often opened first, then the latest;
    // and the last n opened, the latest first (positions; those not in the catalogue left out).
    const QVector<int>& RankedPositions() const { return FRanked; }
    QVector<int> LastOpened(int n);
    // The matches in rank order: the recorded ones first (most often, then latest opened), the
    // rest in the order found. Stable: equal ranks keep their order.
    QVector<int> Ranked(const QVector<int>& positions) const;

private:
    std::function<TCatalogue*()> FCatalogue;
    QString FUsageDir;
    bool FStale = true;
    Search::TIndex FText;
    QVector<qint32> FIds; // ascending, as the catalogue reads them (UnaddressableId aside)
    QVector<qint32> FGroups;
    QByteArray FStored;              // name, notes and path of each row, each ended by a NUL
    std::vector<quint32> FRowStarts; // where each row's fields begin in FStored
    QHash<qint32, TUsage::TRecord> FRecords;
    QVector<int> FRanked;
    QHash<int, int> FRankOf; // position -> place in FRanked
    QString Field(int position, int field) const;
    void RankRecords();
};
