// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TfmMain, the main window. Its handlers are defined in the folder of the subsystem that owns
// them: app/ (creation, activation, closing, menus, keys, settings, placement). The group tree
// and its commands are the controller of tree/ (tree/GroupController.h), the shortcut pane's
// commands TShortcutController's (shortcuts/); the window's own commands (TWindowController),
// the tray (TTrayController), finding, undo and the mending of broken shortcuts, and the
// free-resources monitor (TResourceController) are controllers the window creates and wires.

#include "app/Options.h"
#include "controls/ImageList.h"
#include "platform/Platform.h"
#include <QDateTime>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QContextMenuEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSplitter;
class QTimer;
class QToolButton;
class QUrl;
class TBackupController;
class TCatalogue;
class TDuplicateController;
class TCatalogueBackup;
class TExchangeController;
class TFindController;
class TFormPlacement;
class TGroupController;
class TGroupTreeView;
class TListItem;
class TRecentController;
class TRepairController;
class TQuickOpenController;
class TResourceController;
class TShortcutController;
class TShortcutIndex;
class TShortcutListView;
class TStatusBar;
class TTable;
class TTrayController;
class TTreeNode;
class TUndoController;
class TUndoStack;
class TBinController;
class TWindowController;
struct TJournalEntry;
struct TBrokenShortcut;

