// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of use of a catalogue folder's shortcuts: when each was added and last opened, and
// how often it was opened, kept by shortcut ID in a file of its own beside the tables,
// DB/Usage.db, never in the tables. A shortcut added before the record was kept, or by another
// program, has no time of adding: it is unknown. The file is made on the first note; without
// it nothing is known. Each note is one transaction; every failure throws EDatabaseError.
#include "catalog/store/DatabaseError.h"
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

namespace SideFile {
class TConnection;
}

class TUsage {
public:
    // The record of dbDir; the file is opened at the first call that needs it.
    explicit TUsage(QString dbDir);
    ~TUsage();
    TUsage(const TUsage&) = delete;
    TUsage& operator=(const TUsage&) = delete;

    static const char* const SchemaSql;
    static QString FileName(const QString& dbDir); // dbDir + "/Usage.db"

    struct TRecord {
        QDateTime Added;  // UTC; invalid: unknown
        QDateTime Opened; // UTC; invalid: never opened
        int Opens = 0;
    };

    // The shortcuts were opened (once each) at when.
    void NoteOpened(const QVector<qint32>& ids,
                    const QDateTime& when = QDateTime::currentDateTimeUtc());
    // The shortcuts were added at when.
    void NoteAdded(const QVector<qint32>& ids,
                   const QDateTime& when = QDateTime::currentDateTimeUtc());
    // The IDs of the last n shortcuts opened, the latest first.
    QVector<qint32> LastOpened(int n);
    // What is known of the shortcuts; a shortcut nothing is known of is left out.
    QHash<qint32, TRecord> Records(const QVector<qint32>& ids);
    // Every record, in one scan: for a list of many shortcuts (a big group's table view),
    // cheaper than a lookup each.
    QHash<qint32, TRecord> AllRecords();
    // Forgets the shortcuts whose rows are no longer in the catalogue's Docs.db nor in its
    // recycle bin; returns how many.
    int Forget();

    // The order in which to show matches that are otherwise equal: the most often opened
    // first, then the latest opened, the rest as they came (positions into ids).
    QVector<int> RankOrder(const QVector<qint32>& ids);
    static QVector<int> RankOrder(const QVector<qint32>& ids,
                                  const QHash<qint32, TRecord>& records);

private:
    QString FDbDir;
    std::unique_ptr<SideFile::TConnection> FConnection;
    SideFile::TConnection* Connection(bool create);
    void Note(const QVector<qint32>& ids, const QDateTime& when, const char* sql);
};
