// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window over a real catalogue in a temporary folder, with helpers that answer the
// modal dialogs its commands open.

#include "app/Main.h"
#include "catalog/Session.h"
#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/TestSupport.h"
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

struct TCommandWindow {
    TTestCatalogue Catalogue;
    TTestPlatform Platform;
    std::unique_ptr<TfmMain> Window;

    // Fill Catalogue first, then open the window on it.
    TfmMain& Open() {
        TSession::Default().Reset();
        // A write refused by another program's lock fails fast.
        TSession::Default().SetBusyTimeout(TestBusyTimeoutMs);
        Window = std::make_unique<TfmMain>(Platform.Services());
        return *Window;
    }
    TfmMain& W() { return *Window; }

    // A real file (or folder) below the catalogue folder; returns its full path.
    QString MakeFile(const QString& name) {
        const QString path = Catalogue.Path() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        return path;
    }
    QString MakeFolder(const QString& name) {
        const QString path = Catalogue.Path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    TTreeNode* NodeById(int id) const {
        for (int i = 0; i < Window->TreeView->NodeCount(); ++i)
            if (Window->TreeView->NodeAt(i)->StateIndex == id)
                return Window->TreeView->NodeAt(i);
        return nullptr;
    }
    void SelectGroup(int id) { Window->TreeView->Select(NodeById(id)); }
    void SelectRoot() { Window->TreeView->Select(Window->TreeView->NodeAt(0)); }

    // Captions of the list, in display order.
    QStringList Captions() const {
        QStringList out;
        for (int i = 0; i < Window->ListView->Count(); ++i)
            out << Window->ListView->Item(i)->Caption();
        return out;
    }
    // Selects exactly the list items with these captions.
    void SelectItems(const QStringList& captions) {
        Window->ListView->ClearSelection();
        for (int i = 0; i < Window->ListView->Count(); ++i)
            if (captions.contains(Window->ListView->Item(i)->Caption()))
                Window->ListView->Item(i)->SetSelected(true);
    }
    // Texts of the tree's nodes in tree order.
    QStringList NodeTexts() const {
        QStringList out;
        for (int i = 0; i < Window->TreeView->NodeCount(); ++i)
            out << Window->TreeView->NodeAt(i)->Text();
        return out;
    }
};

// Types text into a widget key by key, any characters (QTest::keyClicks takes Latin-1 only).
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Runs answer on the next modal dialog once it is shown, then makes sure it is closed (a dialog
// the answer left open is rejected, so that a failing check cannot hang the test). Seen is
// set when a dialog was answered; Left is set when the answer had to be closed by force.
class TModalAnswer {
public:
    bool Seen = false;
    bool Left = false;
    QString ObjectName;

    explicit TModalAnswer(std::function<void(QDialog*)> answer) : FAnswer(std::move(answer)) {
        Poll(0);
    }
    ~TModalAnswer() { FAlive = std::make_shared<bool>(false); }

private:
    std::function<void(QDialog*)> FAnswer;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    void Poll(int tries) {
        std::weak_ptr<bool> alive = FAlive;
        QTimer::singleShot(tries == 0 ? 0 : 10, [this, alive, tries] {
            const auto flag = alive.lock();
            if (!flag || !*flag)
                return;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                if (tries < 300)
                    Poll(tries + 1);
                return;
            }
            Seen = true;
            ObjectName = dialog->objectName();
            QPointer<QDialog> guard(dialog);
            FAnswer(dialog);
            if (guard && guard->isVisible()) {
                Left = true;
                guard->reject();
            }
        });
    }
};
