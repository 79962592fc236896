// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout and place in the catalogue kept between runs: a first run arranges the
// window and closes, a second one on the same folder shows it as it was left.
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/SettingsFixture.h"
#include "support/Waits.h"
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

namespace {

// Members are destroyed in reverse order, so Form goes before the Platform whose services it was
// built from. Keep Platform declared first.
struct TRun {
    std::unique_ptr<TTestPlatform> Platform;
    std::unique_ptr<TfmMain> Form;
};

// Every group of the tree by name.
TTreeNode* Node(TfmMain* form, const QString& name) {
    // The search starts at node 0, so the root can be found too. The first match wins, which makes
    // unique group names a precondition, and an unknown name gives nullptr, which callers here do
    // not check.
    auto* tree = form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
    for (int i = 0; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->Text() == name)
            return tree->NodeAt(i);
    return nullptr;
}

QHeaderView* Header(TfmMain* form) {
    return form->findChild<TShortcutListView*>(QStringLiteral("ListView"))
        ->findChild<QTreeView*>()
        ->header();
}

QStringList Expanded(TfmMain* form) {
    auto* tree = form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
    QStringList names;
    // Starts at 1 to leave out the root. A node without children is not counted even if its
    // expanded flag is set, so a leaf never appears in the result.
    for (int i = 1; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->isExpanded() && tree->NodeAt(i)->HasChildren())
            names << tree->NodeAt(i)->Text();
    return names;
}

QStringList Captions(TfmMain* form) {
    auto* list = form->findChild<TShortcutListView*>(QStringLiteral("ListView"));
    QStringList out;
    for (int i = 0; i < list->Count(); ++i)
        out << list->Item(i)->Caption();
    return out;
}

} // namespace

// Qt Test runs init and cleanup around each test and each data row, so settings never pass from
// one case to another. Only the runs inside one case share a folder, and with it the ini file.
class TStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestCatalogue> FCatalogue;
    int FLetters = 0, FOld = 0, FOlder = 0;

    QString IniName() const { return FCatalogue->Path() + QStringLiteral("/Ferlax.ini"); }

    TRun Start() {
        // The session is shared by the whole process. It is reset before the new window is built,
        // so that a second run does not continue with the first one's session.
        TSession::Default().Reset();
        TRun run;
        run.Platform = std::make_unique<TTestPlatform>();
        run.Form = std::make_unique<TfmMain>(run.Platform->Services());
        TfmMain* form = run.Form.get();
        form->show();
        // A timeout is reported as an empty Form, so each caller checks Form with QVERIFY before
        // using it.
        if (!QTest::qWaitFor([form] { return form->FirstActivated(); }, TestWaitMs))
            run.Form.reset();
        return run;
    }

