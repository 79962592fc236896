// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: creation, first activation, closing, resizing, the clock, keys, tray and taskbar.
#include "app/Main.h"
#include "app/Application.h"
#include "app/BinController.h"
#include "app/FindController.h"
#include "app/HeldKeys.h"
#include "app/Placement.h"
#include "app/ShortcutIndex.h"
#include "app/TrayController.h"
#include "catalog/files/NativeFiles.h"
#include "catalog/store/BusyWait.h"
#include "catalog/store/DatabaseError.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "monitor/ResourceController.h"
#include "shortcuts/ShortcutController.h"
#include "tree/GroupController.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

int TagOf(const QObject* object) {
    return object ? object->property("Tag").toInt() : 0;
}
void SetTag(QObject* object, int tag) {
    object->setProperty("Tag", tag);
}

namespace {

// The key press last seen by the key preview, so that a key that travels from the focused
// control up to its parents is previewed once.
const QEvent* PreviewedKey = nullptr;
QPointer<QObject> PreviewedTarget;

} // namespace

TfmMain::TfmMain(TPlatformServices platform, QWidget* parent)
    : QMainWindow(parent), FPlatform(std::move(platform)) {
    CreateControls();
    CreateCommands();
    CreateMenus();
    CreateTray();
    FormCreate(this);
}

TfmMain::~TfmMain() {
    if (qApp)
        qApp->removeEventFilter(this);
    if (FPlacement && !FPlacement->SavedAfterRestore()) {
        try {
            FPlacement->SaveFormPlacement(true);
        } catch (...) {
            // nothing can be reported while the window goes away
        }
    }
    // The shortcut pane's controller and its background checks go before the widgets they
    // follow.
    delete FShortcuts;
    FShortcuts = nullptr;
    // The image lists go before the widgets: a view that lays itself out while the window
    // closes must not ask for their pictures.
    if (FShortcutList) {
        FShortcutList->SetLargeImages(nullptr);
        FShortcutList->SetSmallImages(nullptr);
    }
}

void TfmMain::FormCreate(QObject*) {
    // The application's minimize and restore reach AppMinimize and AppRestore through
    // changeEvent; the taskbar button is kept hidden before every show (showEvent).
    // The working folder at start is the base of the catalogue and the settings file; a folder
    // whose name is not valid UTF-8 is reached through a path that names it exactly.
    FAppDir = NativeFiles::CurrentDir();
    // The tables are opened before anything shows them; a failure has told the user and ends
    // the program.
    OpenCatalogue();
    if (FCatalogueFailed)
        return;
    CreateGroupController();
    // The settings are read at the first activation; the placement is kept in the settings file.
    FirstActivate = true;
    FPlacement = new TFormPlacement(this);
    NameControls();
    FPlacement->IniFileName = SettingsFileName();
    // The status panels fit their texts; the clock shows at once and then every second (the
    // clock's formats are those of ShowClock).
    FitStatusPanels();
    ShowClock();
    FSecondTimer->start();
    // Files dropped from the file manager become shortcuts.
    setAcceptDrops(true);
    // The platform's name in the second panel; the resources gauge only on the 95/98 family.
    TResourceWiring resources;
    resources.Window = this;
    resources.StatusBar = FStatusBar;
    resources.Platform = FPlatform;
    resources.Alarm = [this] { return TResourceAlarm{FSoundUse, FSound}; };
    FResources = new TResourceController(std::move(resources), this);
    if (FPlatform.Family && FPlatform.Family->IsNt()) {
        FStatusBar->SetPanelText(1, QStringLiteral("Windows NT/2000"));
    } else if (FPlatform.Family && FPlatform.Family->IsWin9x()) {
        FStatusBar->SetPanelText(1, QStringLiteral("Windows 95/98"));
    } else {
        FStatusBar->SetPanelText(1, FPlatform.Family ? FPlatform.Family->Name() : QString());
    }
    CreateShortcutController();
    // The tree is read last: selecting its root fills the list.
    LoadGroupTree();
    CreateContextMenus();
    CreateFind();
    CreateRecent();
    CreateRepair();
    CreateDuplicates();
    CreateBin();
    CreateExchange();
    CreateQuickOpen();
    FillCatalogueMenu();
    ApplyReadOnly();

    // the busy waits' filter is in place before the window's key preview ever handles a key
    TKeepAlive::Prepare();
    InstallHeldKeyReplay();
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { SessionEnding(); });
    FTray->Start();
}

