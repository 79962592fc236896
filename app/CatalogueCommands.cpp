// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the commands over the whole catalogue (finding, undo and redo, mending the broken
// shortcuts) are controllers of their own; the window makes them with its controls and tables
// and with what the tree and the list do for them.
#include "app/BackupController.h"
#include "app/BinController.h"
#include "app/ExchangeController.h"
#include "app/FindController.h"
#include "app/Main.h"
#include "app/RecentController.h"
#include "app/ShortcutIndex.h"
#include "app/UndoController.h"
#include "app/WindowController.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/Table.h"
#include "controls/DialogParts.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "shortcuts/DuplicateController.h"
#include "shortcuts/RepairController.h"
#include "shortcuts/ShortcutController.h"
#include "shortcuts/ShortcutList.h"
#include "tree/GroupController.h"
#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>

// Builds the find, undo, repair, duplicates and bin controllers and gathers their actions into the
// catalogue menu. Each controller gets a parts struct: pointers and values copied once, when the
// struct is filled, and lambdas that read the window's members only when called. So whatever is
// copied must exist first: AttachUndo sets FUndo before CreateRepair and CreateDuplicates copy it,
// and FillCatalogueMenu comes after the controllers are made. The lambdas are the way back, by
// which a controller has the window fill the list, reload the catalogue or show a group.
void TfmMain::CreateFind() {
    FFindField = new QLineEdit(FShortcutPane);
    FFindField->setPlaceholderText(QStringLiteral("Найти: название, примечания или путь"));
    FFindField->setAccessibleName(QStringLiteral("Найти"));
    EnableClearButton(FFindField);
    FFindField->hide();
    // The field takes the list's own index and pushes the list down one: with the list at 1, the
    // field goes to 1 and the list to 2. In any other kind of layout it is not inserted.
    if (auto* column = qobject_cast<QVBoxLayout*>(FShortcutPane->layout()))
        column->insertWidget(column->indexOf(FShortcutList), FFindField);

    FFindButton = new QToolButton(FShortcutToolbar);
    FFindButton->setAutoRaise(true);
    FFindButton->setToolTip(PlainToolTip(QStringLiteral("Найти [Ctrl+F]")));
    FFindButton->setAccessibleName(QStringLiteral("Найти"));
    FFindButton->setAccessibleDescription(FFindButton->toolTip());
    Palette::SetLegibleIcon(FFindButton, QIcon(QStringLiteral(":/pictures/find.svg")));
    FFindButton->setIconSize(QSize(16, 16));
    FFindButton->setFixedSize(25, 25);
    // A click leaves the keyboard focus where it was, and Tab passes the button by.
    FFindButton->setFocusPolicy(Qt::NoFocus);
    // The row is found through the neighbouring button, so the find button follows it wherever it
    // sits: beside index 3 it gets 4.
    if (auto* row = qobject_cast<QHBoxLayout*>(FTableStyleButton->parentWidget()->layout()))
        row->insertWidget(row->indexOf(FTableStyleButton) + 1, FFindButton);
    NameControls();

    TFindParts parts;
    parts.Window = this;
    parts.Field = FFindField;
    parts.Button = FFindButton;
    parts.Tree = FGroupTree;
    parts.List = FShortcutList;
    parts.Catalogue = FCatalogue.get();
    // Has to come before the next line, which copies the raw pointer: a null copied there would
    // stay null in the controller.
    CreateIndex();
    parts.Index = FIndex.get();
    parts.StatusBar = FStatusBar;
    parts.InfoCaption = FInfoCaption;
    parts.InfoPath = FInfoPath;
    parts.InfoNotes = FInfoNotes;
    parts.LargeImages = &ImageListLarge;
    parts.SmallImages = &ImageListSmall;
    parts.Shell = FPlatform.Shell.get();
    // Read at each call, so a changed setting is seen without making the controller again.
    parts.ShowIcons = [this] { return FShowIcon; };
    parts.FillList = [this] { LoadDocList(); };
    parts.CheckTargets = [this] { FShortcuts->List().CheckListedTargets(); };
    parts.OpenShortcut = [this](TListItem* item) { FShortcuts->OpenShortcut(item); };
    parts.NodeOfGroup = [this](int id) { return FGroups->NodeOfGroup(id); };
    parts.ShowGroup = [this](TTreeNode* node) {
        // one fill of the list for the group shown, not one for the change and one here
        {
            // Puts back the value it found rather than plain false, so a hold set by an outer
            // caller survives this one.
            const QScopedValueRollback<bool> hold(FHoldListFill, true);
            FGroupTree->Select(node);
        }
        // Runs once the hold has ended, or its own fill would be held too. Called outright, it
        // also serves a node that was already selected, where the selection does not change.
        FGroups->ShowSelectedGroup();
    };
    FFind = new TFindController(parts, this);
}

// False while FFind is null, so it may be asked before CreateFind has run.
bool TfmMain::FindActive() const {
    return FFind && FFind->FindActive();
}

// Has no null check, unlike FindActive: CreateFind must have run.
void TfmMain::ReloadFind() {
    FFind->ReloadFind();
}

