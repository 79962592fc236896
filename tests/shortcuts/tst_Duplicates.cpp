// SPDX-License-Identifier: GPL-3.0-or-later
// "Найти дубликаты…" through the real window over real files: shortcuts that name one file by
// the same path, through a symbolic link or a hard link, and missing files by their exact path,
// listed in sets with their groups; the ones marked deleted in one step that undo brings back.

#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <unistd.h>

class TDuplicatesTest : public QObject {
    Q_OBJECT

    // The window's duplicates, read and used once it is open (looked for at each turn of the
    // events: before it the progress window's own loop runs).
    static void WhenShown(const std::function<void(QDialog*, QTreeWidget*)>& use) {
        auto* look = new QTimer(qApp);
        look->setInterval(10);
        QObject::connect(look, &QTimer::timeout, qApp, [look, use] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QStringLiteral("fmDuplicates"))
                return;
            look->stop();
            look->deleteLater();
            use(dialog, dialog->findChild<QTreeWidget*>(QStringLiteral("twDuplicates")));
            dialog->reject();
        });
        look->start();
    }
    static QStringList Sets(QTreeWidget* list) {
        QStringList sets;
        for (int t = 0; t < list->topLevelItemCount(); ++t) {
            QStringList names;
            for (int c = 0; c < list->topLevelItem(t)->childCount(); ++c)
                names << list->topLevelItem(t)->child(c)->text(0) + QLatin1Char('@') +
                             list->topLevelItem(t)->child(c)->text(1).section(" / ", -1);
            sets << names.join(QLatin1Char(','));
        }
        return sets;
    }

private Q_SLOTS:
    void listsDeletesAndUndoes() {
        TTestWindow f;
        const int work = f.Catalogue.AddGroup(0, QStringLiteral("Работа"));
        const int home = f.Catalogue.AddGroup(work, QStringLiteral("Дом"));
        const QString a = f.MakeFile(QStringLiteral("a.txt"));
        const QString b = f.MakeFile(QStringLiteral("b.txt"));
        const QString c = f.MakeFile(QStringLiteral("c.txt"));
        const QString viaLink = f.Catalogue.Path() + QStringLiteral("/ссылка на a.txt");
        QVERIFY(QFile::link(a, viaLink));
        const QString hard = f.Catalogue.Path() + QStringLiteral("/c-hard.txt");
        QVERIFY(::link(QFile::encodeName(c).constData(), QFile::encodeName(hard).constData()) == 0);
        const QString missing = f.Catalogue.Path() + QStringLiteral("/нет.txt");
        f.Catalogue.AddDoc(work, QStringLiteral("A1"), a);
        f.Catalogue.AddDoc(home, QStringLiteral("A2"), a);
        f.Catalogue.AddDoc(0, QStringLiteral("A3"), viaLink);
        f.Catalogue.AddDoc(work, QStringLiteral("B"), b);
        f.Catalogue.AddDoc(work, QStringLiteral("C1"), c);
        f.Catalogue.AddDoc(home, QStringLiteral("C2"), hard);
        f.Catalogue.AddDoc(work, QStringLiteral("M1"), missing);
        f.Catalogue.AddDoc(home, QStringLiteral("M2"), missing);
        // a missing file is the same only by its exact path; an empty path names no file
        f.Catalogue.AddDoc(home, QStringLiteral("M3"), missing + QStringLiteral("/"));
        f.Catalogue.AddDoc(work, QStringLiteral("E1"));
        f.Catalogue.AddDoc(home, QStringLiteral("E2"));
        const size_t stored = f.Catalogue.Docs().size();
        f.Open();

        QStringList seen, after;
        WhenShown([&](QDialog* dialog, QTreeWidget* list) {
            QVERIFY(list);
            seen = Sets(list);
            // the extra ones of every set marked, then A1 kept and A2 spared by hand
            dialog->findChild<QPushButton*>(QStringLiteral("btnMarkExtra"))->click();
            QTreeWidgetItem* first = list->topLevelItem(0);
            QCOMPARE(first->child(0)->checkState(0), Qt::Unchecked);
            first->child(1)->setCheckState(0, Qt::Unchecked);
            for (int t = 1; t < list->topLevelItemCount(); ++t)
                for (int k = 0; k < list->topLevelItem(t)->childCount(); ++k)
                    list->topLevelItem(t)->child(k)->setCheckState(0, Qt::Unchecked);
            dialog->findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
            after = Sets(list);
        });
        QVERIFY(TriggerAction(f.W(), "actionFindDuplicates"));
        // sets in the order of their first path: a.txt, c.txt, нет.txt
        QCOMPARE(seen, (QStringList{QStringLiteral("A1@Работа,A2@Дом,A3@Все документы"),
                                    QStringLiteral("C1@Работа,C2@Дом"),
                                    QStringLiteral("M1@Работа,M2@Дом")}));
        QCOMPARE(after, (QStringList{QStringLiteral("A1@Работа,A2@Дом"),
                                     QStringLiteral("C1@Работа,C2@Дом"),
                                     QStringLiteral("M1@Работа,M2@Дом")}));
        QCOMPARE(f.Catalogue.Docs().size(), stored - 1);
        QVERIFY(QFile::exists(a) && QFileInfo(viaLink).isSymLink()); // files are never touched
        // one step, undone as the list's delete is
        QVERIFY(TriggerAction(f.W(), "actionUndo"));
        QCOMPARE(f.Catalogue.Docs().size(), stored);
    }

    // Nothing to list says so; a refused question deletes nothing.
    void noneAndRefused() {
        TTestWindow f;
        const QString a = f.MakeFile(QStringLiteral("a.txt"));
        f.Catalogue.AddDoc(0, QStringLiteral("A"), a);
        f.Catalogue.AddDoc(0, QStringLiteral("B"), f.MakeFile(QStringLiteral("b.txt")));
        f.Open();
        QString said;
        WhenShown([&](QDialog* dialog, QTreeWidget* list) {
            said = dialog->findChild<QLabel*>(QStringLiteral("lblDuplicates"))->text();
            QCOMPARE(list->topLevelItemCount(), 0);
            QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("btnDelete"))->isEnabled());
        });
        QVERIFY(TriggerAction(f.W(), "actionFindDuplicates"));
        QVERIFY2(said.contains(QStringLiteral("нет")), qPrintable(said));

        f.Catalogue.AddDoc(0, QStringLiteral("A copy"), a);
        f.Platform.Messages->Answers = {false};
        WhenShown([&](QDialog* dialog, QTreeWidget* list) {
            QCOMPARE(list->topLevelItemCount(), 1);
            dialog->findChild<QPushButton*>(QStringLiteral("btnMarkExtra"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
            QCOMPARE(list->topLevelItemCount(), 1);
        });
        QVERIFY(TriggerAction(f.W(), "actionFindDuplicates"));
        QCOMPARE(f.Catalogue.Docs().size(), size_t(3));
    }
};

QTEST_MAIN(TDuplicatesTest)
#include "tst_Duplicates.moc"
