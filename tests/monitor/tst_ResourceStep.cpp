// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's free-resources monitor: the gauge in the status bar, the kind menu and the
// resource step of the timer, on a 95/98 family test platform with a scripted query.

#include "app/Application.h"
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/StatusBar.h"
#include "monitor/ResGauge.h"
#include "monitor/ResourceController.h"
#include "support/TestSupport.h"
#include "support/TestWindow.h"
#include "support/Waits.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Checks how the window's resource controller turns a free-resources figure into the gauge's
// progress, colour, hint and alarm. Tests that need a window build their own TMonitorFixture,
// which creates the window on a test platform, loads a settings text if one is given and stops the
// timer. They then script the next answer, run the controller's step directly and read back the
// gauge, the arguments the query received and the sounds played. One test restarts the timer
// instead, to follow an error through the event loop.
const QColor Navy(0, 0, 128);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);
const QString GdiHint = QStringLiteral("Графические ресурсы (свободно)");

// Counts the attempt before it throws, so a test can tell a sound that was tried and failed from
// one that was not asked for.
class TThrowingSound : public ISoundOutput {
public:
    int Calls = 0;
    bool Play(const QString&) override {
        ++Calls;
        throw EPlatformError(QStringLiteral("no device"));
    }
};

// A main window on a real catalogue with its gauge shown and the timer stopped, so that every
// step is one the test makes. The window itself is never shown: the gauge measures by its own
// visible flag, as it must while the window sits in the tray.
// Section "Options" with the alarm's switch and sound.
QByteArray SoundOptions(bool use, int sound = 0) {
    // The sound number is written as given, without a range check, so a test can also produce a
    // file that holds 3 or -1. SoundOptions(true, 3) gives the lines "SoundUse=1" and "Sound=3".
    return "[Options]\nSoundUse=" + QByteArray(use ? "1" : "0") +
           "\nSound=" + QByteArray::number(sound) + "\n";
}

// Members are destroyed in reverse order, so the window goes first, while the platform and the
// catalogue still exist. Keep Form last.
struct TMonitorFixture {
    TTestCatalogue Catalogue;
    TTestPlatform Platform;
    std::unique_ptr<TfmMain> Form;

