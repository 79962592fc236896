// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TfmMain, the main window. Its handlers are defined in the folder of the subsystem that owns
// them: app/ (creation, activation, closing, menus, tray, keys, settings, placement),
// tree/ (group tree, group commands, moves), monitor/ (free-resources gauge). The shortcut
// pane's commands are TShortcutController's (shortcuts/), which the window creates and wires.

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
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class QUrl;
class TDataSource;
class TFormPlacement;
class TGroupTreeView;
class TResGauge;
class TShortcutController;
class TShortcutListView;
class TStatusBar;
class TTable;
class TTreeNode;
class TUndoStack;
class TfmMove;
struct TJournalEntry;
struct TBrokenShortcut;
enum class TDragState;

// The close action of FormClose: caFree closes and ends the application, caNone keeps the
// window open.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The options of the window, section "Options" of the settings file.
struct TMainOptions {
    bool ShowResources = false; // the free-resources gauge (95/98 family only)
    bool SoundUse = false;      // the gauge's alarm sounds
    qint32 Sound = 0;           // which alarm; 0..2, anything else plays the first
    bool AutoExpandTree = false;
    bool ShowIcon = false; // the list shows each document's own icon
    bool ConfirmExit = false;
};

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
    const TPlatformServices& Platform() const { return FPlatform; }
    // True once the first activation after the first show has filled the list.
    bool FirstActivated() const { return !FirstActivate; }

    // The catalogue's tables as the window holds them, for reading (nullptr while none is open):
    // the group table's current row is the selected group's, the shortcut table is filtered to
    // the listed group. Every change goes through a command.
    const TTable* GroupTable() const { return taGroup; }
    const TTable* DocTable() const { return taDocs; }
    // True while a command holds a row of either table in editing or a batch open: the tables
    // are not read again meanwhile.
    bool CatalogueEditing() const;
    // The pictures of the menus, in the order of the items' tags.
    const TImageList& MenuImages() const { return ImageListMenu; }
    // True while the files of listed shortcuts are being checked or their answers wait to be
    // shown.
    bool CheckingTargets() const;
    // True while a search of the catalogue is under way, a slice at a time.
    bool Searching() const;

    // Section "Options" of the settings file, as the window uses it now.
    TMainOptions Options() const;

    // ---- app/: creation, activation, closing, keys, menus, tray ----
    void FormCreate(QObject* Sender);
    void FormActivate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormResize(QObject* Sender);
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // app/Keys.cpp: the command keys after FormKeyDown's; true when the key ran a command.
    bool CommandKeyDown(QKeyEvent* event);
    // F6, Ctrl+Tab: the keyboard focus goes from the tree to the list and back.
    void SwitchPaneFocus();
    // F5: the tree and the list read again from the tables; the selected group, the expanded
    // groups, the selected shortcuts and the focus are kept where they still exist.
    void ReloadCatalogue();
    bool TreeHasFocus() const;
    void ShowClock();
    void TimerTimer(QObject* Sender);
    void mmExitClick(QObject* Sender);
    void RxTrayIconDblClick(QObject* Sender);
    void RxMainMenuGetImageIndex(QObject* Sender, QAction* Item, int State, int& ImageIndex);
    void AppMinimize(QObject* Sender);
    void AppRestore(QObject* Sender);
    // True while the program lives in the tray (minimized, window hidden).
    bool MinimizedToTray() const { return FInTray; }
    // True when a tray is available to hide the window into.
    bool TrayAvailable() const;
    // The clock's time source: the current local time unless another is set.
    void SetClockSource(std::function<QDateTime()> source) { FClockSource = std::move(source); }
    // The desktop session ends: saves the placement and section "Options" without asking.
    void SessionEnding();

    // ---- app/ContextMenus.cpp: the context menus of the tree and the list ----
    // The tree and the views of the list answer context menu requests with these menus.
    void CreateContextMenus();
    // A context menu request that reached the view's viewport.
    void ContextMenuRequested(QAbstractItemView* view, QContextMenuEvent* event);
    QMenu* ShortcutMenu();
    QMenu* GroupMenu(TTreeNode* node);
    QMenu* AddMenu();
    void AddAddActions(QMenu* menu);

    // ---- app/Find.cpp: finding shortcuts in the whole catalogue ----
    void CreateFind();
    // Shows the find field (Ctrl+F); the list shows the matches of its text.
    void StartFind();
    // Hides it; backToGroup selects the group that was selected before (Esc).
    void EndFind(bool backToGroup);
    // True while the list shows matches instead of a group.
    bool FindActive() const;
    // The keys of finding (Ctrl+F, Esc, Down in the field, the field's own undo and redo);
    // true when the key was taken.
    bool FindKey(QKeyEvent* event);
    // The keys the focused find field keeps for its text; the window's command keys that edit
    // no text (Ins, Ctrl+Ins, Ctrl+1 to Ctrl+4, F2, ...) work there as in the list.
    bool FindFieldEdits(const QKeyEvent* event) const;
    void ReloadFind();
    void RunFind();
    void FindStep();
    void StopFindRun();
    void ShowFindMatches();

    // ---- shortcuts/BrokenShortcuts.cpp: finding and mending broken shortcuts ----
    // "Проверить ярлыки…": every shortcut of the catalogue whose file is missing, and the
    // commands that mend them.
    void CheckShortcutsClick();
    // A shortcut whose file is missing was opened: says which file and offers the same choices.
    void OpenBrokenShortcut(const TBrokenShortcut& shortcut);
    // A shortcut of the tray menu: opened as the list opens one, broken ones included.
    void OpenTrayShortcut(int id, const QString& caption, const QString& path);
    // Each asks the user first and stores in one transaction; the IDs whose rows were mended
    // or deleted (those that are no longer broken).
    QVector<int> RepointByBrowse(const QVector<TBrokenShortcut>& shortcuts, QWidget* parent);
    QVector<int> RepointBySearch(const QVector<TBrokenShortcut>& shortcuts, QWidget* parent);
    QVector<int> DeleteBroken(const QVector<TBrokenShortcut>& shortcuts);

    // ---- catalog/ via app/: opening ----
    void OpenCatalogue();

    // ---- app/: settings file ----
    QString SettingsFileName() const; // FAppDir + "/Ferlax.ini"
    void ReadSettings();
    void WriteSettings();
    // app/State.cpp: section "State" (splitter, column widths, expanded and selected groups).
    void ReadState();
    void WriteState();

    // ---- tree/ ----
    void LoadGroupTree();
    void TreeViewChange(QObject* Sender, TTreeNode* Node);
    void sbFolderZoomInClick(QObject* Sender);
    void sbFolderZoomOutClick(QObject* Sender);
    void sbFolderAddClick(QObject* Sender);
    void sbFolderDelClick(QObject* Sender);
    void sbFolderMoveClick(QObject* Sender);
    // Stores the move of node under parent (nullptr: the top level) in one transaction, with
    // the shown parent of every group whose stored parents would show it elsewhere; false when
    // a group's row is gone (said and the tree reloaded). The tree is not changed.
    bool StoreGroupMove(TTreeNode* node, TTreeNode* parent);
    void TreeViewDragOver(QObject* Sender, QObject* Source, int X, int Y, TDragState State,
                          bool& Accept);
    void TreeViewDragDrop(QObject* Sender, QObject* Source, int X, int Y);

    // ---- app/ShortcutPane.cpp: the shortcut pane's controller, and what others ask of it ----
    // Refills the list from the shortcut table (or the find's matches).
    void LoadDocList();
    // The list follows what the commands stored without a refill: the row `changedId` (0 for
    // none) shows what the table holds now, rows of the shown group stored after the last one
    // listed are added, rows `goneIds` leave; then nothing is selected, as after a refill.
    void ListStoredShortcuts(int changedId, const QList<int>& goneIds = {});
    // A tree refused to expand a node past its depth limit: the status bar says so.
    void TreeViewDepthLimit(QObject* sender);
    // The state indexes (shortcut IDs) of the selected items, in display order.
    QVector<int> SelectedShortcutIds() const;
    // Stores groupId as the group of every selected shortcut, all rows in one transaction; on a
    // failure nothing is moved and the failure goes on. Returns the captions of the selected
    // shortcuts whose rows another program deleted; changed gets those whose rows are no
    // longer what the list shows (left alone).
    QStringList MoveSelectedShortcuts(int groupId, QStringList& changed);
    // Says that these shortcuts' rows were deleted by another program, and those of changed
    // are no longer what the list showed, and refills the list.
    void ReportShortcutsGone(const QStringList& captions, const QStringList& changed = {});
    // Says that the group's row was deleted by another program (changed: is no longer what the
    // tree showed), and reloads the tree, keeping the nearest selected group that is still there.
    void ReportGroupGone(const QString& name, bool changed = false);
    // The node of the group with this ID; nullptr when the tree shows none.
    TTreeNode* NodeOfGroup(int id) const;

    // ---- app/: options, about, maker's addresses ----
    void mmOptionsClick(QObject* Sender);
    void mmAboutClick(QObject* Sender);
    void mmInternetClick(QObject* Sender);
    void mmEmailClick(QObject* Sender);

    // ---- monitor/ ----
    void CreateResGauge();
    void PlaceResGauge();
    void SetResGaugeVisible(bool visible);
    void ResourceStep(); // the resource step of TimerTimer
    void pmResourcesSystemClick(QObject* Sender);

    // ---- app/Undo.cpp: undo and redo of this run's steps ----
    // Ctrl+Z (redo false), Ctrl+Y / Ctrl+Shift+Z: the status bar's first panel says what was
    // done; a step that cannot be made is said in a message box.
    void UndoOrRedo(bool redo);

    // The application's error report: shows an error that left a handler.
    void ShowErrorReport(const QString& message);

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
    // the server catalogue's live updates refill the tree and the list as F5 does
    friend class TLiveCatalogue;

    TImageList ImageListMenu{QSize(16, 16)};
    TImageList ImageListTree{QSize(16, 16)};
    TImageList ImageListLarge{QSize(32, 32)};
    TImageList ImageListSmall{QSize(16, 16)};

    TTable* taGroup = nullptr;
    TTable* taDocs = nullptr;
    TDataSource* dsGroup = nullptr;
    TDataSource* dsDocs = nullptr;

    TfmMove* fmMove = nullptr; // between OpenMoveDialog and the caller's release
    int OpenMoveDialog();      // the dialog's result; fmMove stays until the caller releases it

    // The options the dialog took take effect: the gauge shows or hides (95/98 family), the
    // list refills when its icons are switched on or off.
    void ApplyOptions(const TMainOptions& options);
    bool FShowResources = false;
    bool FSoundUse = false;
    qint32 FSound = 0;
    bool FAutoExpandTree = false;
    bool FShowIcon = false;
    bool FConfirmExit = false;

    // ---- controls (objectName = the member's name) ----
    QWidget* pTree = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Panel2 = nullptr;
    QToolButton* sbFolderZoomIn = nullptr;
    QToolButton* sbFolderZoomOut = nullptr;
    QToolButton* sbFolderAdd = nullptr;
    QToolButton* sbFolderDel = nullptr;
    QToolButton* sbFolderEdit = nullptr;
    QToolButton* sbFolderMove = nullptr;
    QFrame* Bevel1 = nullptr;
    TGroupTreeView* TreeView = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* pDocs = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Panel4 = nullptr;
    QToolButton* sbDocAdd = nullptr;
    QToolButton* sbDocDel = nullptr;
    QToolButton* sbDocEdit = nullptr;
    QToolButton* sbDocMove = nullptr;
    QFrame* Bevel2 = nullptr;
    QToolButton* sbCompShow1 = nullptr;
    QToolButton* sbCompShow2 = nullptr;
    QToolButton* sbCompShow3 = nullptr;
    QToolButton* sbCompShow4 = nullptr;
    TShortcutListView* ListView = nullptr;
    QFrame* Panel5 = nullptr;
    QLabel* Panel6 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblPath = nullptr;
    QLabel* lblNotes = nullptr;
    TStatusBar* StatusBar = nullptr;

    QMenuBar* RxMainMenu = nullptr;
    QAction* mmOptions = nullptr;
    QAction* mmInternet = nullptr;
    QAction* mmEmail = nullptr;
    QAction* mmAbout = nullptr;
    QAction* mmExit = nullptr;

    QSystemTrayIcon* RxTrayIcon = nullptr;
    QMenu* PopupMenuTray = nullptr;
    QAction* pmTrayOpen = nullptr;
    QAction* pmTrayAbout = nullptr;
    QAction* pmTrayOptions = nullptr;
    QAction* pmTraySep1 = nullptr;
    QAction* pmTrayClose = nullptr;

    QMenu* pmResources = nullptr;
    QAction* pmResourcesSystem = nullptr;
    QAction* pmResourcesUser = nullptr;
    QAction* pmResourcesGDI = nullptr;

    QTimer* Timer = nullptr;
    QLineEdit* edFind = nullptr;
    QToolButton* sbFind = nullptr;
    std::function<QDateTime()> FClockSource;
    TFormPlacement* FormPlacement = nullptr; // objectName "FormPlacement"
    TResGauge* FResGauge = nullptr;          // 95/98/ME family only; objectName "FResGauge"
    QString FAppDir;
    bool FirstActivate = false;
    // While set, a change of the tree's selection leaves the list as it is: a reload selects
    // groups on its way and fills the list once, for the group it ends on.
    bool FHoldListFill = false;

    TPlatformServices FPlatform;
    bool FCatalogueFailed = false;
    bool FInTray = false;
    bool FTaskbarButtonShown = false; // minimized without a tray: the button is back meanwhile
    bool FClosing = false;
    int FTrayFrame = 0;
    QTimer* FTrayAnimation = nullptr;
    QVector<QIcon> FTrayFrames;
    QPointer<QWidget> FLastActiveWindow;
    TUndoStack* FUndo = nullptr; // after the catalogue opened; every command marks its step
    void AttachUndo();
    void ShowStepRows(const QVector<TJournalEntry>& entries, bool undone);

    // app/TrayShortcuts.cpp: "Ярлыки" in the tray menu
    QMenu* FTrayShortcuts = nullptr;
    TTable* FTrayDocs = nullptr; // the shortcuts the submenus list, apart from the list's table
    void CreateTrayShortcuts();
    TTreeNode* NodeOfTrayGroup(int id) const;
    void FillTrayGroup(QMenu* menu, TTreeNode* node);
    void ShowGroupFromTray(int groupId);
    struct TFind;
    std::shared_ptr<TFind> FFind;
    TShortcutController* FShortcuts = nullptr; // once the catalogue is open
    void CreateShortcutController();
    // The message of a document that could not be opened; none when it opened.
    void SayOpenFailure(TOpenResult result, const QString& path);
    // Stores the new paths in one transaction as one undo step; the list follows.
    QVector<int> StoreRepoints(const QVector<int>& ids, const QStringList& paths,
                               const QStringList& captions);

    // Asks for the keyboard focus after the first show and when a dialog over the window closes.
    void TakeFocusBack();
    void FitStatusPanels();
    void DialogShowing(QWidget* dialog);
    void DialogMinimized(QWidget* dialog);
    void ShowDialogsAgain();
    void UpdateTrayMenu();
    void PopUp(QMenu* menu, const QPoint& at);

    // app/MainLayout.cpp
    void CreateControls();
    void CreateMenus();
    void CreateTray();
    void PlaceInfoLabels();
};
