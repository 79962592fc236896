// SPDX-License-Identifier: GPL-3.0-or-later
// The quick-open box through the real window on a real catalogue and a real record of use:
// what it lists (the recent ones when empty, the matches ranked by use), what each key does,
// the missing file marked, the tray's item, and the catalogue read again after a write; and the
// window's find, which searches the same index, ranking its matches by the same record.
#include "app/Options.h"
#include "app/QuickOpenBox.h"
#include "app/QuickOpenController.h"
#include "app/QuickOpenOptions.h"
#include "catalog/history/Usage.h"
#include "controls/ListView.h"
#include "support/TestWindow.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

class TQuickOpenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWindow> FWin;
    int FLetters = 0, FOld = 0, FBills = 0;
    QHash<QString, int> FIds;       // shortcut name -> ID
    QHash<QString, QString> FPaths; // shortcut name -> path

    // "Письма" > "Старые", "Счета"; four shortcuts, one of them to a missing file; "Отчет за
    // июнь" opened three times, "Счёт май" once, last; `fillers` more shortcuts in "Старые",
    // listed before "Отчет за июнь".
    TfmMain* CreateShown(int fillers = 0) {
        FWin = std::make_unique<TTestWindow>();
        TTestCatalogue& c = FWin->Catalogue;
        FLetters = c.AddGroup(0, QStringLiteral("Письма"));
        FOld = c.AddGroup(FLetters, QStringLiteral("Старые"));
        FBills = c.AddGroup(0, QStringLiteral("Счета"));
        const auto add = [&](int group, const QString& name, const QString& file,
                             const QString& notes = QString()) {
            const QString path = file.isEmpty() ? c.Path() + QStringLiteral("/нет/такого.odt")
                                                : FWin->MakeFile(file);
            FIds.insert(name, c.AddDoc(group, name, path, notes));
            FPaths.insert(name, path);
        };
        add(FLetters, QStringLiteral("Отчёт за май"), QStringLiteral("may.odt"));
        add(FOld, QStringLiteral("Отчет за июнь"), QStringLiteral("june.odt"));
        add(FBills, QStringLiteral("Счёт май"), QStringLiteral("bill.pdf"), QStringLiteral("ЁЛКА"));
        add(FBills, QStringLiteral("Пропавший отчёт"), QString());
        for (int i = 0; i < fillers; ++i)
            c.AddDoc(FOld, QStringLiteral("Акт %1").arg(i, 3, 10, QLatin1Char('0')),
                     QStringLiteral("/nowhere/act"));
        TUsage usage(c.DbDir());
        const QDateTime day(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc());
        for (int i = 0; i < 3; ++i)
            usage.NoteOpened({FIds.value(QStringLiteral("Отчет за июнь"))}, day.addSecs(i));
        usage.NoteOpened({FIds.value(QStringLiteral("Счёт май"))}, day.addDays(1));
        return FWin->OpenShown();
    }
    TQuickOpenBox* Box() const {
        auto* controller = FWin->Window->findChild<TQuickOpenController*>();
        return controller ? controller->Box() : nullptr;
    }
    // Shows the box as its command does and types the words; waits for its matches.
    TQuickOpenBox* PopUp(const QString& words) {
        if (!TriggerAction(FWin->Window, "actionQuickOpen"))
            return nullptr;
        TQuickOpenBox* box = Box();
        if (!box || !box->isVisible())
            return nullptr;
        TypeText(box->Field(), words);
        if (!QTest::qWaitFor([box] { return !box->Searching(); }))
            return nullptr;
        return box;
    }
    QStringList Listed(const TQuickOpenBox* box) const {
        QStringList names;
        for (const qint32 id : box->ListedIds())
            names << FIds.key(id);
        return names;
    }