// Must run before CreateRepair and CreateDuplicates: they copy FUndo as it stands, and setting it
// later would not reach them.
void TfmMain::AttachUndo() {
    TUndoParts parts;
    parts.Window = this;
    parts.Catalogue = FCatalogue.get();
    parts.Tree = FGroupTree;
    parts.List = FShortcutList;
    parts.StatusBar = FStatusBar;
    parts.Messages = FPlatform.Messages.get();
    parts.Reload = [this] { ReloadCatalogue(); };
    // Groups are passed by ID and looked up at each call, since a reload may do away with a node
    // that was kept.
    parts.NodeOfGroup = [this](int id) { return FGroups->NodeOfGroup(id); };
    parts.ShowGroup = [this](TTreeNode* node) {
        // one fill of the list for the group shown, not one for the change and one here
        {
            const QScopedValueRollback<bool> hold(FHoldListFill, true);
            FGroupTree->Select(node);
        }
        FGroups->ShowSelectedGroup();
    };
    FUndoCommands = new TUndoController(parts, this);
    FUndo = FUndoCommands->Stack();
    // Both tables get the same journal, so changes to groups and to shortcuts share one history
    // instead of having one each.
    taGroup->SetJournal(FUndo);
    taDocs->SetJournal(FUndo);
}

// Needs FUndo from AttachUndo.
void TfmMain::CreateRepair() {
    TRepairParts parts;
    parts.Window = this;
    parts.Title = QString::fromUtf8(AppTitle);
    parts.Catalogue = FCatalogue.get();
    parts.Tree = FGroupTree;
    parts.Undo = FUndo;
    parts.Messages = FPlatform.Messages.get();
    parts.Shell = FPlatform.Shell.get();
    parts.FindActive = [this] { return FindActive(); };
    parts.FillList = [this] { LoadDocList(); };
    parts.ListStored = [this](int changedId, const QList<int>& goneIds) {
        ListStoredShortcuts(changedId, goneIds);
    };
    parts.ReportGone = [this](const QStringList& captions) { ReportShortcutsGone(captions); };
    parts.SayOpenFailure = [this](TOpenResult result, const QString& path) {
        SayOpenFailure(result, path);
    };
    // Wraps the single ID in a list for NoteOpened. FRecent is read only when a shortcut is
    // opened, but must be set by then.
    parts.NoteOpened = [this](qint32 id) { FRecent->NoteOpened({id}); };
    FRepair = new TRepairController(parts, this);
}

// Like CreateRepair, copies FUndo and so follows AttachUndo.
void TfmMain::CreateDuplicates() {
    TDuplicateParts parts;
    parts.Window = this;
    parts.Catalogue = FCatalogue.get();
    parts.Tree = FGroupTree;
    parts.Undo = FUndo;
    parts.Messages = FPlatform.Messages.get();
    parts.FillList = [this] { LoadDocList(); };
    parts.ListStored = [this](int changedId, const QList<int>& goneIds) {
        ListStoredShortcuts(changedId, goneIds);
    };
    FDuplicates = new TDuplicateController(parts, this);
}

// Takes no undo stack of its own; it reaches the undo controller through the two lambdas, so
// FUndoCommands must be set before either is called.
void TfmMain::CreateBin() {
    TBinParts parts;
    parts.Window = this;
    parts.Catalogue = FCatalogue.get();
    parts.Messages = FPlatform.Messages.get();
    // Restored rows are shown by the same code that the undo controller uses for its rows, so both
    // select and list them alike.
    parts.ShowRows = [this](const QVector<int>& groups, const QVector<int>& shortcuts,
                            int shortcutGroup) {
        FUndoCommands->ShowRows(groups, shortcuts, shortcutGroup);
    };
    parts.Changed = [this] { FUndoCommands->ClearStatus(); };
    FBin = new TBinController(parts, this);
}

// Call it last: it dereferences the controllers without null checks, those for exchange, backups
// and the window's commands among them, though they are made elsewhere.
void TfmMain::FillCatalogueMenu() {
    // the commands over the whole catalogue, each the action its controller owns, so the menu
    // shows the key the action answers to and follows its enabled state and text
    QMenu* menu = FCatalogueMenu;
    menu->addAction(FFind->FindAction());
    menu->addSeparator();
    menu->addAction(FUndoCommands->UndoAction());
    menu->addAction(FUndoCommands->RedoAction());
    menu->addSeparator();
    menu->addAction(FExchange->ImportAction());
    menu->addAction(FExchange->ExportAction());
    menu->addAction(FBackups->ShowBackupsAction());
    menu->addAction(FBin->ShowBinAction());
    menu->addSeparator();
    menu->addAction(FRepair->CheckShortcutsAction());
    menu->addAction(FDuplicates->FindDuplicatesAction());
    menu->addSeparator();
    menu->addAction(FCommands->ReloadAction());
    // the window's other commands end what the status bar said of the last undo
    FUndoCommands->WatchCommands(this);
}

// Only passes the shortcut on, so CreateRepair must have run.
void TfmMain::OpenBrokenShortcut(const TBrokenShortcut& shortcut) {
    FRepair->OpenBrokenShortcut(shortcut);
}
