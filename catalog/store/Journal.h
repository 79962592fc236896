// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The journal of stored rows: every committed post and delete of a table that has a journal
// leaves the row's image before and after the write, found by the row's ID. Rows of a batch are
// handed over together when the batch is committed, and never when it is rolled back.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

// One stored row: the value of every column as the file holds it (a null QVariant for NULL,
// qint64, double, QString or QByteArray).
using TRowImage = QVariantList;

struct TJournalEntry {
    QString File;        // the table file
    QString Table;       // the SQL table in it
    QStringList Columns; // the images' columns, "ID" among them
    qint64 Id = 0;
    std::optional<TRowImage> Before; // none: the write added the row
    std::optional<TRowImage> After;  // none: the write deleted the row

    // The value of a column of the image, or a null value when the image lacks it.
    QVariant Value(const std::optional<TRowImage>& image, const QString& column) const;
};

// Two values are the same when their types and values are: 1 and "1" differ.
bool SameValue(const QVariant& a, const QVariant& b);
bool SameImage(const std::optional<TRowImage>& a, const std::optional<TRowImage>& b);

class TJournal {
public:
    virtual ~TJournal() = default;
    // Committed writes, in the order they were made.
    virtual void Record(const QVector<TJournalEntry>& entries) = 0;
};
