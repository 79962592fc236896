// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestWindow.h"
#include "app/CatalogueBackup.h"
#include "catalog/store/Session.h"
#include "support/Waits.h"
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

// Drives a real main window for a test: writes its settings file, opens it on the prepared
// catalogue, then selects and reads groups and shortcuts through its widgets. Each Open overload
// ends in the one taking services, which replaces the previous window and resets the default
// session that windows share. Settings and rows therefore have to be in place before Open, and the
// selection helpers need an open window. A settings file that cannot be written fails the running
// test.
void TTestWindow::WriteIni(const QByteArray& text) const {
    QFile file(IniFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + IniFileName()), __FILE__,
                     __LINE__);
    file.write(text);
}

QString TTestWindow::ReadIni() const {
    QFile file(IniFileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

TfmMain& TTestWindow::Open() {
    return Open(Platform.Services());
}

TfmMain& TTestWindow::Open(const TPlatformServices& services) {
    // The old window goes first, so that it is not alive while the session it used is reset. The
    // timeout is set after the reset and before the new window is made, so that it already applies
    // while the constructor runs.
    Window.reset();
    TSession::Default().Reset();
    TSession::Default().SetBusyTimeout(TestBusyTimeoutMs);
    Window = std::make_unique<TfmMain>(services);
    if (auto* backup = Window->findChild<TCatalogueBackup*>(); backup && WaitForBackup)
        backup->WaitFinished(QDeadlineTimer(TestWaitMs));
    return *Window;
}

TfmMain* TTestWindow::OpenShown() {
    return OpenShown(Platform.Services());
}

TfmMain* TTestWindow::OpenShown(const TPlatformServices& services) {
    TfmMain* form = &Open(services);
    form->show();
    // qWaitFor keeps handling events, which the activation needs in order to arrive. After a
    // timeout the window still exists in Window; only the returned pointer is null.
    if (!QTest::qWaitFor([form] { return form->FirstActivated(); }, TestWaitMs))
        return nullptr;
    return form;
}

// Searches by StateIndex, where a node carries its group's ID. With no tree the loop never starts
// and the result is nullptr.
TTreeNode* TTestWindow::NodeById(int id) const {
    TGroupTreeView* tree = Tree();
    for (int i = 0; tree && i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->StateIndex == id)
            return tree->NodeAt(i);
    return nullptr;
}

void TTestWindow::SelectGroup(int id) {
    Tree()->Select(NodeById(id));
}

void TTestWindow::SelectRoot() {
    Tree()->Select(Tree()->NodeAt(0));
}

QStringList TTestWindow::NodeTexts() const {
    QStringList out;
    TGroupTreeView* tree = Tree();
    for (int i = 0; i < tree->NodeCount(); ++i)
        out << tree->NodeAt(i)->Text();
    return out;
}

QStringList TTestWindow::Captions() const {
    QStringList out;
    TShortcutListView* list = List();
    for (int i = 0; i < list->Count(); ++i)
        out << list->Item(i)->Caption();
    return out;
}

// Clearing first drops any earlier selection. Items sharing a caption are all selected, and a
// caption with no item is ignored.
void TTestWindow::SelectItems(const QStringList& captions) {
    TShortcutListView* list = List();
    list->ClearSelection();
    for (int i = 0; i < list->Count(); ++i)
        if (captions.contains(list->Item(i)->Caption()))
            list->Item(i)->SetSelected(true);
}

// Writes one byte so that the file is not empty; an existing file of that name is overwritten.
QString TTestWindow::MakeFile(const QString& name) const {
    const QString path = Catalogue.Path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    return path;
}

QString TTestWindow::MakeFolder(const QString& name) const {
    const QString path = Catalogue.Path() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

void TypeText(QWidget* widget, const QString& text) {
    // The character travels in the event's text, since no key code fits every letter. Each UTF-16
    // unit gets its own press and release.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

bool TriggerAction(const QObject* window, const char* name) {
    auto* action = window ? ChildOf<QAction>(window, name) : nullptr;
    if (!action) {
        qWarning("no action %s", name);
        return false;
    }
    if (!action->isEnabled()) {
        qWarning("action %s is disabled", name);
        return false;
    }
    action->trigger();
    return true;
}