private Q_SLOTS:
    void init() {
        FCatalogue = std::make_unique<TTestCatalogue>();
        FLetters = FCatalogue->AddGroup(0, QStringLiteral("Письма"));
        FOld = FCatalogue->AddGroup(FLetters, QStringLiteral("Старые"));
        FOlder = FCatalogue->AddGroup(FOld, QStringLiteral("Совсем старые"));
        // The id is not kept, but closeAndStartAgain relies on this being the fourth group added:
        // it expects Group=4 after selecting it.
        FCatalogue->AddGroup(0, QStringLiteral("Счета"));
        FCatalogue->AddDoc(FOlder, QStringLiteral("Акт 1998"), QStringLiteral("/docs/act.txt"));
        FCatalogue->AddDoc(FLetters, QStringLiteral("Отчёт"), QStringLiteral("/docs/report.txt"));
    }
    void cleanup() { FCatalogue.reset(); }

    void closeAndStartAgain() {
        // the sections already in the file stay as they are, byte for byte
        const QByteArray before = "; kept\n[Options]\nSound = 2\nConfirmExit=0\nListState=3\n"
                                  "\n[Other]\nx=\"y\"\n";
        WriteBytes(IniName(), before);
        // Declared outside the block because they must outlive the first run and be compared with
        // the second window.
        QList<int> panes, widths;
        {
            // The enclosing block destroys the first window and its platform before the second
            // Start.
            TRun first = Start();
            QVERIFY(first.Form);
            TfmMain* form = first.Form.get();
            auto* splitter = form->findChild<QSplitter*>(QStringLiteral("Splitter1"));
            const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
            splitter->setSizes({180, total - 180});
            // Read back rather than assumed, since the splitter may adjust the requested sizes to
            // its minimums.
            panes = splitter->sizes();
            QHeaderView* header = Header(form);
            // Each column gets its own width, 90, 107, 124 and so on, so widths restored to the
            // wrong columns would show up.
            for (int i = 0; i < header->count(); ++i)
                header->resizeSection(i, 90 + 17 * i);
            for (int i = 0; i < header->count(); ++i)
                widths << header->sectionSize(i);
            Node(form, QStringLiteral("Письма"))->setExpanded(true);
            Node(form, QStringLiteral("Старые"))->setExpanded(true);
            form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"))
                ->Select(Node(form, QStringLiteral("Совсем старые")));
            QVERIFY(form->close());
        }
        const QByteArray after = ReadBytes(IniName());
        QVERIFY2(after.startsWith("; kept\n[Options]\nSound = 2\nConfirmExit=0\nListState=3\n"),
                 after.constData());
        QVERIFY2(after.contains("\n\n[Other]\nx=\"y\"\n\n[TfmMain]\n"), after.constData());
        // The offset is used again after the second close. If the section is missing it is -1, and
        // the next check fails because [TfmMain] has already been found.
        const qsizetype state = after.indexOf("\n[State]\n");
        QVERIFY2(state > after.indexOf("[TfmMain]"), after.constData());

        TRun second = Start();
        QVERIFY(second.Form);
        TfmMain* form = second.Form.get();
        QCOMPARE(form->findChild<QSplitter*>(QStringLiteral("Splitter1"))->sizes(), panes);
        QHeaderView* header = Header(form);
        QList<int> widthsAgain;
        for (int i = 0; i < header->count(); ++i)
            widthsAgain << header->sectionSize(i);
        QCOMPARE(widthsAgain, widths);
        // "Совсем старые" is selected but has no children, so only its two ancestors are listed.
        QCOMPARE(Expanded(form), (QStringList{QStringLiteral("Письма"), QStringLiteral("Старые")}));
        auto* tree = form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        QCOMPARE(tree->Selected(), Node(form, QStringLiteral("Совсем старые")));
        QCOMPARE(Captions(form), QStringList{QStringLiteral("Акт 1998")});

        // the next close writes the section again in its place, the rest as the first close left it
        tree->Select(Node(form, QStringLiteral("Счета")));
        QVERIFY(form->close());
        const QByteArray again = ReadBytes(IniName());
        // Everything before [State] must match byte for byte. The count that follows would reveal
        // a second section appended instead of the old one being replaced.
        QCOMPARE(again.left(state), after.left(state));
        QCOMPARE(again.count("[State]"), 1);
        QVERIFY2(again.contains("\nGroup=4\n"), again.constData());
    }

    // Nothing arranged: the file is as it was before the window kept any state.
    void untouchedWindowAddsNoSection() {
        TRun first = Start();
        QVERIFY(first.Form);
        QVERIFY(first.Form->close());
        const QByteArray ini = ReadBytes(IniName());
        // Shows that closing did write the file, so the missing [State] below is not just the
        // result of an absent file.
        QVERIFY2(ini.contains("[Options]"), ini.constData());
        QVERIFY2(!ini.contains("[State]"), ini.constData());
    }

    // What a second start makes of a section it cannot use in full.
    void unusableState_data() {
        // An empty value means that the section comes from a real first run; otherwise the bytes
        // are written as the whole ini file.
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("dropGroup"); // the selected group deleted between the runs
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expanded");
        // With "Совсем старые" deleted, "Старые" has no children left and Expanded skips it, so
        // only "Письма" is expected.
        QTest::newRow("group gone: the root, its parents stay expanded")
            << QByteArray() << true << QStringLiteral("Все документы")
            << QStringList{QStringLiteral("Письма")};
        QTest::newRow("unreadable values change nothing")
            << QByteArray("[State]\nSplitter=wide\nColumns=1,x\nExpanded=;\nGroup=z\n") << false
            << QStringLiteral("Все документы") << QStringList();
        // Id 1 is "Письма", the first group init adds. It must still be expanded although the
        // unknown 999 comes before it in the list.
        QTest::newRow("an unknown group is skipped")
            << QByteArray("[State]\nExpanded=999,") + QByteArray::number(1) + "\nGroup=999\n"
            << false << QStringLiteral("Все документы") << QStringList{QStringLiteral("Письма")};
    }
    void unusableState() {
        QFETCH(QByteArray, state);
        QFETCH(bool, dropGroup);
        QFETCH(QString, selected);
        QFETCH(QStringList, expanded);
        QList<int> defaultPanes;
        if (state.isEmpty()) {
            TRun first = Start();
            QVERIFY(first.Form);
            first.Form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"))
                ->Select(Node(first.Form.get(), QStringLiteral("Совсем старые")));
            QVERIFY(first.Form->close());
        } else {
            WriteBytes(IniName(), state);
        }
        if (dropGroup) {
            // The first run is over by now, and this connection closes at the end of the block,
            // before the second window opens the catalogue.
            SQLite::Database db(FCatalogue->File("Group.db"), SQLite::OPEN_READWRITE);
            db.exec("DELETE FROM \"Group\" WHERE ID = " + std::to_string(FOlder));
        }
        TRun second = Start();
        QVERIFY(second.Form);
        TfmMain* form = second.Form.get();
        auto* tree = form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        QVERIFY(tree->Selected());
        QCOMPARE(tree->Selected()->Text(), selected);
        QCOMPARE(Expanded(form), expanded);
        const QList<int> panes = form->findChild<QSplitter*>(QStringLiteral("Splitter1"))->sizes();
        QVERIFY(panes.value(0) > 0 && panes.value(1) > 0);
        // Neither written section has a usable Splitter value: one says "wide", the other lacks
        // the key. The row with a deleted group is left out because its first run wrote the file
        // itself.
        if (!dropGroup)
            QCOMPARE(panes.value(0), 261); // as a first start lays it out
    }
};

QTEST_MAIN(TStateTest)
#include "tst_State.moc"
