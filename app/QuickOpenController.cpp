// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickOpenController.h"
#include "app/QuickOpenBox.h"
#include "app/ShortcutIndex.h"
#include "controls/Palette.h"
#include "controls/StatusBar.h"
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <cstdio>

// Ties the search box to its menu command and to a key that works across the desktop. The
// constructor builds the action and the box, and passes the box's signals on to functions the
// window supplied. The action goes to QuickOpen, which shows the box, while the key goes to
// ToggleQuickOpen, which may also close it. SetGlobalKey registers a key with the platform's
// service; the reply arrives in Answered, which keeps the text KeyState returns and emits
// KeyAnswered. FKey holds the key asked for last, and replies are matched against it.
TQuickOpenController::TQuickOpenController(TQuickOpenParts parts, QObject* parent)
    : QObject(parent), F(std::move(parts)) {
    setObjectName(QStringLiteral("QuickOpenController"));
    FAction = new QAction(QStringLiteral("Найти…"), this);
    FAction->setObjectName(QStringLiteral("actionQuickOpen"));
    Palette::SetLegibleIcon(FAction, QIcon(QStringLiteral(":/pictures/find.svg")), F.Window);
    FAction->setStatusTip(QStringLiteral("Найти ярлык и открыть его, не разворачивая окно"));
    connect(FAction, &QAction::triggered, this, &TQuickOpenController::QuickOpen);

    TQuickOpenBox::TParts box;
    box.Index = F.Index;
    box.GroupName = F.GroupName;
    // The option and the shell service are looked at on each call, so a change of the option
    // counts from the next picture asked for.
    box.Icon = [this](const QString& path) {
        static const QIcon program(QStringLiteral(":/pictures/ferlax.svg"));
        return F.ShowIcons && F.ShowIcons() && F.Platform.Shell
                   ? F.Platform.Shell->AssociatedIcon(path)
                   : program;
    };
    FBox = std::make_unique<TQuickOpenBox>(std::move(box));
    connect(FBox.get(), &TQuickOpenBox::OpenRequested, this,
            [this](qint32 id, const QString& name, const QString& path) {
                if (F.OpenShortcut)
                    F.OpenShortcut(id, name, path);
            });
    connect(FBox.get(), &TQuickOpenBox::ShowRequested, this, [this](qint32 id, qint32 group) {
        if (F.ShowShortcut)
            F.ShowShortcut(id, group);
    });
}

TQuickOpenController::~TQuickOpenController() {
    // The services were copied from the window's, so this one may outlive the controller; the key
    // is given back here instead of staying grabbed.
    if (F.Platform.GlobalShortcut)
        F.Platform.GlobalShortcut->Release();
}

void TQuickOpenController::QuickOpen() {
    // a dialog over the window takes every input: it comes back instead
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        if (F.BringWindowToFront)
            F.BringWindowToFront();
        // Raised after the window, so the dialog ends on top of it and takes the focus.
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    FAction->setEnabled(true);
    FBox->Popup();
}

void TQuickOpenController::ToggleQuickOpen() {
    if (FBox->isVisible())
        FBox->Close();
    else
        QuickOpen();
}

void TQuickOpenController::SetGlobalKey(const QKeySequence& key) {
    IGlobalShortcut* service = F.Platform.GlobalShortcut.get();
    // Kept even where the platform has no such service, so GlobalKey still returns what was
    // chosen.
    FKey = key;
    FKeyState.clear();
    if (!service)
        return;
    // Comes before the check for an empty key: an empty key is how the former one is switched off.
    service->Release();
    if (key.isEmpty())
        return;
    // Set before Register, so that a first press finds its handler. The service keeps both
    // functions, and QPointer turns null if the controller goes before they are called.
    service->SetPressHandler([self = QPointer<TQuickOpenController>(this)](quint32) {
        if (self)
            self->ToggleQuickOpen();
    });
    service->Register(QStringLiteral("quick-open"),
                      QStringLiteral("Показать окно поиска ярлыков Ярлыкаря"), key,
                      [self = QPointer<TQuickOpenController>(this), key](TGlobalKeyResult result,
                                                                         const QString& detail) {
                          if (self)
                              self->Answered(key, result, detail);
                      });
}

void TQuickOpenController::Answered(const QKeySequence& key, TGlobalKeyResult result,
                                    const QString& detail) {
    // A reply can come after the key was changed: if Ctrl+Alt+Space was asked for and then
    // replaced, its late answer no longer equals FKey and is dropped, with no text and no signal.
    if (key != FKey)
        return;
    const QString shown = key.toString(QKeySequence::NativeText);
    QString said;
    switch (result) {
    case TGlobalKeyResult::Registered:
        FKeyState = QStringLiteral("Клавиша %1 показывает окно поиска из любой программы.")
                        .arg(detail.isEmpty() ? shown : detail);
        break;
    case TGlobalKeyResult::Taken:
        said = QStringLiteral("Клавиша %1 занята другой программой: окно поиска по ней не "
                              "откроется. Выберите другую в «Параметрах».")
                   .arg(shown);
        break;
    case TGlobalKeyResult::Declined:
        said = QStringLiteral("Клавиша %1 не разрешена рабочим столом: окно поиска по ней не "
                              "откроется.")
                   .arg(shown);
        break;
    case TGlobalKeyResult::Unavailable:
        // nothing refused: the options say how to bind the command in the desktop's settings
        FKeyState = QStringLiteral("Рабочий стол не даёт программам своих клавиш: назначьте "
                                   "команду «ferlax --quick-open» клавише в его настройках.");
        break;
    }
    // Only Taken and Declined fill this text, so the other results reach neither the status bar
    // nor stderr.
    if (!said.isEmpty()) {
        FKeyState = said;
        // each refusal once a run: the status bar and stderr
        const QString note = shown + QLatin1Char('\n') + said;
        // The key and the reason together decide: the same key taken twice is said once, but taken
        // and later declined is said again.
        if (!FSaid.contains(note)) {
            FSaid.append(note);
            if (F.StatusBar)
                F.StatusBar->SetPanelText(0, said);
            std::fprintf(stderr, "ferlax: %s%s%s\n", qPrintable(said), detail.isEmpty() ? "" : " ",
                         qPrintable(detail));
        }
    }
    // Emitted after FKeyState is set, so a receiver can read the new text from KeyState.
    Q_EMIT KeyAnswered(result, detail);
}
