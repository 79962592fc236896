// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window "Проверка ярлыков": every shortcut of the catalogue is checked in the background
// (with progress; the check can be stopped), and the broken ones are listed with their group
// and path, for the main window's commands that mend them.

#include <QDialog>
#include <QString>
#include <QVector>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TPathChecker;

struct TBrokenShortcut {
    int Id = 0;
    QString Caption;
    QString Group; // its place in the tree, "Письма / Старые"
    QString Path;
};

class TfmBrokenShortcuts : public QDialog {
    Q_OBJECT
public:
    // A command over the selected broken shortcuts: the IDs it mended or deleted.
    using TCommand = std::function<QVector<int>(const QVector<TBrokenShortcut>&, QWidget*)>;
    TfmBrokenShortcuts(QVector<TBrokenShortcut> shortcuts, TCommand repoint, TCommand search,
                       TCommand remove, QWidget* parent);
    ~TfmBrokenShortcuts() override;

    // The broken shortcuts listed, in list order.
    QVector<TBrokenShortcut> Listed() const;
    bool Checking() const;
    // Not while a command runs.
    void reject() override;

private:
    QVector<TBrokenShortcut> FAll;
    QVector<TBrokenShortcut> FBroken;
    int FChecked = 0;
    int FUnanswered = 0;
    TPathChecker* FChecker = nullptr;
    QTreeWidget* FList = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FState = nullptr;
    QPushButton* FStop = nullptr;
    QPushButton* FRepoint = nullptr;
    QPushButton* FSearch = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FClose = nullptr;
    bool FBusy = false; // a command runs
    void Run(const TCommand& command);
    void ShowState();
    void UpdateButtons();
};
