// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Long work over whole files (an import, an export, a backup, a restore) on a thread of its
// own, the window painting meanwhile: for a moment nothing takes input (as a batch's waits),
// then a modal progress window over the window says how far the work has come and, where the
// work allows it, offers "Отмена".

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

// What the work and the progress window share.
struct TWorkProgress {
    std::atomic<int> Percent{-1}; // -1: unknown (the window shows a moving bar)
    std::atomic<qint64> Count{0};
    std::atomic<int> Phase{0};
    std::atomic<bool> Cancelled{false};
    // Throws TWorkCancelled once "Отмена" was pressed: the work's hooks call it.
    void CheckCancelled() const;
};

// Thrown by CheckCancelled: the work gave up, leaving everything as it was.
struct TWorkCancelled {};

// Runs work(progress) on a thread of its own and returns when it ends; an exception it throws
// is thrown again here, on the interface thread. text(progress) is the progress window's line,
// read as it is refreshed. The progress window has objectName "fmWorkProgress".
void RunLongWork(QWidget* parent, const std::function<QString(const TWorkProgress&)>& text,
                 bool cancellable, const std::function<void(TWorkProgress&)>& work);
