// SPDX-License-Identifier: GPL-3.0-or-later
// The index of every shortcut read in the background, through the real window on a real
// catalogue: the quick-open box and Ctrl+F answer while the read is under way and show the
// matches of what was typed when it comes in; a write during the read makes it read again; the
// window closed during a read goes without waiting for it. The read is held at its start by a
// gate the test opens, so "under way" is a state the test sets, not a moment it hopes for.
#include "app/FindController.h"
#include "app/QuickOpenBox.h"
#include "app/QuickOpenController.h"
#include "app/ShortcutIndex.h"
#include "catalog/history/Usage.h"
#include "support/TestWindow.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <condition_variable>
#include <mutex>

namespace {

// Holds each background read at its start until opened (or the read is given up).
struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Opened = false;
    int Reads = 0;        // reads that reached the gate
    bool SawStop = false; // a read was given up while held
    void Install() {
        TShortcutIndex::SetBeforeRead([this](const std::atomic<bool>& stop) {
            std::unique_lock lock(Lock);
            ++Reads;
            Changed.notify_all();
            // the flag is set by the index going, which cannot wake this: look again often
            while (!Opened && !stop)
                Changed.wait_for(lock, std::chrono::milliseconds(5));
            SawStop = SawStop || stop;
        });
    }
    void Open() {
        const std::lock_guard lock(Lock);
        Opened = true;
        Changed.notify_all();
    }
    int ReadsSoFar() {
        const std::lock_guard lock(Lock);
        return Reads;
    }
};

} // namespace

class TIndexReadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWindow> FWin;
    std::unique_ptr<TGate> FGate;
    int FLetters = 0, FBills = 0;

    TfmMain* CreateShown() {
        FWin = std::make_unique<TTestWindow>();
        TTestCatalogue& c = FWin->Catalogue;
        FLetters = c.AddGroup(0, QStringLiteral("Письма"));
        FBills = c.AddGroup(0, QStringLiteral("Счета"));
        c.AddDoc(FLetters, QStringLiteral("Отчёт за май"), QStringLiteral("/d/may.odt"));
        c.AddDoc(FLetters, QStringLiteral("Отчет за июнь"), QStringLiteral("/d/june.odt"));
        const int bill =
            c.AddDoc(FBills, QStringLiteral("Счёт май"), QStringLiteral("/d/bill.pdf"));
        TUsage(c.DbDir()).NoteOpened({bill});
        return FWin->OpenShown();
    }
    TQuickOpenBox* Box() const {
        auto* controller = FWin->Window->findChild<TQuickOpenController*>();
        return controller ? controller->Box() : nullptr;
    }
    TFindController* Finder() const { return FWin->Window->findChild<TFindController*>(); }
    QLineEdit* FindField() const { return FWin->Find<QLineEdit>(QStringLiteral("edFind")); }
    // What the box or the window's list shows.
    QStringList Shown(bool box) const {
        QStringList names;
        if (box) {
            for (int i = 0; i < Box()->Matches()->count(); ++i)
                names << Box()->Matches()->item(i)->text();
        } else
            names = FWin->Captions();
        names.sort();
        return names;
    }
    // Opens the box or the find field and types the words; both must answer at once.
    bool TypeInto(bool box, const QString& words) {
        if (!TriggerAction(FWin->Window, box ? "actionQuickOpen" : "actionFind"))
            return false;
        QWidget* field = box ? static_cast<QWidget*>(Box()->Field()) : FindField();
        if (!field || !field->isVisible() ||
            !QTest::qWaitFor([field] { return field->hasFocus(); }))
            return false;
        TypeText(field, words);
        return true;
    }
    bool Searching(bool box) const { return box ? Box()->Searching() : Finder()->Searching(); }

private Q_SLOTS:
    void init() {
        FGate = std::make_unique<TGate>();
        FGate->Install();
    }
    void cleanup() {
        FGate->Open();
        FWin.reset();
        TShortcutIndex::SetBeforeRead(nullptr);
        FGate.reset();
    }

    void usableWhileReading_data() {
        QTest::addColumn<bool>("box");
        QTest::newRow("quick-open box") << true;
        QTest::newRow("Ctrl+F") << false;
    }
    // The field is shown and takes the typed words while the catalogue is read; their matches
    // come when the read does.
    void usableWhileReading() {
        QFETCH(bool, box);
        QVERIFY(CreateShown());
        QTRY_COMPARE(FGate->ReadsSoFar(), 1); // the read began by itself once the window came
        QVERIFY(TypeInto(box, QString()));
        // the box opens with the recent ones, read from the catalogue meanwhile
        if (box)
            QCOMPARE(Shown(box), QStringList{QStringLiteral("Счёт май")});
        TypeText(box ? static_cast<QWidget*>(Box()->Field()) : FindField(), QStringLiteral("май"));
        QVERIFY(Searching(box));
        QCoreApplication::processEvents();
        QVERIFY(Searching(box));
        QCOMPARE(Shown(box), QStringList());
        if (box)
            QCOMPARE(Box()->findChild<QLabel*>(QStringLiteral("QuickOpenNote"))->text(),
                     QStringLiteral("Поиск…"));
        TypeText(box ? static_cast<QWidget*>(Box()->Field()) : FindField(), QStringLiteral(" отч"));
        // kept for a look: FERLAX_SHOTS, else the temporary folder
        const QString dir = qEnvironmentVariable("FERLAX_SHOTS", QDir::tempPath());
        QWidget* shown = box ? static_cast<QWidget*>(Box()) : FWin->Window.get();
        QVERIFY(shown->grab().save(dir +
                                   QStringLiteral("/index-reading-%1.png")
                                       .arg(box ? QStringLiteral("box") : QStringLiteral("find"))));
        FGate->Open();
        QTRY_VERIFY(!Searching(box));
        QCOMPARE(Shown(box), QStringList{QStringLiteral("Отчёт за май")});
    }

    void writeDuringRead_data() { usableWhileReading_data(); }
    // What the window wrote while the read was under way is found: the read that ends after a
    // write is read again.
    void writeDuringRead() {
        QFETCH(bool, box);
        QVERIFY(CreateShown());
        QTRY_COMPARE(FGate->ReadsSoFar(), 1);
        FWin->SelectGroup(FBills);
        FWin->SelectItems({QStringLiteral("Счёт май")});
        QVERIFY(TriggerAction(FWin->Window, "actionDuplicateShortcut"));
        QVERIFY(TypeInto(box, QStringLiteral("счет")));
        FGate->Open();
        QTRY_VERIFY(!Searching(box));
        QCOMPARE(FGate->ReadsSoFar(), 2);
        QCOMPARE(Shown(box).size(), 2);
    }

    // The window closed while the catalogue is read goes at once: the read is given up, and
    // the tables are free for another program's write.
    void closeDuringRead() {
        QVERIFY(CreateShown());
        QTRY_COMPARE(FGate->ReadsSoFar(), 1);
        QVERIFY(TypeInto(true, QStringLiteral("май")));
        FWin->Window->close();
        TTestCatalogue& c = FWin->Catalogue;
        FWin->Window.reset();
        QVERIFY(FGate->SawStop);
        QVERIFY(c.AddDoc(FBills, QStringLiteral("После"), QStringLiteral("/d/after.odt")) > 0);
    }
};

QTEST_MAIN(TIndexReadTest)
#include "tst_IndexRead.moc"
