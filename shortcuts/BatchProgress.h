// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress of a long batch of rows (a big drop, deleting or moving many shortcuts): a small
// window with the count, shown once the batch has run a moment, and the program kept painting
// between the rows. It takes no input: the batch cannot be interrupted half-stored.

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

class TBatchProgress {
public:
    // text holds "%1" for the rows done and "%2" for the total.
    TBatchProgress(QWidget* parent, QString text, int total);
    ~TBatchProgress();
    // One more row done.
    void Step();
    // Rows done so far.
    int Done() const { return FDone; }

private:
    QWidget* FParent;
    QString FText;
    int FTotal;
    int FDone = 0;
    QElapsedTimer FSince;
    qint64 FLastShown = 0;
    std::unique_ptr<QProgressDialog> FDialog;
};
