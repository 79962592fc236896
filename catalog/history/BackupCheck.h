// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What backups and restores share inside catalog/history (not for other folders): how one
// backup waits, and the rule of Faults (catalog/history/Backup.h) applied with that wait.

#include "catalog/history/Backup.h"
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

namespace Backup::Detail {

// One line of a fault: the file and what is wrong with it.
inline QString Fault(const QString& file, const QString& message) {
    return file + QStringLiteral(": ") + message;
}

// The file of this name in folder.
inline QString In(const QString& folder, const char* table) {
    return folder + QLatin1Char('/') + QLatin1String(table);
}

// The waits of one backup: a fixed deadline, or the shared ones of a backup made beside the
// program's work (TWaits).
class TWaitRule {
public:
    explicit TWaitRule(const QDeadlineTimer& until) : FFixed(until) {}
    explicit TWaitRule(const TWaits& waits) : FWaits(waits) {}
    bool Stopped() const { return FWaits.Stop && FWaits.Stop->load(); }
    QDeadlineTimer Until() const {
        if (!FWaits.Until)
            return FFixed;
        QDeadlineTimer until;
        until.setDeadline(FWaits.Until->load());
        return until;
    }
    bool Expired() const { return Stopped() || Until().hasExpired(); }
    bool Stoppable() const { return FWaits.Stop; }
    // Pages a step of the copy takes: all at once, or blocks between which a stop is seen.
    int PagesPerStep() const { return Stoppable() ? 256 : -1; }

private:
    QDeadlineTimer FFixed;
    TWaits FWaits;
};

// Faults, waiting up to busyMs for a table another program holds.
QStringList FaultsWaiting(const QString& folder, int busyMs, const TWaitRule* rule = nullptr);

} // namespace Backup::Detail
