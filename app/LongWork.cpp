// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LongWork.h"
#include "catalog/store/BusyWait.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <climits>
#include <exception>
#include <thread>

namespace {
// The progress window comes after this long, and is refreshed this often.
constexpr qint64 ShowAfterMs = 300;
constexpr int RefreshMs = 40;
} // namespace

void TWorkProgress::CheckCancelled() const {
    if (Cancelled.load())
        throw TWorkCancelled{};
}

void RunLongWork(QWidget* parent, const std::function<QString(const TWorkProgress&)>& text,
                 bool cancellable, const std::function<void(TWorkProgress&)>& work) {
    TWorkProgress progress;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
    });
    QElapsedTimer since;
    since.start();
    // At first nothing but painting and timers: input waits, as during a batch's waits, and a
    // short work ends before any window comes.
    while (!done.load() && since.elapsed() < ShowAfterMs) {
        TKeepAlive::Process();
        if (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!done.load()) {
        // Then a modal window over the main one: the main window takes no input, its own
        // close included, while the tray and the progress window's "Отмена" answer.
        QProgressDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("fmWorkProgress"));
        dialog.setWindowTitle(QApplication::applicationName());
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(INT_MAX); // shown here, not by its own timer
        dialog.setMinimumWidth(360);
        if (cancellable)
            dialog.setCancelButtonText(QStringLiteral("Отмена"));
        else
            dialog.setCancelButton(nullptr);
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
            progress.Cancelled.store(true);
            if (auto* button = dialog.findChild<QPushButton*>())
                button->setEnabled(false);
        });
        QEventLoop loop;
        QTimer tick;
        const auto refresh = [&] {
            if (done.load()) {
                loop.quit();
                return;
            }
            const int percent = progress.Percent.load();
            if (percent < 0)
                dialog.setRange(0, 0);
            else {
                dialog.setRange(0, 100);
                dialog.setValue(percent);
            }
            dialog.setLabelText(progress.Cancelled.load() ? QStringLiteral("Отмена…")
                                                          : text(progress));
        };
        QObject::connect(&tick, &QTimer::timeout, &loop, refresh);
        refresh();
        dialog.show();
        tick.start(RefreshMs);
        if (!done.load())
            loop.exec();
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