void TfmMain::SessionEnding() {
    // the close that may follow asks nothing and writes nothing again
    FClosing = true;
    if (!FPlacement)
        return;
    try {
        FPlacement->SaveFormPlacement();
    } catch (const std::exception& e) {
        qWarning("Saving the window placement failed: %s", e.what());
    }
    try {
        WriteSettings();
        WriteState();
    } catch (const std::exception& e) {
        qWarning("Writing the settings failed: %s", e.what());
    }
}

void TfmMain::FormActivate(QObject*) {
    if (!FirstActivate)
        return;
    FirstActivate = false;
    ReadSettings();
    FBin->Purge(FBinKeepDays);
    FShortcuts->ApplyViewStyle();
    FPlacement->RestoreFormPlacement();
    if (FPlatform.Family && FPlatform.Family->IsWin9x())
        FResources->SetGaugeVisible(FShowResources);
    if (FAutoExpandTree)
        FGroups->ExpandAll();
    ReadState();
    // The window paints before the first fill, which takes long on a big catalogue: never a
    // window without its face, and a busy cursor while the rows come.
    if (isVisible())
        repaint();
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    LoadDocList();
}

void TfmMain::FormClose(QObject*, TCloseAction& Action) {
    if (FConfirmExit &&
        !FPlatform.Messages->Question(QStringLiteral("Завершить работу программы?"))) {
        Action = TCloseAction::caNone;
        return;
    }
    FSecondTimer->stop();
    WriteSettings();
    WriteState();
}

// Panel 0 takes what the window's width leaves to it; the resources panel (100) and the clock
// (the rest, 150) at the right grow where the desktop's font needs more room for their text.
void TfmMain::FitStatusPanels() {
    const int resources = qMax(100, FStatusBar->NeededWidth(1));
    const int clock = qMax(150, FStatusBar->NeededWidth(2));
    FStatusBar->SetPanelWidth(1, resources);
    FStatusBar->SetPanelWidth(0, width() - resources - clock);
}

void TfmMain::FormResize(QObject*) {
    FitStatusPanels();
    if (FResources)
        FResources->PlaceGauge();
    PlaceInfoLabels();
}

// The widths of FInfoPath and FInfoNotes follow FInfoPanel; run again whenever the layout has given
// FInfoPanel its new width.
void TfmMain::PlaceInfoLabels() {
    const int labels = qMax(0, FInfoPanel->width() - 120);
    FInfoPath->setMaximumWidth(labels);
    FInfoNotes->setMaximumWidth(labels);
}

void TfmMain::FormKeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift) {
    // the keypad flag says where the key is, not which modifiers are held
    const Qt::KeyboardModifiers held = Shift & ~Qt::KeypadModifier;
    if (QAction* action = PreviewAction(QKeyCombination(held, Qt::Key(Key))))
        action->trigger();
}

QAction* TfmMain::PreviewAction(QKeyCombination key) const {
    const QKeySequence pressed(key);
    for (QAction* action : FPreviewActions)
        if (action->shortcuts().contains(pressed))
            return action;
    return nullptr;
}

QAction* TfmMain::PreviewAction(const QKeyEvent* event) const {
    // the keypad flag says where the key is, not which modifiers are held
    return PreviewAction(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
}

void TfmMain::ShowClock() {
    const QDateTime now = FClockSource ? FClockSource() : QDateTime::currentDateTime();
    const int before = FStatusBar->NeededWidth(2);
    FStatusBar->SetPanelText(2, now.toString(QStringLiteral("dd.MM.yyyy   HH:mm:ss")));
    if (FStatusBar->NeededWidth(2) != before)
        FormResize(this);
}

void TfmMain::TimerTimer() {
    ShowClock();
    if (FResources)
        FResources->Step();
}

void TfmMain::BringToFront() {
    if (FInTray || isMinimized() || isHidden())
        AppRestore();
    ShowDialogsAgain();
    QWidget* front = FLastActiveWindow ? FLastActiveWindow.data() : this;
    if (QWidget* modal = QApplication::activeModalWidget())
        front = modal;
    if (!front->isVisible())
        front = this;
    front->raise();
    front->activateWindow();
}

namespace {
// A dialog window of the program (a top-level dialog other than the main window).
QWidget* DialogWindow(QObject* watched, const QWidget* main) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w == main || !w->isWindow() || w->windowType() != Qt::Dialog)
        return nullptr;
    return w;
}
} // namespace

