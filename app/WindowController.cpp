// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own commands: options, About, the maker's addresses, exit, reloading, the
// move between the panes and the context menu key.
#include "app/WindowController.h"
#include "app/About.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QWidget>

// Builds the window's commands as actions and carries each one out when it is triggered. The
// constructor makes every action through one local helper, which ties it to a handler of this
// class; the handlers then act through the wiring, whose functions and pointers are used
// unchecked, except for the message box service. The address commands share one path that turns a
// failed start into text and shows it. The pane switch and the context menu key both begin from
// the widget that has the keyboard focus at that moment.
TWindowController::TWindowController(TWindowWiring wiring, QObject* parent)
    : QObject(parent), FWiring(std::move(wiring)) {
    setObjectName(QStringLiteral("WindowController"));
    // The controller is the parent of each action, so Qt deletes them with it.
    const auto command = [this](const char* name, const QString& text, const QString& tip,
                                void (TWindowController::*handler)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setStatusTip(tip);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    FOptions = command("mmOptions", QStringLiteral("Параметры"),
                       QStringLiteral("Параметры программы"), &TWindowController::ShowOptions);
    FInternet = command("mmInternet", QStringLiteral("Internet"),
                        QStringLiteral("Веб-страница автора программы"),
                        &TWindowController::OpenMakerWebPage);
    FEmail = command("mmEmail", QStringLiteral("E-mail"),
                     QStringLiteral("Написать письмо автору программы"),
                     &TWindowController::WriteToMaker);
    FAbout = command("mmAbout", QStringLiteral("О программе"),
                     QStringLiteral("Название, версия и автор программы"),
                     &TWindowController::ShowAbout);
    FExit = command("mmExit", QStringLiteral("Выход"), QStringLiteral("Завершить работу программы"),
                    &TWindowController::Exit);

    // the keys of the window that no menu shows
    FReload =
        command("actionReload", QStringLiteral("Обновить"),
                QStringLiteral("Прочитать каталог заново"), &TWindowController::ReloadCatalogue);
    FReload->setShortcut(QKeySequence(Qt::Key_F5));
    FSwitchPane = command("actionSwitchPane", QStringLiteral("Другая панель"),
                          QStringLiteral("Перейти из дерева в список ярлыков и обратно"),
                          &TWindowController::SwitchPane);
    // Qt reports Tab pressed with Shift as Key_Backtab, so the backward combination is written
    // with that key.
    FSwitchPane->setShortcuts({QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    FContextMenu =
        command("actionContextMenu", QStringLiteral("Контекстное меню"),
                QStringLiteral("Меню выбранного элемента"), &TWindowController::ShowContextMenu);
    FContextMenu->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    // A shortcut works only while its action belongs to a widget, so these three are added to the
    // window itself.
    for (QAction* key : {FReload, FSwitchPane, FContextMenu}) {
        key->setShortcutContext(Qt::WindowShortcut);
        FWiring.Window->addAction(key);
    }
}

void TWindowController::ShowOptions() {
    // An empty result leaves the options in use untouched.
    if (const std::optional<TMainOptions> chosen =
            AskOptions(FWiring.Options(), FWiring.Platform, FWiring.Window))
        FWiring.ApplyOptions(*chosen);
}

void TWindowController::ShowAbout() {
    TfmAbout about(FWiring.Platform.Shell, FWiring.Window);
    about.exec();
}

void TWindowController::OpenMakerWebPage() {
    // The flag tells the web page (false) from the mail (true) when the failure text is made.
    SayAddressFailure(MakerAddressFailure(ShowMakerWebPage(FWiring.Platform.Shell.get()), false));
}

void TWindowController::WriteToMaker() {
    SayAddressFailure(MakerAddressFailure(StartMailToMaker(FWiring.Platform.Shell.get()), true));
}

// An empty text means there is nothing to report.
void TWindowController::SayAddressFailure(const QString& text) {
    if (!text.isEmpty() && FWiring.Platform.Messages)
        FWiring.Platform.Messages->Error(text);
}

void TWindowController::Exit() {
    FWiring.Window->close();
}

void TWindowController::ReloadCatalogue() {
    FWiring.Reload();
}

// Focus on a child widget of the tree counts too. With no focused widget the answer is false, so
// SwitchPane then goes to the tree.
bool TWindowController::TreeHasFocus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == FWiring.Tree || FWiring.Tree->isAncestorOf(focus));
}

void TWindowController::SwitchPane() {
    if (TreeHasFocus()) {
        // Without an active view the focus stays in the tree.
        if (QAbstractItemView* view = FWiring.List->ActiveView())
            view->setFocus(Qt::TabFocusReason);
    } else {
        FWiring.Tree->setFocus(Qt::TabFocusReason);
    }
}

void TWindowController::ShowContextMenu() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    QWidget* target = focus;
    // For a plain control the menu opens at its middle: 200 by 30 pixels gives (100, 15).
    QPoint at(focus->width() / 2, focus->height() / 2);
    if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        // Item rectangles are in viewport coordinates, so the viewport must be both the receiver
        // and the base for the global position.
        target = view->viewport();
        const QRect item = view->visualRect(view->currentIndex());
        // With no current item the rectangle is invalid, and the menu opens near the top left
        // corner.
        at = item.isValid() ? item.center() : QPoint(4, 4);
    }
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at),
                           QGuiApplication::keyboardModifiers() & ~Qt::KeypadModifier);
    // sendEvent returns only after delivery, so the event can live on the stack.
    QApplication::sendEvent(target, &menu);
}
