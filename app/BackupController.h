// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Резервные копии…" of the menu "Каталог": the window of the catalogue's backups
// (app/BackupsWindow.h). A catalogue on a server has none: the server's own tools back it up.

#include "app/BackupsWindow.h"
#include <QObject>

class QAction;

class TBackupController : public QObject {
    Q_OBJECT
public:
    // parts.DbDir empty: a catalogue on a server, the command disabled.
    TBackupController(const TBackupsParts& parts, QWidget* window, QObject* parent);
    QAction* ShowBackupsAction() const { return FShowBackups; }

public Q_SLOTS:
    void ShowBackups();

private:
    TBackupsParts F;
    QWidget* FWindow;
    QAction* FShowBackups = nullptr;
};