private Q_SLOTS:
    void cleanup() { FWin.reset(); }

    // What the box lists: the last opened when empty, the matches of all words in any order
    // (case and ё/е ignored) with the most often opened first, then as the catalogue holds them.
    void lists_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("empty: the last opened, latest first")
            << QString()
            << QStringList{QStringLiteral("Счёт май"), QStringLiteral("Отчет за июнь")};
        QTest::newRow("words in any order, ё as е")
            << QStringLiteral("МАЙ отчет") << QStringList{QStringLiteral("Отчёт за май")};
        QTest::newRow("the most often opened first")
            << QStringLiteral("отчёт")
            << QStringList{QStringLiteral("Отчет за июнь"), QStringLiteral("Отчёт за май"),
                           QStringLiteral("Пропавший отчёт")};
        QTest::newRow("opened last before the rest")
            << QStringLiteral("май")
            << QStringList{QStringLiteral("Счёт май"), QStringLiteral("Отчёт за май")};
        QTest::newRow("notes and path")
            << QStringLiteral("елка bill") << QStringList{QStringLiteral("Счёт май")};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    }
    void lists() {
        QFETCH(QString, words);
        QFETCH(QStringList, listed);
        QVERIFY(CreateShown());
        TQuickOpenBox* box = PopUp(words);
        QVERIFY(box);
        QCOMPARE(Listed(box), listed);
    }

    // The keys of the box: what is opened (as the window opens it), copied, and whether the
    // box stays.
    void keys_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<bool>("shown");
        using K = QList<QKeyCombination>;
        const QKeyCombination enter(Qt::Key_Return), down(Qt::Key_Down), up(Qt::Key_Up);
        QTest::newRow("Enter opens the first")
            << QStringLiteral("отчет") << K{enter} << QStringLiteral("Отчет за июнь") << QString()
            << false;
        QTest::newRow("Down, Enter: the second")
            << QStringLiteral("отчет") << K{down, enter} << QStringLiteral("Отчёт за май")
            << QString() << false;
        QTest::newRow("Up from the first: the last, a missing file opens as a double click")
            << QStringLiteral("отчет") << K{up, enter} << QStringLiteral("Пропавший отчёт")
            << QString() << false;
        QTest::newRow("Enter on the empty box: the latest opened")
            << QString() << K{enter} << QStringLiteral("Счёт май") << QString() << false;
        QTest::newRow("Esc closes, nothing opened")
            << QStringLiteral("отчет") << K{QKeyCombination(Qt::Key_Escape)} << QString()
            << QString() << false;
        QTest::newRow("Ctrl+C copies the chosen path, the box stays")
            << QStringLiteral("отчет") << K{down, QKeyCombination(Qt::CTRL, Qt::Key_C)} << QString()
            << QStringLiteral("Отчёт за май") << true;
        QTest::newRow("Enter with no match opens nothing")
            << QStringLiteral("zzz") << K{enter} << QString() << QString() << true;
    }
    void keys() {
        QFETCH(QString, words);
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(QString, opened);
        QFETCH(QString, copied);
        QFETCH(bool, shown);
        QVERIFY(CreateShown());
        QApplication::clipboard()->setText(QStringLiteral("прежнее"));
        TQuickOpenBox* box = PopUp(words);
        QVERIFY(box);
        for (const QKeyCombination key : keys)
            QTest::keyClick(box->Field(), key.key(), key.keyboardModifiers());
        QTRY_COMPARE(box->isVisible(), shown);
        QCOMPARE(FWin->Platform.Shell->Opened,
                 opened.isEmpty() ? QStringList{} : QStringList{FPaths.value(opened)});
        QCOMPARE(QApplication::clipboard()->text(),
                 copied.isEmpty() ? QStringLiteral("прежнее") : FPaths.value(copied));
    }

    // Alt+Enter shows the shortcut in the window: its group selected, the shortcut in it.
    void altEnterShowsInGroup() {
        QVERIFY(CreateShown());
        TQuickOpenBox* box = PopUp(QStringLiteral("июнь"));
        QVERIFY(box);
        QTest::keyClick(box->Field(), Qt::Key_Return, Qt::AltModifier);
        QTRY_VERIFY(!box->isVisible());
        QVERIFY(FWin->Platform.Shell->Opened.isEmpty());
        QCOMPARE(FWin->Tree()->Selected(), FWin->NodeById(FOld));
        QTRY_COMPARE(FWin->W().SelectedShortcutIds(),
                     QVector<int>{FIds.value(QStringLiteral("Отчет за июнь"))});
    }

    // Alt+Enter takes the path of "Показать в группе": in the group already shown, with
    // another of its shortcuts selected, the shortcut alone is selected, current, in sight
    // and focused.
    void altEnterShowsAsShowInGroup() {
        QVERIFY(CreateShown(300));
        FWin->SelectGroup(FOld);
        FWin->SelectItems({QStringLiteral("Акт 000")});
        TQuickOpenBox* box = PopUp(QStringLiteral("июнь"));
        QVERIFY(box);
        QTest::keyClick(box->Field(), Qt::Key_Return, Qt::AltModifier);
        QTRY_VERIFY(!box->isVisible());
        const int june = FIds.value(QStringLiteral("Отчет за июнь"));
        QTRY_COMPARE(FWin->W().SelectedShortcutIds(), QVector<int>{june});
        QAbstractItemView* view = FWin->List()->ActiveView();
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("Отчет за июнь"));
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
        QCOMPARE(FWin->W().focusWidget(), view);
    }

    // A missing file is marked once its check answers; a present one is not.
    void missingMarked() {
        QVERIFY(CreateShown());
        TQuickOpenBox* box = PopUp(QStringLiteral("отчёт"));
        QVERIFY(box);
        QListWidget* list = box->Matches();
        QCOMPARE(list->count(), 3);
        const auto said = [list](int row) {
            return list->item(row)->data(Qt::AccessibleTextRole).toString();
        };
        QTRY_VERIFY2(said(2).contains(QStringLiteral("файл не найден")), qPrintable(said(2)));
        QVERIFY(!said(0).contains(QStringLiteral("файл не найден")));
        QVERIFY(!said(1).contains(QStringLiteral("файл не найден")));
    }

    // What the window wrote, and what another program wrote before an F5, is found next time.
    void readAgainAfterWrites() {
        QVERIFY(CreateShown());
        TQuickOpenBox* box = PopUp(QStringLiteral("копия"));
        QVERIFY(box);
        QCOMPARE(box->Matches()->count(), 0);
        QTest::keyClick(box->Field(), Qt::Key_Escape);
        FWin->SelectGroup(FLetters);
        FWin->SelectItems({QStringLiteral("Отчёт за май")});
        QVERIFY(TriggerAction(FWin->Window, "actionDuplicateShortcut"));
        box = PopUp(QStringLiteral("копия"));
        QVERIFY(box);
        QCOMPARE(box->Matches()->count(), 1);
        QTest::keyClick(box->Field(), Qt::Key_Escape);

        FWin->Catalogue.AddDoc(FBills, QStringLiteral("Сторонний"), QStringLiteral("/x/y.txt"));
        QVERIFY(TriggerAction(FWin->Window, "actionReload"));
        box = PopUp(QStringLiteral("сторонний"));
        QVERIFY(box);
        QCOMPARE(box->Matches()->count(), 1);
    }

    // The box is as tall as its matches, in a light and a dark palette (the pictures are kept
    // for a look: FERLAX_SHOTS, else the temporary folder).
    void looks_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looks() {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        if (dark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::Highlight, QColor(0x2a, 0x6f, 0xc9));
            palette.setColor(QPalette::HighlightedText, Qt::white);
            palette.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
            QApplication::setPalette(palette);
        }
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QVERIFY(CreateShown());
        TQuickOpenBox* box = PopUp(QStringLiteral("июнь"));
        QVERIFY(box);
        const int one = box->height();
        const int frame = 2 * box->Matches()->frameWidth();
        const int row = box->Matches()->height() - frame;
        QTest::keyClick(box->Field(), Qt::Key_Escape);
        box = PopUp(QStringLiteral("отчёт"));
        QVERIFY(box);
        QTRY_VERIFY(box->Matches()
                        ->item(2)
                        ->data(Qt::AccessibleTextRole)
                        .toString()
                        .contains(QStringLiteral("файл не найден")));
        QCOMPARE(box->Matches()->height() - frame, 3 * row);
        QTRY_VERIFY(box->height() > one);
        const QString dir = qEnvironmentVariable("FERLAX_SHOTS", QDir::tempPath());
        QVERIFY(box->grab().save(
            dir + QStringLiteral("/quickopen-%1.png")
                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }

    // The window's list sorts its matches by name: among equal names Ctrl+F lists the most
    // often opened first (and when there are more matches than it lists, those are listed).
    void findRanksByUse() {
        FWin = std::make_unique<TTestWindow>();
        TTestCatalogue& c = FWin->Catalogue;
        const int work = c.AddGroup(0, QStringLiteral("Работа"));
        const int home = c.AddGroup(0, QStringLiteral("Дом"));
        const int first = c.AddDoc(work, QStringLiteral("Договор"), QStringLiteral("/w/d.odt"));
        const int second = c.AddDoc(home, QStringLiteral("Договор"), QStringLiteral("/h/d.odt"));
        const int third = c.AddDoc(home, QStringLiteral("Договор"), QStringLiteral("/h/e.odt"));
        TUsage usage(c.DbDir());
        usage.NoteOpened({third, third, second});
        usage.NoteOpened({third});
        QVERIFY(FWin->OpenShown());
        QVERIFY(TriggerAction(FWin->Window, "actionFind"));
        auto* field = FWin->Window->findChild<QLineEdit*>(QStringLiteral("edFind"));
        QVERIFY(field && field->isVisible());
        field->setText(QStringLiteral("договор"));
        QTRY_COMPARE(FWin->List()->Count(), 3);
        QCOMPARE(FWin->List()->StateIndexes(), (QList<int>{third, second, first}));
    }

    // The key in the settings file: the default until it is set; switched off in the options
    // it is written empty and read back as none; another key is read as it was written.
    void keyInTheSettings_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("turnOff");
        QTest::addColumn<QKeySequence>("read");
        QTest::addColumn<QByteArray>("written"); // the key's line; empty: none
        QTest::newRow("no key: the default, not written")
            << QByteArray() << false << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space)
            << QByteArray();
        QTest::newRow("another key")
            << QByteArray("[Options]\nQuickOpenKey=Meta+F12\n") << false
            << QKeySequence(Qt::META | Qt::Key_F12) << QByteArray("QuickOpenKey=Meta+F12");
        QTest::newRow("switched off in the options")
            << QByteArray() << true << QKeySequence() << QByteArray("QuickOpenKey=");
    }
    void keyInTheSettings() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, turnOff);
        QFETCH(QKeySequence, read);
        QFETCH(QByteArray, written);
        FWin = std::make_unique<TTestWindow>();
        if (!ini.isEmpty())
            FWin->WriteIni(ini);
        QVERIFY(FWin->OpenShown());
        auto* controller = FWin->Window->findChild<TQuickOpenController*>();
        if (turnOff) {
            TModalAnswer answer([](TfmOptions* d) {
                d->FQuickOpenBox->cbQuickOpenKey->setChecked(false);
                d->accept();
            });
            QVERIFY(TriggerAction(FWin->Window, "mmOptions"));
            QVERIFY(answer.Answered());
        }
        QCOMPARE(controller->GlobalKey(), read);
        FWin->W().WriteSettings();
        const QByteArray file = FWin->ReadIni().toUtf8();
        if (written.isEmpty())
            QVERIFY2(!file.contains("QuickOpenKey"), file.constData());
        else
            QVERIFY2(file.contains(written + '\n') || file.contains(written + "\r\n"),
                     file.constData());
    }

    // The tray's first item is "Найти…", the box's command; another window taking the focus
    // closes the box.
    void trayItemAndFocus() {
        QVERIFY(CreateShown());
        auto* menu = ChildOf<QMenu>(FWin->Window, "PopupMenuTray");
        QVERIFY(menu);
        QAction* first = menu->actions().value(0);
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("actionQuickOpen"));
        QCOMPARE(first->text(), QStringLiteral("Найти…"));
        first->trigger();
        TQuickOpenBox* box = Box();
        QTRY_VERIFY(box->isVisible());
        QTRY_VERIFY(box->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), box->Field());
        FWin->Window->activateWindow();
        QTRY_VERIFY(!box->isVisible());
    }
};

QTEST_MAIN(TQuickOpenTest)
#include "tst_QuickOpen.moc"
