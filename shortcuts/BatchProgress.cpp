// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/BatchProgress.h"

#include "catalog/store/BusyWait.h"
#include <QCoreApplication>
#include <QProgressDialog>

namespace {
// A batch shows its window after this long, and refreshes it (and the program) this often.
constexpr qint64 ShowAfterMs = 300;
constexpr qint64 RefreshMs = 40;
} // namespace

TBatchProgress::TBatchProgress(QWidget* parent, QString text, int total)
    : FParent(parent), FText(std::move(text)), FTotal(total) {
    FSince.start();
}

TBatchProgress::~TBatchProgress() = default;

void TBatchProgress::Step() {
    ++FDone;
    const qint64 now = FSince.elapsed();
    if (now < ShowAfterMs || now - FLastShown < RefreshMs)
        return;
    FLastShown = now;
    if (!FDialog) {
        FDialog = std::make_unique<QProgressDialog>(FParent);
        FDialog->setObjectName(QStringLiteral("fmProgress"));
        FDialog->setWindowTitle(QCoreApplication::applicationName());
        // Not modal: a modal progress window runs every pending event, input included, from
        // each update; the program is kept alive through TKeepAlive instead, without input.
        FDialog->setWindowModality(Qt::NonModal);
        FDialog->setCancelButton(nullptr);
        FDialog->setAutoClose(false);
        FDialog->setAutoReset(false);
        FDialog->setMinimumDuration(0);
        FDialog->setRange(0, FTotal);
        FDialog->show();
    }
    FDialog->setLabelText(FText.arg(FDone).arg(FTotal));
    FDialog->setValue(FDone);
    TKeepAlive::Process();
}