// Every dialog is modal to the main window only, not to the whole application: the tray icon
// and its menu keep answering while a dialog is open. Where a tray holds the program, no
// dialog gets a taskbar button either.
void TfmMain::DialogShowing(QWidget* dialog) {
    if (dialog->windowModality() == Qt::ApplicationModal && dialog->parentWidget()) {
        dialog->setWindowModality(Qt::WindowModal);
        // the native window may exist already with the modality it had (it is mapped next)
        if (QWindow* native = dialog->windowHandle())
            native->setModality(Qt::WindowModal);
    }
    if (FTray->Available() && FPlatform.Taskbar)
        FPlatform.Taskbar->HideTaskbarButton(dialog);
}

// A dialog minimized by the window manager (a fixed dialog may still have a minimize button)
// takes the whole program with it: into the tray, or, without one, onto the taskbar as the
// minimized main window. Restoring brings the dialog back over the window.
void TfmMain::DialogMinimized(QWidget* dialog) {
    if (!dialog->isMinimized() || !isVisible())
        return;
    if (FTray->Available()) {
        dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
        AppMinimize();
    } else if (!isMinimized()) {
        setWindowState(windowState() | Qt::WindowMinimized);
    }
}

// The dialogs open over the main window, shown and in their normal state again.
void TfmMain::ShowDialogsAgain() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!DialogWindow(w, this) || !w->isVisible())
            continue;
        if (w->isMinimized())
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->show();
    }
}

void TfmMain::RxMainMenuGetImageIndex(QObject*, QAction* Item, int, int& ImageIndex) {
    const int tag = TagOf(Item);
    if (tag != 0)
        ImageIndex = tag - 1;
}

void TfmMain::AppMinimize() {
    if (!FTray->Available()) {
        // nowhere to hide into: the window stays minimized on the desktop, with a taskbar
        // button meanwhile so that it can be found again
        if (FPlatform.Taskbar && !FTaskbarButtonShown) {
            FTaskbarButtonShown = true;
            FPlatform.Taskbar->ShowTaskbarButton(this);
        }
        return;
    }
    FInTray = true;
    if (FPlacement)
        FPlacement->NoteFrame();
    hide();
}

void TfmMain::AppRestore() {
    FInTray = false;
    // showNormal of a hidden window maps it again; showEvent keeps the taskbar button hidden
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    // what changed while hidden (the focus went, so the selections' colours) is painted anew,
    // not the picture kept from before the hide
    update();
    raise();
    activateWindow();
}

void TfmMain::ShowErrorReport(const QString& message) {
    if (FPlatform.Messages)
        FPlatform.Messages->Error(TApplication::ErrorReportText(message),
                                  QString::fromUtf8(AppTitle));
}

bool TfmMain::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        FormActivate(this);
    return QMainWindow::event(e);
}

void TfmMain::showEvent(QShowEvent* e) {
    if (!e->spontaneous() && FPlatform.Taskbar) {
        FPlatform.Taskbar->HideTaskbarButton(this);
        // A window manager that had not yet handled the earlier hide when the state was set
        // drops it as it withdraws the window; once mapped, the state is asked for again.
        for (int delay : {100, 500, 1500})
            QTimer::singleShot(delay, this, [this] {
                if (isVisible() && !isMinimized() && !FTaskbarButtonShown && FPlatform.Taskbar)
                    FPlatform.Taskbar->HideTaskbarButton(this);
            });
    }
    QMainWindow::showEvent(e);
    if (FirstActivate && !e->spontaneous()) {
        // a platform without activation (no window manager, offscreen) still gets the first
        // activation, once, right after the first show
        QTimer::singleShot(0, this, [this] {
            if (FirstActivate && isVisible())
                FormActivate(this);
        });
    }
    if (!e->spontaneous())
        QTimer::singleShot(0, this, &TfmMain::TakeFocusBack);
}

