// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TShortcutController, the shortcut pane's commands as actions: adding, editing, deleting and
// moving shortcuts, opening them (also with another application), showing a shortcut's file in
// its folder, copying paths, the list's four view styles, and files dropped from the file
// manager. The speed buttons, the keys and the context menu all run these actions; the list's
// presenter (TShortcutList) fills and follows the list.

#include "platform/Platform.h"
#include "shortcuts/ShortcutList.h"
#include <QObject>
#include <QStringList>

class QAction;
class QActionGroup;
class QMenu;
class QMimeData;

class TShortcutController : public QObject {
    Q_OBJECT
public:
    // parent: the window, which owns the controller and so finds its actions by objectName.
    TShortcutController(const TShortcutPane& pane, QObject* parent);
    ~TShortcutController() override;

    TShortcutList& List() const { return *FList; }

    QAction* AddShortcutAction() const { return actionAddShortcut; }
    QAction* EditShortcutAction() const { return actionEditShortcut; }
    QAction* DeleteShortcutAction() const { return actionDeleteShortcut; }
    QAction* MoveShortcutAction() const { return actionMoveShortcut; }
    QAction* OpenShortcutAction() const { return actionOpenShortcut; }

    // The shortcut menu's own items, from "Открыть" down to "Удалить": opening (the default
    // item), with another application, the folder, copying the paths, editing, moving and
    // deleting.
    void AddShortcutMenuItems(QMenu* menu);

    // Files dropped from the file manager anywhere on the window become shortcuts of the
    // selected group; false when the drop holds none.
    bool DropFiles(const QMimeData* mime);
    // Stores groupId as the group of every selected shortcut, all rows in one transaction; on a
    // failure nothing is moved and the failure goes on. Returns the captions of the selected
    // shortcuts whose rows another program deleted; changed gets those whose rows are no
    // longer what the list shows (left alone).
    QStringList MoveSelectedTo(qint32 groupId, QStringList& changed);
    // Opens one shortcut's document; a failure is shown, a missing file offers the mends.
    void OpenShortcut(TListItem* item);
    // The message of a document that could not be opened; none when it opened.
    void SayOpenFailure(TOpenResult result, const QString& path);
    // The view style the list's Tag holds (read from the settings) takes effect; a Tag outside
    // the four styles changes nothing.
    void ApplyViewStyle();

public Q_SLOTS:
    void AddShortcut();
    void EditShortcut();
    void DeleteShortcuts();
    void MoveShortcuts();
    // A copy of the selected shortcut, named "… (копия)", in the same group; it is selected.
    void DuplicateShortcut();
    // Enter: opens every selected shortcut, in display order.
    void OpenShortcuts();
    // A double click: opens the first selected shortcut.
    void OpenSelectedShortcut();
    void OpenWith(const QString& appId, const QString& appName);
    // "Другое приложение…": the list of every application, then opens with the one chosen.
    void OpenWithOther();
    void ShowInFolder();
    // The clipboard gets the selected shortcuts' paths as text and as a URI list.
    void CopyPaths();
    // 0 large icons, 1 small icons, 2 list, 3 table.
    void ShowViewStyle(int style);

private:
    TShortcutPane FPane;
    TShortcutList* FList = nullptr;
    // The delete into the bin of the catalogue folder bin, one step of the history.
    void DeleteIntoBin(const QVector<TShownShortcut>& shown, const QString& bin);

    QAction* actionAddShortcut = nullptr;
    QAction* actionEditShortcut = nullptr;
    QAction* actionDeleteShortcut = nullptr;
    QAction* actionMoveShortcut = nullptr;
    QAction* actionDuplicateShortcut = nullptr;
    QAction* actionOpenShortcut = nullptr;
    QAction* actionOpenWithOther = nullptr;
    QAction* actionShowInFolder = nullptr;
    QAction* actionCopyPath = nullptr;
    QActionGroup* FViewStyles = nullptr;
    QAction* FViewActions[4] = {}; // actionViewLargeIcons, …SmallIcons, …List, …Table

    void CreateActions();
    // Adding (no row) and editing (the selected row) share the dialog and the store.
    void EditRow(TRowEdit edit);
};
