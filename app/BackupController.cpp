// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BackupController.h"
#include <QAction>

// Offers the catalogue's backups as one action, which runs their window with the parts copied here
// at construction.
TBackupController::TBackupController(const TBackupsParts& parts, QWidget* window, QObject* parent)
    : QObject(parent), F(parts), FWindow(window) {
    setObjectName(QStringLiteral("BackupController"));
    FShowBackups = new QAction(QIcon::fromTheme(QStringLiteral("document-save-as")),
                               QStringLiteral("Резервные копии…"), this);
    FShowBackups->setObjectName(QStringLiteral("actionShowBackups"));
    FShowBackups->setStatusTip(QStringLiteral("Резервные копии каталога: сделать копию сейчас или "
                                              "восстановить каталог из копии"));
    connect(FShowBackups, &QAction::triggered, this, &TBackupController::ShowBackups);
    // The action stays in place, greyed, and its status tip gives the reason.
    if (F.DbDir.isEmpty()) {
        FShowBackups->setEnabled(false);
        FShowBackups->setStatusTip(QStringLiteral("Каталог на сервере копируется средствами "
                                                  "сервера"));
    }
}

void TBackupController::ShowBackups() {
    // A new window for each call reads the list of backups afresh; exec holds it here until it is
    // closed.
    TfmBackups window(F, FWindow);
    window.exec();
}
