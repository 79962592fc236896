// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: a catalogue the login may read and not change (a reader's on a server): the commands
// that would change it are disabled, each saying why on the status bar, nothing is taken when
// dropped, and the status bar says the catalogue is read-only.
#include "app/Main.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include <QAction>
#include <QActionGroup>

QString TfmMain::ReadOnlyText() {
    return QStringLiteral("Каталог только для чтения");
}

void TfmMain::ApplyReadOnly() {
    if (!FCatalogue || !TSession::Default().IsServerAlias(QStringLiteral("Ferlax")))
        return;
    try {
        FReadOnly = Catalog::ReadOnly(QStringLiteral("Ferlax"));
    } catch (const std::exception&) {
        // the server could not say: the commands stay, and the server refuses what it must
        FReadOnly = false;
    }
    if (!FReadOnly)
        return;
    // Actions of a disabled group stay disabled whatever their controller sets.
    auto* edits = new QActionGroup(this);
    edits->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    const QString why =
        QStringLiteral("Недоступно: каталог открыт только для чтения (учётной записи не даны "
                       "права на изменение таблиц)");
    for (const char* name :
         {"actionAddShortcut", "actionEditShortcut", "actionDeleteShortcut", "actionMoveShortcut",
          "actionDuplicateShortcut", "actionAddGroup", "actionEditGroup", "actionDeleteGroup",
          "actionMoveGroup", "actionUndo", "actionRedo", "actionImport"})
        if (QAction* action = findChild<QAction*>(QString::fromLatin1(name))) {
            action->setStatusTip(why);
            edits->addAction(action);
        }
    edits->setEnabled(false);
    // nothing dropped is taken: neither files from outside nor the tree's and the list's rows
    setAcceptDrops(false);
    FGroupTree->setAcceptDrops(false);
    FGroupTree->viewport()->setAcceptDrops(false);
    FStatusBar->SetPanelText(0, ReadOnlyText());
}
