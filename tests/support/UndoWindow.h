// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The undo tests' window: a small catalogue opened in the real window, commands run with the
// keys and dialogs a user would use, and the tables read back with plain SQL.
#include "app/Application.h"
#include "controls/StatusBar.h"
#include "shortcuts/FilenameEdit.h"
#include "support/TestWindow.h"
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

namespace UndoRows {

// Every row of both tables, each value as SQL spells it (so 1 and '1' differ), in ID order.
inline QStringList Snapshot(const TTestCatalogue& c) {
    QStringList rows;
    for (const auto& [file, sql] :
         {std::pair{"Group.db", "SELECT 'G ' || quote(ID) || '|' || quote(Parent) || '|' || "
                                "quote(Name) FROM \"Group\" ORDER BY ID"},
          std::pair{"Docs.db", "SELECT 'D ' || quote(ID) || '|' || quote(GroupID) || '|' || "
                               "quote(Name) || '|' || quote(Path) || '|' || quote(Notes) "
                               "FROM Docs ORDER BY ID"}}) {
        SQLite::Database db(c.File(file), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, sql);
        while (st.executeStep())
            rows << QString::fromStdString(st.getColumn(0).getString());
    }
    return rows;
}

inline void Exec(const TTestCatalogue& c, const char* file, const char* sql) {
    SQLite::Database db(c.File(file), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

} // namespace UndoRows

// "Работа" with shortcuts A, B, C; "Дом" with D and its child group "Сад"; "Пусто".
struct TUndoWindow : TTestWindow {
    TUndoWindow() {
        const QString file = MakeFile(QStringLiteral("a.txt"));
        const int work = Catalogue.AddGroup(0, QStringLiteral("Работа"));
        const int home = Catalogue.AddGroup(0, QStringLiteral("Дом"));
        Catalogue.AddGroup(0, QStringLiteral("Пусто"));
        Catalogue.AddGroup(home, QStringLiteral("Сад"));
        Catalogue.AddDoc(work, QStringLiteral("A"), file, QStringLiteral("заметка A"));
        Catalogue.AddDoc(work, QStringLiteral("B"), file);
        Catalogue.AddDoc(work, QStringLiteral("C"), file);
        Catalogue.AddDoc(home, QStringLiteral("D"), file);
        Open();
        W().show();
        // an error that leaves a command is recorded as the program would show it
        static_cast<TApplication*>(QCoreApplication::instance())->SetMessages(Platform.Messages);
    }
    ~TUndoWindow() {
        static_cast<TApplication*>(QCoreApplication::instance())->SetMessages(nullptr);
    }
    TGroupTreeView* Tree() { return W().findChild<TGroupTreeView*>(QStringLiteral("TreeView")); }
    TShortcutListView* List() {
        return W().findChild<TShortcutListView*>(QStringLiteral("ListView"));
    }
    QString Status() {
        return W().findChild<TStatusBar*>(QStringLiteral("StatusBar"))->Panel(0).Text;
    }
    TTreeNode* Node(TGroupTreeView* tree, const QString& name) {
        for (int i = 0; i < tree->NodeCount(); ++i)
            if (name == QLatin1String("root") ? i == 0 : tree->NodeAt(i)->Text() == name)
                return tree->NodeAt(i);
        return nullptr;
    }
    void ShowGroup(const QString& name) {
        TTreeNode* node = Node(Tree(), name);
        QVERIFY2(node, qPrintable(name));
        Tree()->Select(node);
    }
    void SelectShortcuts(const QStringList& names) {
        List()->ClearSelection();
        for (int i = 0; i < List()->Count(); ++i)
            if (names.contains(List()->Item(i)->Caption()))
                List()->Item(i)->SetSelected(true);
    }
    QStringList SelectedShortcuts() {
        QStringList out;
        for (int i = 0; i < List()->Count(); ++i)
            if (List()->Item(i)->Selected())
                out << List()->Item(i)->Caption();
        return out;
    }
    QWidget* ListFocus() { return List()->ActiveView(); }

    // Answers the name dialog of a shortcut or a group; a new shortcut gets a path.
    std::unique_ptr<TModalAnswer> AnswerName(const QString& name) {
        return std::make_unique<TModalAnswer>([this, name](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edName"));
            QVERIFY(edit);
            edit->selectAll();
            TypeText(edit, name);
            auto* path = d->findChild<TFilenameEdit*>(QStringLiteral("FilenameEdit"));
            if (path && path->FileName().isEmpty())
                path->SetFileName(MakeFile(name + QStringLiteral(".txt")));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnOK")), Qt::LeftButton);
        });
    }
    // Answers the move dialog with the group of this name.
    std::unique_ptr<TModalAnswer> AnswerMove(const QString& target) {
        return std::make_unique<TModalAnswer>([this, target](QDialog* d) {
            auto* tree = d->findChild<TGroupTreeView*>(QStringLiteral("tvMove"));
            QVERIFY(tree);
            tree->Select(Node(tree, target));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnOK")), Qt::LeftButton);
        });
    }
    bool AnsweredAll(std::unique_ptr<TModalAnswer>& answer) {
        const bool ok = answer->Answered() && !answer->Left;
        answer.reset();
        return ok;
    }

    // One command as "verb group arguments…".
    void Run(const QString& command) {
        const QStringList w = command.split(QLatin1Char(' '));
        const QString verb = w[0];
        ShowGroup(w[1]);
        // the commands of Ctrl+M and F2 follow the focus
        QApplication::setActiveWindow(&W());
        (verb.startsWith(QLatin1Char('g')) ? static_cast<QWidget*>(Tree()) : ListFocus())
            ->setFocus();
        std::unique_ptr<TModalAnswer> answer;
        if (verb == QLatin1String("del")) {
            SelectShortcuts(w.mid(2));
            QTest::keyClick(ListFocus(), Qt::Key_Delete);
        } else if (verb == QLatin1String("add")) {
            answer = AnswerName(w[2]);
            QTest::keyClick(ListFocus(), Qt::Key_Insert);
        } else if (verb == QLatin1String("edit")) {
            SelectShortcuts({w[2]});
            answer = AnswerName(w[3]);
            QTest::keyClick(ListFocus(), Qt::Key_F2);
        } else if (verb == QLatin1String("move")) {
            SelectShortcuts(w.mid(3));
            answer = AnswerMove(w[2]);
            QTest::keyClick(ListFocus(), Qt::Key_M, Qt::ControlModifier);
        } else if (verb == QLatin1String("drop")) {
            QMimeData mime;
            QList<QUrl> urls;
            for (const QString& name : w.mid(2))
                urls << QUrl::fromLocalFile(MakeFile(name));
            mime.setUrls(urls);
            // enter, move and drop at one point, as a drag from the file manager arrives
            const QPoint at(20, 20);
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&W(), &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&W(), &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&W(), &drop);
            QVERIFY2(drop.isAccepted(), qPrintable(command));
        } else if (verb == QLatin1String("gadd")) {
            answer = AnswerName(w[2]);
            QTest::keyClick(Tree(), Qt::Key_Insert, Qt::ControlModifier);
        } else if (verb == QLatin1String("gren")) {
            answer = AnswerName(w[2]);
            QTest::keyClick(Tree(), Qt::Key_F2);
        } else if (verb == QLatin1String("gdel")) {
            QTest::keyClick(Tree(), Qt::Key_Delete, Qt::ControlModifier);
        } else if (verb == QLatin1String("gmove")) {
            answer = AnswerMove(w[2]);
            QTest::keyClick(Tree(), Qt::Key_M, Qt::ControlModifier);
        } else {
            QFAIL(qPrintable(command));
        }
        if (answer)
            QVERIFY2(AnsweredAll(answer), qPrintable(command));
        QVERIFY2(Platform.Messages->Texts().filter(QStringLiteral("Вы действительно")).size() ==
                     Platform.Messages->Log.size(),
                 qPrintable(Platform.Messages->Texts().join(QLatin1Char('\n'))));
    }
    // The window's keys reach it while it is the active window: a dialog that closed over it
    // gives it back the activation once the events are handled.
    void Undo() {
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier);
    }
    void Redo(bool shifted) {
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        if (shifted)
            QTest::keyClick(ListFocus(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::keyClick(ListFocus(), Qt::Key_Y, Qt::ControlModifier);
    }
};