// The close action of FormClose: caFree closes and ends the application, caNone keeps the
// window open.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The "Tag" of a control, menu item or menu (a dynamic property); 0 when unset.
int TagOf(const QObject* object);
void SetTag(QObject* object, int tag);

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* AppTitle = "Ярлыкарь 1.0";

    // Runs FormCreate. When the catalogue could not be opened, the message has been shown and
    // CatalogueFailed() is true: the program must end without showing the window.
    explicit TfmMain(TPlatformServices platform, QWidget* parent = nullptr);
    ~TfmMain() override;
    bool CatalogueFailed() const { return FCatalogueFailed; }
    // True once the first activation after the first show has filled the list.
    bool FirstActivated() const { return !FirstActivate; }

    // The catalogue's tables as the window holds them, for reading (nullptr while none is open):
    // the group table's current row is the selected group's, the shortcut table is filtered to
    // the listed group. Every change goes through a command.
    const TTable* GroupTable() const { return taGroup; }
    const TTable* DocTable() const { return taDocs; }
    // The catalogue the commands work on (nullptr while none is open): ListedGroup() is the
    // group whose shortcuts the list shows.
    const TCatalogue* Catalogue() const { return FCatalogue.get(); }
    // True while a command holds a row of either table in editing or a batch open: the tables
    // are not read again meanwhile.
    bool CatalogueEditing() const;
    // The pictures of the menus, in the order of the items' tags.
    const TImageList& MenuImages() const { return ImageListMenu; }
    // True while the files of listed shortcuts are being checked or their answers wait to be
    // shown.
    bool CheckingTargets() const;

    // Section "Options" of the settings file, as the window uses it now.
    TMainOptions Options() const;

    void FormActivate(QObject* Sender);
    void FormResize(QObject* Sender);
    // The window comes back (from the tray, minimized or hidden), with its dialogs, the one
    // last active in front: the tray's double click and a second start of the program.
    void BringToFront();
    void RxMainMenuGetImageIndex(QObject* Sender, QAction* Item, int State, int& ImageIndex);
    // True while the program lives in the tray (minimized, window hidden).
    bool MinimizedToTray() const { return FInTray; }
    // The clock's time source: the current local time unless another is set.
    void SetClockSource(std::function<QDateTime()> source) { FClockSource = std::move(source); }
    // The desktop session ends: saves the placement and section "Options" without asking.
    void SessionEnding();

    // ---- app/: settings file ----
    QString SettingsFileName() const; // FAppDir + "/Ferlax.ini"
    void ReadSettings();
    void WriteSettings();

    // ---- tree/ (app/GroupPane.cpp): the group controller's, for the window's other parts ----
    // Reads the group tree again from the table; the root ends up selected.
    void LoadGroupTree();

    // ---- app/ShortcutPane.cpp: the shortcut pane's controller, and what others ask of it ----
    // Refills the list from the shortcut table (or the find's matches).
    void LoadDocList();
    // The state indexes (shortcut IDs) of the selected items, in display order.
    QVector<int> SelectedShortcutIds() const;

    // The application's error report: shows an error that left a handler.
    void ShowErrorReport(const QString& message);
    // ---- app/QuickOpenWiring.cpp: the quick-open box, for the program's start ----
    // Shows the quick-open box over whatever has the focus (`ferlax --quick-open`).
    void QuickOpen();
    // Starts without showing the window: the settings are read and the list filled as at the
    // first show, and the window waits in the tray (shown where there is no tray).
    void StartInTray();
    // Opens the shortcut of this ID as a double click does (`ferlax --open ID`), once the
    // events under way are handled; false when the catalogue holds none.
    bool OpenShortcutById(qint32 id);
    TQuickOpenController* QuickOpenCommands() const { return FQuickOpen; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- used inside the window and by its wiring only ----
    const TPlatformServices& Platform() const { return FPlatform; }
    // ---- app/: creation, activation, closing, keys, menus, tray ----
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    bool TreeHasFocus() const;
    void ShowClock();
    // ---- app/ContextMenus.cpp: the context menus of the tree and the list ----
    // The tree and the views of the list answer context menu requests with these menus.
    void CreateContextMenus();
    // A context menu request that reached the view's viewport.
    void ContextMenuRequested(QAbstractItemView* view, QContextMenuEvent* event);
    QMenu* ShortcutMenu();
    QMenu* GroupMenu(TTreeNode* node);
    QMenu* AddMenu();
    void AddAddActions(QMenu* menu);
    // ---- app/CatalogueCommands.cpp: finding, undo, broken shortcuts (their controllers) ----
    // True while the list shows the matches of a find instead of a group.
    bool FindActive() const;
    // The whole catalogue read again for the find, and its matches shown.
    void ReloadFind();
    // A shortcut whose file is missing was opened: says which file and offers its mending.
    void OpenBrokenShortcut(const TBrokenShortcut& shortcut);
    // ---- catalog/ via app/: opening ----
    void OpenCatalogue();
    // app/State.cpp: section "State" (splitter, column widths, expanded and selected groups).
    void ReadState();
    void WriteState();
    // Says that the group's row was deleted by another program (changed: is no longer what the
    // tree showed), and reloads the tree, keeping the nearest selected group that is still there.
    void ReportGroupGone(const QString& name, bool changed = false);
    // The list follows what the commands stored without a refill: the row `changedId` (0 for
    // none) shows what the table holds now, rows of the shown group stored after the last one
    // listed are added, rows `goneIds` leave; then nothing is selected, as after a refill.
    void ListStoredShortcuts(int changedId, const QList<int>& goneIds = {});
    // Stores groupId as the group of every selected shortcut, all rows in one transaction; on a
    // failure nothing is moved and the failure goes on. Returns the captions of the selected
    // shortcuts whose rows another program deleted; changed gets those whose rows are no
    // longer what the list shows (left alone).
    QStringList MoveSelectedShortcuts(int groupId, QStringList& changed);
    // Says that these shortcuts' rows were deleted by another program, and those of changed
    // are no longer what the list showed, and refills the list.
    void ReportShortcutsGone(const QStringList& captions, const QStringList& changed = {});

    // the server catalogue's live updates refill the tree and the list as F5 does
    friend class TLiveCatalogue;
    // and the watch on the table files as well, through what the window shows kept across it
    friend class TShownState;
    friend class TTableWatch;

public:
    // The status bar's words for a catalogue the login may only read.
    static QString ReadOnlyText();
    bool CatalogueReadOnly() const { return FReadOnly; }

private:
    TImageList ImageListMenu{QSize(16, 16)};
    TImageList ImageListTree{QSize(16, 16)};
    TImageList ImageListLarge{QSize(32, 32)};
    TImageList ImageListSmall{QSize(16, 16)};

    TTable* taGroup = nullptr;
    TTable* taDocs = nullptr;
    // Over both tables once they are open; the controllers work on it.
    std::unique_ptr<TCatalogue> FCatalogue;

    // F5: the tree and the list read again from the tables; the selected group, the expanded
    // groups, the selected shortcuts and the focus are kept where they still exist.
    void ReloadCatalogue();
    // Each second: the clock and the free-resources step.
    void TimerTimer();
    void AppMinimize();
    void AppRestore();

    // The group tree and its commands, made once the catalogue is open.
    TGroupController* FGroups = nullptr;
    // The commands of the key preview (FormKeyDown): the preview runs the command of its key
    // (the action's shortcut) and the key then goes on to the focused control.
    QList<QAction*> FPreviewActions;
    QAction* PreviewAction(QKeyCombination key) const;
    QAction* PreviewAction(const QKeyEvent* event) const;
    void CreateGroupController();
    // The move dialog: its result; picked gets the group node last selected in it.
    int ChooseGroup(TTreeNode*& picked);

    // The options the dialog took take effect: the gauge shows or hides (95/98 family), the
    // list refills when its icons are switched on or off.
    void ApplyOptions(const TMainOptions& options);
    bool FShowResources = false;
    bool FSoundUse = false;
    qint32 FSound = 0;
    bool FAutoExpandTree = false;
    bool FShowIcon = false;
    bool FConfirmExit = false;

    // ---- controls (their objectNames: NameControls in app/MainLayout.cpp) ----
    QWidget* FTreePane = nullptr;
    QFrame* FTreeToolbar = nullptr;
    QLabel* FTreeCaption = nullptr;
    QToolButton* FExpandGroupsButton = nullptr;
    QToolButton* FCollapseGroupsButton = nullptr;
    QToolButton* FAddGroupButton = nullptr;
    QToolButton* FDeleteGroupButton = nullptr;
    QToolButton* FEditGroupButton = nullptr;
    QToolButton* FMoveGroupButton = nullptr;
    QFrame* FGroupButtonSeparator = nullptr;
    TGroupTreeView* FGroupTree = nullptr;
    QSplitter* FPaneSplitter = nullptr;
    QWidget* FShortcutPane = nullptr;
    QFrame* FShortcutToolbar = nullptr;
    QLabel* FShortcutCaption = nullptr;
    QToolButton* FAddShortcutButton = nullptr;
    QToolButton* FDeleteShortcutButton = nullptr;
    QToolButton* FEditShortcutButton = nullptr;
    QToolButton* FMoveShortcutButton = nullptr;
    QFrame* FShortcutButtonSeparator = nullptr;
    QToolButton* FLargeIconsButton = nullptr;
    QToolButton* FSmallIconsButton = nullptr;
    QToolButton* FListStyleButton = nullptr;
    QToolButton* FTableStyleButton = nullptr;
    TShortcutListView* FShortcutList = nullptr;
    QFrame* FInfoPanel = nullptr;
    QLabel* FInfoCaption = nullptr;
    QLabel* FInfoPathCaption = nullptr;
    QLabel* FInfoNotesCaption = nullptr;
    QLabel* FInfoPath = nullptr;
    QLabel* FInfoNotes = nullptr;
    TStatusBar* FStatusBar = nullptr;

    QMenuBar* FMenuBar = nullptr; // holds the window controller's commands
    // "Каталог", after "Параметры": the catalogue's commands, filled once their controllers exist
    QMenu* FCatalogueMenu = nullptr;

    TWindowController* FCommands = nullptr; // the window's own commands
    TTrayController* FTray = nullptr;
    TResourceController* FResources = nullptr; // after the catalogue opened

    QTimer* FSecondTimer = nullptr;
    QLineEdit* FFindField = nullptr;
    QToolButton* FFindButton = nullptr;
    std::function<QDateTime()> FClockSource;
    TFormPlacement* FPlacement = nullptr;
    QString FAppDir;
    bool FirstActivate = false;
    // While set, a change of the tree's selection leaves the list as it is: a reload selects
    // groups on its way and fills the list once, for the group it ends on.
    bool FHoldListFill = false;
    // The login may read the catalogue and change nothing (ReadOnly.cpp): the editing commands
    // are disabled, drops refused, and the status bar says so.
    bool FReadOnly = false;
    void ApplyReadOnly();

    TPlatformServices FPlatform;
    bool FCatalogueFailed = false;
    bool FInTray = false;
    bool FTaskbarButtonShown = false; // minimized without a tray: the button is back meanwhile
    bool FClosing = false;
    QPointer<QWidget> FLastActiveWindow;
    TUndoStack* FUndo = nullptr; // after the catalogue opened; every command marks its step
    TUndoController* FUndoCommands = nullptr; // undo and redo, made with the stack
    void AttachUndo();
    TFindController* FFind = nullptr;
    void CreateFind();
    TRepairController* FRepair = nullptr; // "Проверить ярлыки…" and opening a broken shortcut
    void CreateRepair();
    TDuplicateController* FDuplicates = nullptr; // "Найти дубликаты…"
    void CreateDuplicates();
    TBinController* FBin = nullptr; // "Корзина…"
    int FBinKeepDays = 30; // the bin's entries go at the start after this many days (0: kept)
    void CreateBin();
    // app/CatalogueFiles.cpp: import, export and backups of the catalogue's files
    TExchangeController* FExchange = nullptr;
    TBackupController* FBackups = nullptr;
    TCatalogueBackup* FCatalogueBackup = nullptr; // the run's backup and lock (table files)
    void CreateExchange();
    // the record of use: "Недавние", the times of the table view, "Показать в группе"
    TRecentController* FRecent = nullptr;
    void CreateRecent();
    bool RecentActive() const;
    void FillCatalogueMenu();
    // The quick-open box and the desktop-wide key; the index it and the find search.
    TQuickOpenController* FQuickOpen = nullptr;
    std::unique_ptr<TShortcutIndex> FIndex;
    void CreateQuickOpen();
    // The index over the open catalogue, made once; reads it when stale (a failure is said in
    // the status bar: false).
    void CreateIndex();
    bool UpdateIndex();
    QString GroupPathOf(qint32 groupId) const;

    TShortcutController* FShortcuts = nullptr; // once the catalogue is open
    void CreateShortcutController();
    // The message of a document that could not be opened; none when it opened.
    void SayOpenFailure(TOpenResult result, const QString& path);

    // Asks for the keyboard focus after the first show and when a dialog over the window closes.
    void TakeFocusBack();
    void FitStatusPanels();
    void DialogShowing(QWidget* dialog);
    void DialogMinimized(QWidget* dialog);
    void ShowDialogsAgain();
    void PopUp(QMenu* menu, const QPoint& at);

    // app/MainLayout.cpp
    void CreateControls();
    void CreateCommands();
    void CreateMenus();
    void CreateTray();
    void PlaceInfoLabels();
    // Gives the controls made so far their objectNames (the table of both names).
    void NameControls();
};