    // options: a settings file, read as the first activation reads it; none is read without.
    explicit TMonitorFixture(TPlatformFamilyKind kind = TPlatformFamilyKind::Win9x,
                             bool showGauge = true, std::shared_ptr<ISoundOutput> sound = {},
                             const QByteArray& options = {})
        : Platform(kind) {
        // The session is reached through a static call and so outlives a single fixture; the reset
        // has to come before the new window is constructed.
        TSession::Default().Reset();
        TPlatformServices services = Platform.Services();
        // A null pointer counts as no sound given: the platform's own recorder stays in place and
        // Platform.Sound->Played shows what was played.
        if (sound)
            services.Sound = sound;
        Form = std::make_unique<TfmMain>(services);
        // The window itself names its settings file, so the file can only be written once the
        // window exists. It is closed before ReadSettings because QFile buffers what it writes.
        if (!options.isEmpty()) {
            QFile ini(Form->SettingsFileName());
            QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write(options) == options.size());
            ini.close();
            Form->ReadSettings();
        }
        if (ChildOf<QTimer>(Form, "Timer"))
            ChildOf<QTimer>(Form, "Timer")->stop();
        QVERIFY(Monitor());
        Monitor()->SetGaugeVisible(showGauge);
    }
    // The window's monitor: its step is the one the timer runs each second.
    TResourceController* Monitor() const {
        // The controller is found on the other platform families too, where there is no gauge, so
        // tests may call it there.
        return Form->findChild<TResourceController*>(QStringLiteral("ResourceController"));
    }
    TResGauge* Gauge() const { return ChildOf<TResGauge>(Form, "FResGauge"); }
    void Step(quint16 value) {
        // The list is replaced, not extended, so the step sees this value alone, whatever earlier
        // steps left behind. The step runs on the caller's stack, so an error from the query comes
        // straight back to the test.
        Platform.Resources->Values = {value};
        Monitor()->Step();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with a "_data" partner once per row. The
// fixture is a local of the slot, so no gauge state passes from one row to the next.
class TestResourceStep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gaugeAsCreated() {
        TMonitorFixture f(TPlatformFamilyKind::Win9x, false);
        TResGauge* gauge = f.Gauge();
        QVERIFY(gauge);
        QCOMPARE(f.Form->findChildren<TResGauge*>().size(), 1);
        QCOMPARE(gauge->parentWidget(),
                 static_cast<QWidget*>(ChildOf<TStatusBar>(f.Form, "StatusBar")));
        QCOMPARE(gauge->Progress(), 50);
        // The gauge starts 5 pixels after the first panel's width: a panel 200 wide puts it at x
        // 205.
        QCOMPARE(gauge->geometry(),
                 QRect(ChildOf<TStatusBar>(f.Form, "StatusBar")->Panel(0).Width + 5, 4, 93, 13));
        QCOMPARE(gauge->ForeColor(), Navy);
        QCOMPARE(gauge->BackColor(), QColor(Qt::white));
        QCOMPARE(gauge->Hint(), GdiHint);
        QVERIFY(gauge->isHidden());
        QCOMPARE(gauge->PopupMenu(), ChildOf<QMenu>(f.Form, "pmResources"));

        QCOMPARE(ChildOf<QMenu>(f.Form, "pmResources")->objectName(),
                 QStringLiteral("pmResources"));
        QCOMPARE(TagOf(ChildOf<QMenu>(f.Form, "pmResources")), 2);
        const QList<QAction*> items = ChildOf<QMenu>(f.Form, "pmResources")->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0], ChildOf<QAction>(f.Form, "pmResourcesSystem"));
        QCOMPARE(items[1], ChildOf<QAction>(f.Form, "pmResourcesUser"));
        QCOMPARE(items[2], ChildOf<QAction>(f.Form, "pmResourcesGDI"));
        QCOMPARE(items[0]->text(), QStringLiteral("Системные ресурсы"));
        QCOMPARE(items[1]->text(), QStringLiteral("Пользовательские ресурсы"));
        QCOMPARE(items[2]->text(), QStringLiteral("Графические ресурсы"));
        // The index stands for both the item's position and its expected tag. The one checked item
        // is 2, the same number as the menu's own tag.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(TagOf(items[i]), i);
            QVERIFY(items[i]->isCheckable());
            QCOMPARE(items[i]->isChecked(), i == 2);
        }

        // The hidden gauge shows 50 until a step runs while it is visible.
        f.Platform.Resources->Values = {5};
        // A measured 5 would turn the gauge red. The unchanged 50, the navy colour and the empty
        // argument list show that the query is not even asked.
        f.Monitor()->Step();
        QCOMPARE(gauge->Progress(), 50);
        QCOMPARE(gauge->ForeColor(), Navy);
        QVERIFY(f.Platform.Resources->Args.isEmpty());
    }

    void followsPanelZeroOnResize() {
        TMonitorFixture f;
        f.Form->resize(900, 500);
        // Qt holds back the resize event of a widget that is not shown, so the handler is called
        // by hand after each resize.
        f.Form->FormResize(f.Form.get());
        const int panel0 = ChildOf<TStatusBar>(f.Form, "StatusBar")->Panel(0).Width;
        QCOMPARE(f.Gauge()->x(), panel0 + 5);
        f.Form->resize(640, 480);
        f.Form->FormResize(f.Form.get());
        // Guards the next check: if both window sizes gave the same panel width, a gauge that did
        // not move would pass as well.
        QVERIFY(ChildOf<TStatusBar>(f.Form, "StatusBar")->Panel(0).Width != panel0);
        QCOMPARE(f.Gauge()->x(), ChildOf<TStatusBar>(f.Form, "StatusBar")->Panel(0).Width + 5);
        QCOMPARE(f.Gauge()->y(), 4);
    }

    void colourBands_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("alarm");
        // The rows sit on both sides of each boundary: 16 is the last red, 17 the first yellow, 33
        // the last yellow and 34 the first navy. Above 100 the progress is cut to 100. 65535 is
        // the largest quint16 and must count as plenty, not as a negative number.
        QTest::newRow("0") << 0 << 0 << Red << true;
        QTest::newRow("16") << 16 << 16 << Red << true;
        QTest::newRow("17") << 17 << 17 << Yellow << false;
        QTest::newRow("33") << 33 << 33 << Yellow << false;
        QTest::newRow("34") << 34 << 34 << Navy << false;
        QTest::newRow("100") << 100 << 100 << Navy << false;
        QTest::newRow("101 clamped") << 101 << 100 << Navy << false;
        QTest::newRow("65535 clamped") << 65535 << 100 << Navy << false;
    }
    void colourBands() {
        QFETCH(int, value);
        QFETCH(QColor, colour);
        QFETCH(bool, alarm);
        TMonitorFixture f(TPlatformFamilyKind::Win9x, true, nullptr, SoundOptions(true, 0));
        // Start from the other end's colour, so that each band's colour is really set.
        f.Step(value <= 33 ? 90 : 5);
        // For the navy rows the first step was 5, which is red and sounds the alarm itself.
        // Without this clearing, row 34 would find ALARM1 in the list.
        f.Platform.Sound->Played.clear();
        f.Step(quint16(value));
        QFETCH(int, progress);
        QCOMPARE(f.Gauge()->Progress(), progress);
        QCOMPARE(f.Gauge()->ForeColor(), colour);
        QCOMPARE(f.Gauge()->Hint(), GdiHint);
        QCOMPARE(f.Platform.Sound->Played,
                 alarm ? QStringList{QStringLiteral("ALARM1")} : QStringList());
    }

    // The alarm sounds only while the gauge is visible, red and the alarm is on.
    void alarmConditions_data() {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("soundUse");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("queried");
        QTest::addColumn<bool>("played");
        QTest::newRow("visible, red, alarm on") << true << true << 3 << true << true;
        QTest::newRow("visible, red, alarm off") << true << false << 3 << true << false;
        QTest::newRow("visible, yellow, alarm on") << true << true << 20 << true << false;
        // The value 0 would be red and the alarm is on, so only the hidden gauge can explain the
        // silence.
        QTest::newRow("hidden, red, alarm on") << false << true << 0 << false << false;
    }
    void alarmConditions() {
        QFETCH(bool, visible);
        QFETCH(bool, soundUse);
        TMonitorFixture f(TPlatformFamilyKind::Win9x, visible, nullptr, SoundOptions(soundUse));
        QFETCH(int, value);
        f.Step(quint16(value));
        QFETCH(bool, queried);
        // The scripted query notes each argument it is asked with, so a list that is not empty
        // means the step did measure.
        QCOMPARE(!f.Platform.Resources->Args.isEmpty(), queried);
        QFETCH(bool, played);
        QCOMPARE(!f.Platform.Sound->Played.isEmpty(), played);
        if (!visible) {
            QCOMPARE(f.Gauge()->Progress(), 50);
            QCOMPARE(f.Gauge()->ForeColor(), Navy);
        }
    }

    void alarmSoundByChoice_data() {
        QTest::addColumn<int>("sound");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "ALARM1";
        QTest::newRow("1") << 1 << "ALARM2";
        QTest::newRow("2") << 2 << "ALARM3";
        // Numbers outside 0 to 2 fall back to the first sound instead of silencing the alarm.
        QTest::newRow("3 from an edited file") << 3 << "ALARM1";
        QTest::newRow("-1 from an edited file") << -1 << "ALARM1";
    }
    void alarmSoundByChoice() {
        QFETCH(int, sound);
        TMonitorFixture f(TPlatformFamilyKind::Win9x, true, nullptr, SoundOptions(true, sound));
        f.Step(10);
        f.Step(10); // every red tick sounds again
        QFETCH(QString, name);
        QCOMPARE(f.Platform.Sound->Played, (QStringList{name, name}));
    }

    // A sound that cannot start (a false result or an error) is silent: the tick goes on.
    void soundThatCannotStartIsSilent_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("reports failure") << false;
        QTest::newRow("raises an error") << true;
    }
    void soundThatCannotStartIsSilent() {
        QFETCH(bool, throws);
        // Created for both rows so that Calls can be read below, but handed to the fixture only in
        // the row that throws.
        auto throwing = std::make_shared<TThrowingSound>();
        TMonitorFixture f(TPlatformFamilyKind::Win9x, true,
                          throws ? std::shared_ptr<ISoundOutput>(throwing) : nullptr,
                          SoundOptions(true));
        // Matters only in the row that keeps the platform's recorder, which then notes the name
        // and reports failure.
        f.Platform.Sound->Result = false;
        f.Step(2);
        QCOMPARE(throws ? throwing->Calls : int(f.Platform.Sound->Played.size()), 1);
        QCOMPARE(f.Gauge()->Progress(), 2);
        QCOMPARE(f.Gauge()->ForeColor(), Red);
        QVERIFY(f.Platform.Messages->Log.isEmpty());
    }

    // A kind chosen in the menu changes nothing at the click; the next step asks with the
    // kind's argument and shows its hint.
    void kindMenu_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QString>("hint");
        QTest::newRow("system") << "pmResourcesSystem" << 0 << 0 << "Системные ресурсы (свободно)";
        // The menu's tag and the query's argument are different numbers: user has tag 1 but asks
        // with 2, graphics has tag 2 but asks with 1. Passing the tag straight on would be right
        // for system alone.
        QTest::newRow("user") << "pmResourcesUser" << 1 << 2
                              << "Пользовательские ресурсы (свободно)";
        QTest::newRow("graphics") << "pmResourcesGDI" << 2 << 1 << GdiHint;
    }
    void kindMenu() {
        QFETCH(QString, item);
        TMonitorFixture f;
        f.Step(60);
        QCOMPARE(f.Platform.Resources->Args, QList<quint16>{1});
        // Graphics is the kind in force at the start, so choosing it at once would prove nothing;
        // that row goes through the user kind first.
        if (item != QLatin1String("pmResourcesGDI"))
            ChildOf<QAction>(f.Form, "pmResourcesUser")->trigger(); // leave graphics first
        auto* action = ChildOf<QMenu>(f.Form, "pmResources")->findChild<QAction*>(item);
        QVERIFY(action);
        // Drops the 1 left by Step(60), so that the empty list checked below proves the click
        // itself asks nothing.
        f.Platform.Resources->Args.clear();
        action->trigger();
        QFETCH(int, kind);
        QCOMPARE(TagOf(ChildOf<QMenu>(f.Form, "pmResources")), kind);
        QVERIFY(action->isChecked());
        int checked = 0;
        for (QAction* a : ChildOf<QMenu>(f.Form, "pmResources")->actions())
            checked += a->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(f.Platform.Resources->Args.isEmpty());
        QCOMPARE(f.Gauge()->Progress(), 60);
        // The tag already names the new kind, but the hint still has to describe the figure on
        // show, which is the 60 measured for graphics.
        QCOMPARE(f.Gauge()->Hint(), GdiHint);

        f.Step(25);
        QFETCH(int, argument);
        QCOMPARE(f.Platform.Resources->Args, QList<quint16>{quint16(argument)});
        QCOMPARE(f.Gauge()->Progress(), 25);
        QFETCH(QString, hint);
        QCOMPARE(f.Gauge()->Hint(), hint);
    }

    void failingQueryLeavesGaugeUnchanged() {
        TMonitorFixture f(TPlatformFamilyKind::Win9x, true, nullptr, SoundOptions(true));
        f.Step(70);
        // A new kind and a value of 5 give the failing step something to change: a hint, colour or
        // alarm applied in spite of the error would show up in the checks below.
        ChildOf<QAction>(f.Form, "pmResourcesSystem")->trigger();
        f.Platform.Resources->FailWith = QStringLiteral("USER.exe loading failed!");
        f.Platform.Resources->Values = {5};
        try {
            f.Monitor()->Step();
            // Reached only if the step returned normally; QFAIL then ends the test.
            QFAIL("the query's error must leave the step for the error report");
        } catch (const EPlatformError& e) {
            QCOMPARE(e.Message(), QStringLiteral("USER.exe loading failed!"));
        }
        QCOMPARE(f.Gauge()->Progress(), 70);
        QCOMPARE(f.Gauge()->ForeColor(), Navy);
        QCOMPARE(f.Gauge()->Hint(), GdiHint);
        QVERIFY(f.Platform.Sound->Played.isEmpty());

        // The next tick tries again.
        f.Platform.Resources->FailWith.clear();
        // The kind chosen before the failure is still in force, so this step brings the system
        // hint along with the new figure. 12 is red, so the alarm sounds once.
        f.Step(12);
        QCOMPARE(f.Gauge()->Progress(), 12);
        QCOMPARE(f.Gauge()->Hint(), QStringLiteral("Системные ресурсы (свободно)"));
        QCOMPARE(f.Platform.Sound->Played, QStringList{QStringLiteral("ALARM1")});
    }

    // From the timer, in the event loop: the error reaches the application's error report, the
    // gauge stays as it was, and a later tick measures again.
    void failingTickReachesErrorReport() {
        TMonitorFixture f;
        // The application object outlives this fixture, so the fixture's message log is installed
        // here and taken out again at the end.
        static_cast<TApplication*>(qApp)->SetMessages(f.Platform.Messages);
        f.Step(70);
        f.Platform.Resources->FailWith = QStringLiteral("GetProcAddress16 failed");
        ChildOf<QTimer>(f.Form, "Timer")->setInterval(10);
        ChildOf<QTimer>(f.Form, "Timer")->start();
        // The macro runs the event loop while it waits, which is what lets the timer fire. Calling
        // Step() here would throw into the test instead of reaching the report.
        QTRY_VERIFY_WITH_TIMEOUT(!f.Platform.Messages->Log.isEmpty(), TestWaitMs);
        // The timer goes on failing every 10 ms, so more reports may follow the first.
        const TRecordedMessage report = f.Platform.Messages->Log.first();
        QCOMPARE(report.Kind, QStringLiteral("error"));
        QCOMPARE(report.Caption, QString::fromUtf8(TfmMain::AppTitle));
        QVERIFY(report.Text.startsWith(QStringLiteral("GetProcAddress16 failed")));
        QCOMPARE(f.Gauge()->Progress(), 70);
        QCOMPARE(f.Gauge()->ForeColor(), Navy);

        f.Platform.Resources->FailWith.clear();
        f.Platform.Resources->Values = {20};
        QTRY_COMPARE_WITH_TIMEOUT(f.Gauge()->Progress(), 20, TestWaitMs);
        QCOMPARE(f.Gauge()->ForeColor(), Yellow);
        ChildOf<QTimer>(f.Form, "Timer")->stop();
        static_cast<TApplication*>(qApp)->SetMessages(nullptr);
    }

    // Off the 95/98 family there is no gauge and nothing is measured.
    void noMonitorOffWin9x_data() {
        QTest::addColumn<int>("family");
        QTest::newRow("NT") << int(TPlatformFamilyKind::Nt);
        QTest::newRow("Linux") << int(TPlatformFamilyKind::Other);
    }
    void noMonitorOffWin9x() {
        QFETCH(int, family);
        TMonitorFixture f{TPlatformFamilyKind(family), true, nullptr, SoundOptions(true)};
        QVERIFY(!f.Gauge());
        QVERIFY(f.Form->findChildren<TResGauge*>().isEmpty());
        f.Monitor()->PlaceGauge();
        // On the 95/98 family a 0 with the alarm on would be red and audible, so the empty lists
        // below come from the platform family alone.
        f.Step(0);
        QVERIFY(f.Platform.Resources->Args.isEmpty());
        QVERIFY(f.Platform.Sound->Played.isEmpty());
    }

    void hostQueryOnLinux() {
        // The one test on the host's real query instead of the scripted one; each of the three
        // arguments must give 0.
        const std::shared_ptr<IFreeResources> host = CreateHostResources();
        QVERIFY(host);
        host->PrepareThunk(); // nothing to prepare here: must not throw
        for (quint16 kind : {quint16(0), quint16(1), quint16(2)})
            QCOMPARE(host->GetFreeResources(kind), quint16(0));
    }
};

// The program's own application object, whose error report catches what leaves a handler.
int main(int argc, char** argv) {
    // A test above casts qApp to TApplication, so the application object must really be of that
    // type.
    TApplication app(argc, argv);
    TestResourceStep test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ResourceStep.moc"
