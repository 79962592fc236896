// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every shortcut of the catalogue as finding searches it, read once and kept for as long as the
// catalogue stays as it was read: the quick-open box and the window's find both search it, and
// a write, an undo or a reload marks it for reading again. It holds each shortcut's ID, group,
// its name, notes and path as stored (UTF-8) and their folded text.
// Read() reads it on a thread of its own, through its own connection to the tables, so the
// window answers meanwhile: the rows of the old read are released when it starts (Dropped), and
// the new ones come in when it ends (Arrived) unless the catalogue was marked changed meanwhile,
// when it reads again.
// Among otherwise equal matches the record of use ranks the most often opened first, then the
// latest opened.
#include "catalog/history/Usage.h"
#include "catalog/search/Search.h"
#include "core/Catalogue.h"
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TShortcutIndex : public QObject {
    Q_OBJECT
public:
    // catalogue: the open catalogue, nullptr while none is; usageDir: the folder of the record
    // of use (the catalogue's DB folder), empty for none.
    TShortcutIndex(std::function<TCatalogue*()> catalogue, QString usageDir,
                   QObject* parent = nullptr);
    // A read under way is stopped and waited for.
    ~TShortcutIndex() override;

    // The catalogue may have changed: it is read again (a read under way reads again when it
    // ends).
    void MarkStale();
    bool Stale() const { return FStale; }
    // True while the background read is under way.
    bool Reading() const { return bool(FJob); }
    // Holds the catalogue as it is: neither stale nor being read.
    bool Ready() const { return !FStale && !FJob; }
    // Starts reading the catalogue in the background when it is stale and no read is under
    // way; Arrived or Failed follows. lowPriority: a read nobody waits for yet, beside the user's
    // work.
    void Read(bool lowPriority = false);
    // Reads the catalogue now, on this thread, when it is stale (a background read under way is
    // stopped first); a failed read throws as the read does and leaves the index empty and
    // stale.
    void Update();
    // The rows are dropped (memory back) until the next read.
    void Clear();
    // Tests: runs on the reading thread before each background read, with the flag that says
    // the read is given up (the index is going).
    static void SetBeforeRead(std::function<void(const std::atomic<bool>& stop)> hook);

    const Search::TIndex& Text() const { return FRows.Text; }
    int Count() const { return int(FRows.Ids.size()); }
    qint32 IdAt(int position) const { return FRows.Ids.at(position); }
    qint32 GroupAt(int position) const { return FRows.Groups.at(position); }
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
    // The same read from the catalogue, for while the index is being read.
    QVector<TShortcutRow> LastOpenedRows(int n);
    // The matches in rank order: the recorded ones first (most often, then latest opened), the
    // rest in the order found. Stable: equal ranks keep their order.
    QVector<int> Ranked(const QVector<int>& positions) const;

Q_SIGNALS:
    // The background read ended: the index holds the catalogue (the record of use read too).
    void Arrived();
    // It failed; the index stays empty and stale.
    void Failed(const QString& message);
    // The rows were released for a new read: positions taken from them mean nothing now.
    void Dropped();

public:
    struct TRows {
        Search::TIndex Text;
        QVector<qint32> Ids; // ascending, as the catalogue reads them (UnaddressableId aside)
        QVector<qint32> Groups;
        QByteArray Stored;           // name, notes and path of each row, each ended by a NUL
        std::vector<quint32> Starts; // where each row's fields begin in Stored
    };
    struct TJob;

private:
    std::function<TCatalogue*()> FCatalogue;
    QString FUsageDir;
    bool FStale = true;
    quint64 FChanges = 0; // MarkStale calls so far
    TRows FRows;
    std::shared_ptr<TJob> FJob; // the background read under way
    std::thread FWorker;
    QHash<qint32, TUsage::TRecord> FRecords;
    QVector<int> FRanked;
    QHash<int, int> FRankOf; // position -> place in FRanked
    QString Field(int position, int field) const;
    void RankRecords();
    void StopReading();
    void Landed(const std::shared_ptr<TJob>& job);
};
