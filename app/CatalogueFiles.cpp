// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the commands over the catalogue's files, import and export (TExchangeController)
// and the backups (TBackupController), made with the window's tables and what the tree does
// for them.
#include "app/BackupController.h"
#include "app/CatalogueBackup.h"
#include "app/ExchangeController.h"
#include "app/Main.h"
#include "app/RecentController.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "tree/GroupController.h"
#include <QDeadlineTimer>
#include <QScopedValueRollback>
#include <QUndoStack>

void TfmMain::CreateExchange() {
    const bool onServer = TSession::Default().IsServerAlias(QStringLiteral("Ferlax"));
    // after the tree and the list were read again, the group is selected and listed
    const auto showGroup = [this](int groupId) {
        ReloadCatalogue();
        if (TTreeNode* node = FGroups->NodeOfGroup(groupId)) {
            {
                const QScopedValueRollback<bool> hold(FHoldListFill, true);
                FGroupTree->Select(node);
            }
            FGroups->ShowSelectedGroup();
        }
    };
    TExchangeParts exchange;
    exchange.Window = this;
    exchange.Catalogue = FCatalogue.get();
    exchange.Undo = FUndo;
    exchange.Messages = FPlatform.Messages.get();
    exchange.OnServer = onServer;
    exchange.ShowGroup = showGroup;
    exchange.NoteAdded = [this](const QVector<qint32>& ids) {
        if (FRecent)
            FRecent->NoteAdded(ids);
    };
    FExchange = new TExchangeController(exchange, this);

    TBackupsParts backups;
    backups.Messages = FPlatform.Messages.get();
    if (FCatalogueBackup)
        backups.DbDir = FCatalogueBackup->DbDir();
    backups.ReleaseLock = [this] { FCatalogueBackup->ReleaseLock(); };
    backups.TakeLock = [this] { return FCatalogueBackup->TakeLock(); };
    backups.CloseTables = [this] {
        FCatalogue->StoreRowsInEditing();
        // the run's own backup, made in the background as the catalogue opened, is not left
        // copying tables that a restore is about to replace
        if (FCatalogueBackup)
            FCatalogueBackup->WaitFinished(QDeadlineTimer(TSession::Default().BusyTimeout()));
        taGroup->Close();
        taDocs->Close();
    };
    backups.OpenTables = [this](bool replaced) {
        taGroup->Open();
        taDocs->Open();
        if (replaced && FUndo)
            FUndo->History()->clear();
        ReloadCatalogue();
    };
    FBackups = new TBackupController(backups, this, this);
}
