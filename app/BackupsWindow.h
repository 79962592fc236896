// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Резервные копии": the backups of the catalogue (local date and time, size, counts of groups
// and shortcuts), a backup made at once, and a restore. A restore asks first, lets the
// window's tables and its shared catalogue lock go, restores as ferlax-db restore does (the
// replaced tables kept as one more backup) and opens the tables again; while another program
// holds the catalogue's lock it says so and changes nothing.

#include <QDialog>
#include <functional>

class IMessageDialog;
class QLabel;
class QPushButton;
class QTreeWidget;

struct TBackupsParts {
    IMessageDialog* Messages = nullptr;
    QString DbDir; // the folder of the tables
    // The program's shared lock on the catalogue let go, and taken again (false: not had).
    std::function<void()> ReleaseLock;
    std::function<bool()> TakeLock;
    // The window's tables closed (a row in editing stored first), and opened again and shown,
    // the selected group and the expanded ones kept where they still exist; after a restore
    // (replaced true) the history of steps goes, since its rows were those of the tables replaced.
    std::function<void()> CloseTables;
    std::function<void(bool replaced)> OpenTables;
};

class TfmBackups : public QDialog {
public:
    TfmBackups(const TBackupsParts& parts, QWidget* parent);
    // Reads the list of backups again, the one with this stamp selected (else the newest).
    void Fill(const QString& select = QString());
    void MakeBackup();
    void Restore();

private:
    TBackupsParts F;
    QLabel* FCaption = nullptr;
    QTreeWidget* FList = nullptr;
    QPushButton* FMake = nullptr;
    QPushButton* FRestore = nullptr;
    QString SelectedStamp() const;
    bool Restored(const QString& stamp, QString& replaced);
};