void TfmMain::TakeFocusBack() {
    // Window managers pass the focus on by their taskbar list, which this window is not on
    // (openbox gives it neither at the first show nor when a dialog over it closes): ask for it,
    // unless another window of the desktop has it or a dialog of ours is still open.
    if (isVisible() && !isMinimized() && !QApplication::activeModalWidget() &&
        !QApplication::activeWindow())
        activateWindow();
}

void TfmMain::closeEvent(QCloseEvent* e) {
    if (FClosing || !FPlacement) {
        // the desktop session ends: the placement and the options are already saved
        e->accept();
        return;
    }
    try {
        FPlacement->SaveFormPlacement();
    } catch (const EError& err) {
        ShowErrorReport(err.Message());
    } catch (const std::exception& err) {
        ShowErrorReport(QString::fromLocal8Bit(err.what()));
    }
    TCloseAction action = TCloseAction::caFree;
    FormClose(this, action);
    if (action == TCloseAction::caNone) {
        e->ignore();
        return;
    }
    e->accept();
    FTray->Stop();
    // ends the message loop; outside a running loop (tests) it does nothing
    QCoreApplication::quit();
}

void TfmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (FStatusBar && FInfoPanel)
        FormResize(this);
}

void TfmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        if (isMinimized() && !FInTray && isVisible())
            QTimer::singleShot(0, this, [this] {
                if (isMinimized() && !FInTray)
                    AppMinimize();
            });
        if (!isMinimized() && FTaskbarButtonShown) {
            // shown again from the taskbar: off it again, with the dialogs over the window
            FTaskbarButtonShown = false;
            if (FPlatform.Taskbar)
                FPlatform.Taskbar->HideTaskbarButton(this);
            ShowDialogsAgain();
        }
    } else if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        FLastActiveWindow = this;
    } else if (e->type() == QEvent::FontChange && FStatusBar && FInfoPanel) {
        FormResize(this); // the status panels follow the desktop's font
    }
}

void TfmMain::dragEnterEvent(QDragEnterEvent* e) {
    if (!e->source() && e->mimeData() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(e);
}

void TfmMain::dragMoveEvent(QDragMoveEvent* e) {
    if (!e->source() && e->mimeData() && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        QMainWindow::dragMoveEvent(e);
}

void TfmMain::dropEvent(QDropEvent* e) {
    if (!e->source() && e->mimeData() && e->mimeData()->hasUrls()) {
        if (FShortcuts && FShortcuts->DropFiles(e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
        return;
    }
    QMainWindow::dropEvent(e);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::Resize:
        if (watched == FInfoPanel)
            PlaceInfoLabels();
        break;
    case QEvent::ShortcutOverride:
        // The key preview's keys come as key presses, in this window and in any other: the
        // preview runs their command and the key goes on to the focused control.
        if (PreviewAction(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // key preview: every key of a control of this window is seen here first
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this)
            break;
        const bool propagated = e == PreviewedKey && PreviewedTarget &&
                                PreviewedTarget != watched &&
                                w->isAncestorOf(qobject_cast<QWidget*>(PreviewedTarget.data()));
        if (propagated)
            break;
        PreviewedKey = e;
        PreviewedTarget = watched;
        auto* key = static_cast<QKeyEvent*>(e);
        if (w == FFindField && TFindController::FieldKeepsKey(key))
            break;
        int k = key->key();
        FormKeyDown(this, k, key->modifiers());
        // Ins and Ctrl+Ins ran their command above: the field does not copy with Ctrl+Ins too
        if (w == FFindField && key->key() == Qt::Key_Insert &&
            !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)))
            return true;
        break;
    }
    case QEvent::Hide: {
        // a dialog of ours closed: the main window takes the keyboard back
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow())
            QTimer::singleShot(0, this, &TfmMain::TakeFocusBack);
        break;
    }
    case QEvent::Show:
        if (QWidget* dialog = DialogWindow(watched, this))
            DialogShowing(dialog);
        break;
    case QEvent::WindowStateChange:
        if (QWidget* dialog = DialogWindow(watched, this))
            QTimer::singleShot(0, this, [this, d = QPointer<QWidget>(dialog)] {
                if (d)
                    DialogMinimized(d);
            });
        break;
    case QEvent::WindowActivate: {
        // the window most recently active: the main window or a dialog over it
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isWindow() &&
            (w == this || (w->parentWidget() && w->parentWidget()->window() == this)))
            FLastActiveWindow = w;
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
}
