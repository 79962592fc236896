// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog: its controls, the states of the sound controls, the sound preview, and
// the options command (mmOptions) filling it from the window's options, reading it back on OK
// only.
#include "app/Options.h"
#include "controls/ListView.h"
#include "monitor/ResGauge.h"
#include "support/SettingsFixture.h"
#include "support/Waits.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Counts the icon queries of a list refill: with icons on, one per shortcut.
class TCountingShell : public TRecordingShell {
public:
    // Tests set this back to 0 once the window is up, because filling the list for the first time
    // already asks for icons.
    int IconQueries = 0;
    QIcon AssociatedIcon(const QString& path) override {
        ++IconQueries;
        // The answer still comes from the recording shell, so the list behaves as it does without
        // the counter.
        return TRecordingShell::AssociatedIcon(path);
    }
};

// Fails by exception, where the recording sound output fails by returning false. The preview has
// to handle both, and this class covers the first.
class TThrowingSound : public ISoundOutput {
public:
    int Calls = 0;
    bool Play(const QString&) override {
        // Counted before the throw, so that a test can tell a failed attempt from no attempt.
        ++Calls;
        throw EPlatformError(QStringLiteral("no output device"));
    }
};

// Reads the image index of the list's items in display order. In these tests the fixture's two
// shortcuts give {0, 1} with icons on and {0, 0} with icons off, which makes a refill visible from
// outside.
QList<int> ImageIndexes(TfmMain* form) {
    QList<int> out;
    for (int i = 0; i < ChildOf<TShortcutListView>(form, "ListView")->Count(); ++i)
        out << ChildOf<TShortcutListView>(form, "ListView")->Item(i)->ImageIndex;
    return out;
}

} // namespace

// Tests the options dialog in two ways. Checks of the dialog alone build TfmOptions over test
// services; checks of the command create a main window through the fixture F with a given settings
// text, work on the dialog inside RunDialog() and then compare the window's options. The fixture
// is shared by the tests, and cleanup() resets it after a test or data row.
class TOptionsTest : public QObject {
    Q_OBJECT

    TMainFixture F;

    // Opens the dialog through the main menu's handler and runs step on it.
    bool RunDialog(TfmMain* form, std::function<void(TfmOptions*)> step) {
        // a dialog the step leaves open is cancelled, so that a failing check never hangs the test
        TModalAnswer answer([&step](TfmOptions* dialog) { step(dialog); });
        // The answer must be armed before the action is triggered: the dialog is modal, so the
        // step has to run while the handler is still busy with it.
        if (!TriggerAction(form, "mmOptions"))
            return false;
        // False here means that no dialog came up for the step. A failing check inside a step
        // leaves the lambda alone, so callers wrap this result in a QVERIFY of their own.
        return answer.Answered();
    }

private Q_SLOTS:
    // Qt Test calls this after a test function or data row even when a check failed, so a window
    // left by a failed test does not reach the next one.
    void cleanup() { F.Reset(); }

    void controls() {
        // The 95/98 family is chosen because the gauge box, on which the sound controls depend, is
        // disabled on the others; see families().
        TTestPlatform platform(TPlatformFamilyKind::Win9x);
        TfmOptions d(platform.Services());
        QCOMPARE(d.objectName(), QStringLiteral("fmOptions"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Параметры"));
        QCOMPARE(d.FInterfaceBox->title(), QStringLiteral(" Интерфейс "));
        QCOMPARE(d.FShowResourcesCheck->text(),
                 QStringLiteral("Показывать индикатор ресурсов (Win 95/98/ME)"));
        QCOMPARE(d.FUseSoundCheck->text(), QStringLiteral("Звуковое оповещение"));
        QCOMPARE(d.FAutoExpandTreeCheck->text(), QStringLiteral("Автоматиески раскрывать дерево"));
        QCOMPARE(d.FShowIconCheck->text(), QStringLiteral("Показывать значки (иконки)"));
        QCOMPARE(d.FConfirmExitCheck->text(), QStringLiteral("Подтверждать выход"));
        QCOMPARE(d.FMakerCaption->text(), QStringLiteral(" Тривелан "));
        QVERIFY(!d.FMakerCaption->isEnabled());
        QCOMPARE(d.FOkButton->text(), QStringLiteral("\u041e\u041a")); // Cyrillic О and К
        QCOMPARE(d.FCancelButton->text(), QStringLiteral("Отмена"));
        QVERIFY(d.FOkButton->isDefault());
        QVERIFY(!d.FOkButton->icon().isNull() && !d.FCancelButton->icon().isNull());
        QVERIFY(!d.FPlaySoundButton->icon().isNull());
        QCOMPARE(d.FSoundChoice->isEditable(), false);
        QCOMPARE(d.FSoundChoice->count(), 3);
        QCOMPARE(d.FSoundChoice->itemText(2), QStringLiteral("Сигнал 3"));
        for (QLabel* picture : {d.FAutoExpandTreePicture, d.FShowResourcesPicture,
                                d.FUseSoundPicture, d.FConfirmExitPicture, d.FShowIconPicture})
            QVERIFY2(!picture->pixmap().isNull(), qPrintable(picture->objectName()));
        // The object names are checked apart from the members, since previewKey() and the tab
        // order below look controls up by name. A missing one is named in the failure message.
        for (const char* name :
             {"GroupBox1", "Image1", "Image2", "Image3", "Image4", "Image5", "cbShowResources",
              "cbUseSound", "cbSound", "sbPlaySound", "cbAutoExpandTree", "cbShowIcon",
              "cbConfirmExit", "Label1", "Bevel1", "bbOK", "bbCancel"})
            QVERIFY2(d.findChild<QWidget*>(QLatin1String(name)), name);

        // the sound controls wait for the gauge box
        QVERIFY(d.FShowResourcesCheck->isEnabled());
        // The dialog was built without loading options, so the gauge box is still unchecked and
        // holds the sound controls disabled.
        QVERIFY(!d.FUseSoundCheck->isEnabled());
        QVERIFY(!d.FSoundChoice->isEnabled());
        QVERIFY(!d.FPlaySoundButton->isEnabled());
        // Without a focus policy the button is no tab stop and a click on it does not move the
        // focus; the keyboard reaches it through Ctrl+P, as previewKey() shows.
        QCOMPARE(d.FPlaySoundButton->focusPolicy(), Qt::NoFocus);

        // fixed size, not smaller than the designed client area
        d.show();
        // The layout fixes the size when the dialog is shown, so the size checks have to wait for
        // the window.
        QVERIFY(QTest::qWaitForWindowExposed(&d, TestWaitMs));
        QCOMPARE(d.layout()->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(d.minimumSize(), d.maximumSize());
        // A lower bound, since fonts and style may make the dialog larger than 356 by 202.
        QVERIFY(d.width() >= 356 && d.height() >= 202);

        // tab order
        d.FUseSoundCheck->setEnabled(true);
        // Disabled widgets are skipped in the walk below, so the two sound controls are enabled
        // directly for it, without checking the gauge box.
        d.FSoundChoice->setEnabled(true);
        QList<QWidget*> chain;
        QWidget* w = d.FShowResourcesCheck;
        // Nine rounds for the nine expected stops. The widget is recorded before moving on, so the
        // last round steps past the Cancel button; the focus chain is a ring, so that step still
        // yields a widget.
        for (int i = 0; i < 9; ++i) {
            chain << w;
            w = w->nextInFocusChain();
            // a spin box's own edit comes with it
            while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled() || !w->isVisible() ||
                   qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                w = w->nextInFocusChain();
        }
        // The play button is absent although it stands among the sound controls, because the walk
        // skips widgets with Qt::NoFocus.
        QCOMPARE(chain,
                 (QList<QWidget*>{d.FShowResourcesCheck, d.FUseSoundCheck, d.FSoundChoice,
                                  d.FAutoExpandTreeCheck, d.FShowIconCheck, d.FConfirmExitCheck,
                                  d.findChild<QWidget*>(QStringLiteral("seBinKeepDays")),
                                  d.FOkButton, d.FCancelButton}));
    }

    void soundControlsFollowTheGaugeBox() {
        TTestPlatform platform(TPlatformFamilyKind::Win9x);
        TfmOptions d(platform.Services());
        // setChecked() and setCurrentIndex() work on disabled controls too, so the values are in
        // place before the gauge box first enables them.
        d.FUseSoundCheck->setChecked(true);
        d.FSoundChoice->setCurrentIndex(2);
        // The second true shows that the controls come back after having been disabled, not just
        // that they can be enabled once.
        for (bool on : {true, false, true}) {
            d.FShowResourcesCheck->setChecked(on);
            QCOMPARE(d.FUseSoundCheck->isEnabled(), on);
            QCOMPARE(d.FSoundChoice->isEnabled(), on);
            QCOMPARE(d.FPlaySoundButton->isEnabled(), on);
        }
        // only the enabled states change, never the values
        QVERIFY(d.FUseSoundCheck->isChecked());
        QCOMPARE(d.FSoundChoice->currentIndex(), 2);
    }

    void preview_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<int>("errors");
        QTest::newRow("Сигнал 1") << 0 << true << QStringList{"ALARM1"} << 0;
        QTest::newRow("Сигнал 2") << 1 << true << QStringList{"ALARM2"} << 0;
        QTest::newRow("Сигнал 3") << 2 << true << QStringList{"ALARM3"} << 0;
        // With nothing selected the preview neither plays nor complains.
        QTest::newRow("no selection") << -1 << true << QStringList{} << 0;
        // A failing output is clicked twice, so the sound is requested twice and two messages
        // appear: a failure neither disables the button nor silences later errors.
        QTest::newRow("cannot start") << 1 << false << QStringList{"ALARM2", "ALARM2"} << 2;
    }
    void preview() {
        QFETCH(int, index);
        QFETCH(bool, result);
        QFETCH(QStringList, played);
        QFETCH(int, errors);
        TTestPlatform platform(TPlatformFamilyKind::Win9x);
        // This is what the recording output returns from Play(); the request is recorded in both
        // cases.
        platform.Sound->Result = result;
        TfmOptions d(platform.Services());
        d.show();
        // Has to come before the click, since a disabled button ignores the mouse.
        d.FShowResourcesCheck->setChecked(true);
        d.FSoundChoice->setCurrentIndex(index);
        QTest::mouseClick(d.FPlaySoundButton, Qt::LeftButton);
        if (!result)
            QTest::mouseClick(d.FPlaySoundButton, Qt::LeftButton);
        QCOMPARE(platform.Sound->Played, played);
        QCOMPARE(platform.Messages->Log.size(), errors);
        for (const auto& m : platform.Messages->Log) {
            QCOMPARE(m.Kind, QStringLiteral("error"));
            QCOMPARE(m.Text, QStringLiteral("Не могу воспроизвести звук"));
        }
        // The preview must not close the dialog or change the selection, also after an error
        // message.
        QVERIFY(d.isVisible());
        QCOMPARE(d.FSoundChoice->currentIndex(), index);
    }

    // Ctrl+P plays the chosen sound without a mouse and leaves the focus where it was; while
    // the sound controls are disabled it plays nothing. Hint and description name the key.
    void previewKey_data() {
        QTest::addColumn<bool>("gauge");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("sound controls enabled") << true << QStringList{"ALARM3"};
        QTest::newRow("sound controls disabled") << false << QStringList{};
    }
    void previewKey() {
        QFETCH(bool, gauge);
        QFETCH(QStringList, played);
        TTestPlatform platform(TPlatformFamilyKind::Win9x);
        TfmOptions d(platform.Services());
        auto* sound = d.findChild<QComboBox*>(QStringLiteral("cbSound"));
        auto* play = d.findChild<QToolButton*>(QStringLiteral("sbPlaySound"));
        QVERIFY(sound && play);
        QVERIFY(play->toolTip().endsWith(QStringLiteral("[Ctrl + P]")));
        QVERIFY(play->accessibleDescription().endsWith(QStringLiteral("[Ctrl + P]")));
        d.show();
        d.activateWindow();
        // A key shortcut works just in the active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&d, TestWaitMs));
        // The box starts unchecked, so the false row leaves the sound controls disabled.
        d.findChild<QCheckBox*>(QStringLiteral("cbShowResources"))->setChecked(gauge);
        sound->setCurrentIndex(2);
        auto* expand = d.findChild<QCheckBox*>(QStringLiteral("cbAutoExpandTree"));
        // The focus is parked on an unrelated control, so that a shortcut which moved it would be
        // noticed below.
        expand->setFocus();
        QTest::keyClick(&d, Qt::Key_P, Qt::ControlModifier);
        // For the disabled row the expected list is empty and this passes at once; the pause below
        // then gives a wrongly started sound time to appear.
        QTRY_COMPARE_WITH_TIMEOUT(platform.Sound->Played, played, TestWaitMs);
        QTest::qWait(200);                        // a key's click comes after a short delay
        QCOMPARE(platform.Sound->Played, played); // once
        QCOMPARE(QApplication::focusWidget(), expand);
        QVERIFY(platform.Messages->Log.isEmpty());
        QVERIFY(d.isVisible());
    }

    void previewThatThrowsShowsTheMessage() {
        TTestPlatform platform(TPlatformFamilyKind::Win9x);
        auto sound = std::make_shared<TThrowingSound>();
        TPlatformServices services = platform.Services();
        // The services are a copy with one member replaced, so the messages still arrive in this
        // platform's log.
        services.Sound = sound;
        TfmOptions d(services);
        d.show();
        d.FShowResourcesCheck->setChecked(true);
        QTest::mouseClick(d.FPlaySoundButton, Qt::LeftButton);
        QCOMPARE(sound->Calls, 1);
        // The exception ends in the same text as a false result in preview(). Its own text, "no
        // output device", is not shown to the user.
        QCOMPARE(platform.Messages->Texts(), QStringList{"Не могу воспроизвести звук"});
        QVERIFY(d.isVisible());
    }

    // The gauge box on each family, with ShowResources set: only the 95/98 family offers it.
    void families_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("offered");
        // The enum travels as an int, a type QTest columns know without registration, and is cast
        // back in families().
        QTest::newRow("95/98") << int(TPlatformFamilyKind::Win9x) << true;
        QTest::newRow("NT") << int(TPlatformFamilyKind::Nt) << false;
        QTest::newRow("Linux") << int(TPlatformFamilyKind::Other) << false;
    }
    void families() {
        QFETCH(int, family);
        QFETCH(bool, offered);
        // The settings are the same for the three rows, so the differences below come from the
        // family alone.
        TfmMain* form = F.CreateShown(TPlatformFamilyKind(family),
                                      "[Options]\nShowResources=1\nSoundUse=1\nSound=1\n");
        QVERIFY(form);
        // Outside the 95/98 family the gauge widget is not even created, so its pointer is null.
        QCOMPARE(bool(ChildOf<TResGauge>(form, "FResGauge")), offered);
        QVERIFY(RunDialog(form, [&](TfmOptions* d) {
            QCOMPARE(d->FShowResourcesCheck->isEnabled(), offered);
            // The file says ShowResources=1, yet the box comes up unchecked where it is not
            // offered.
            QCOMPARE(d->FShowResourcesCheck->isChecked(), offered);
            QCOMPARE(d->FUseSoundCheck->isEnabled(), offered);
            QCOMPARE(d->FSoundChoice->isEnabled(), offered);
            QCOMPARE(d->FPlaySoundButton->isEnabled(), offered);
            QVERIFY(d->FUseSoundCheck->isChecked());
            // The stored number counts from 0 and the caption from 1: Sound=1 selects the second
            // entry.
            QCOMPARE(d->FSoundChoice->currentText(), QStringLiteral("Сигнал 2"));
            QTest::mouseClick(d->FOkButton, Qt::LeftButton);
        }));
        // OK reads the box back as it stands, so on NT and Linux the 1 loaded from the file turns
        // into false.
        QCOMPARE(form->Options().ShowResources, offered);
        // disabled controls are stored like the others
        QCOMPARE(form->Options().SoundUse, true);
        QCOMPARE(form->Options().Sound, 1);
        // The guard is needed because the lookup yields null on the other families.
        if (offered)
            QVERIFY(!ChildOf<TResGauge>(form, "FResGauge")->isHidden());
    }

    void gaugeFollowsTheBoxOnOk() {
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Win9x, "[Options]\nShowResources=0\n");
        QVERIFY(form);
        // On the 95/98 family the gauge exists even when switched off and is just hidden, so it
        // can be shown later without a new window.
        QVERIFY(ChildOf<TResGauge>(form, "FResGauge")->isHidden());
        QVERIFY(RunDialog(form, [](TfmOptions* d) {
            QVERIFY(!d->FShowResourcesCheck->isChecked());
            QVERIFY(!d->FUseSoundCheck->isEnabled());
            d->FShowResourcesCheck->setChecked(true);
            d->accept();
        }));
        QCOMPARE(form->Options().ShowResources, true);
        QVERIFY(!ChildOf<TResGauge>(form, "FResGauge")->isHidden());

        // The same window is used for the way back, so the second dialog also starts from what the
        // first one stored.
        QVERIFY(RunDialog(form, [](TfmOptions* d) {
            d->FShowResourcesCheck->setChecked(false);
            d->accept();
        }));
        QCOMPARE(form->Options().ShowResources, false);
        QVERIFY(ChildOf<TResGauge>(form, "FResGauge")->isHidden());
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Отмена") << "button";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close box") << "close";
    }
    void cancelChangesNothing() {
        QFETCH(QString, how);
        // The window takes its services when it is created, so the counting shell has to be
        // installed through the fixture's hook before CreateShown().
        F.Configure = [](TTestPlatform& p) { p.Shell = std::make_shared<TCountingShell>(); };
        // Kept in a variable because the settings file is compared with these exact bytes at the
        // end.
        const QByteArray options = "[Options]\nShowResources=1\nSoundUse=1\nSound=2\n"
                                   "AutoExpandTree=1\nShowIcon=1\nConfirmExit=1\n";
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Win9x, options);
        QVERIFY(form);
        // The cast holds because Configure above put a TCountingShell into this slot.
        auto* shell = static_cast<TCountingShell*>(F.Test->Platform.Shell.get());
        QVERIFY(!ChildOf<TResGauge>(form, "FResGauge")->isHidden());
        shell->IconQueries = 0;
        QVERIFY(RunDialog(form, [&](TfmOptions* d) {
            // The six values are moved away from the loaded ones, Sound from 2 to 0 and the boxes
            // from on to off, so that a field read back by mistake would show.
            d->FShowResourcesCheck->setChecked(false);
            d->FUseSoundCheck->setChecked(false);
            d->FSoundChoice->setCurrentIndex(0);
            d->FAutoExpandTreeCheck->setChecked(false);
            d->FShowIconCheck->setChecked(false);
            d->FConfirmExitCheck->setChecked(false);
            if (how == QLatin1String("button"))
                QTest::mouseClick(d->FCancelButton, Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                QVERIFY(d->close());
            // Checked inside the step, because RunDialog() would itself cancel a dialog that is
            // still open and hide the failure.
            QVERIFY(!d->isVisible());
        }));
        QCOMPARE(form->Options().ShowResources, true);
        QCOMPARE(form->Options().SoundUse, true);
        QCOMPARE(form->Options().Sound, 2);
        QCOMPARE(form->Options().AutoExpandTree, true);
        QCOMPARE(form->Options().ShowIcon, true);
        QCOMPARE(form->Options().ConfirmExit, true);
        QVERIFY(!ChildOf<TResGauge>(form, "FResGauge")->isHidden());
        // Zero queries alone rule out just a refill with icons, since one without them asks for
        // none either. The indexes {0, 1} on the next line rule out the other kind.
        QCOMPARE(shell->IconQueries, 0);
        QCOMPARE(ImageIndexes(form), (QList<int>{0, 1}));
        // nothing reaches the file before the close
        QCOMPARE(F.Ini(), options);
    }

    // Sound outside 0..2 (an edited settings file) shows the first sound and stores 0 on OK.
    void soundIndex_data() {
        QTest::addColumn<int>("sound");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("3") << 3 << "Сигнал 1" << 0;
        QTest::newRow("7") << 7 << "Сигнал 1" << 0;
        // Qt takes -1 as "no selection", so without the correction the choice would come up blank
        // instead of showing the first sound.
        QTest::newRow("-1") << -1 << "Сигнал 1" << 0;
        QTest::newRow("2") << 2 << "Сигнал 3" << 2;
    }
    void soundIndex() {
        QFETCH(int, sound);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        // On this family the sound controls are disabled, but they are still filled and read back,
        // which is what the test relies on.
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other,
                                      "[Options]\nSound=" + QByteArray::number(sound) + "\n");
        QVERIFY(form);
        QString seen;
        QVERIFY(RunDialog(form, [&](TfmOptions* d) {
            // Copied out because the dialog is gone once RunDialog() returns. For Sound=7 this
            // reads "Сигнал 1", and OK then stores 0.
            seen = d->FSoundChoice->currentText();
            QTest::keyClick(d, Qt::Key_Return); // the default button
        }));
        QCOMPARE(seen, shown);
        QCOMPARE(form->Options().Sound, stored);
    }

    // Toggling the icon box refills the list once; leaving it as it was does not refill it.
    void showIconRefill_data() {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("iconQueries");
        QTest::addColumn<QList<int>>("indexes");
        // The list holds two shortcuts, so one refill asks for two icons; a count of 4 would mean
        // that it ran twice.
        QTest::newRow("off to on") << false << true << 2 << QList<int>{0, 1};
        // A refill without icons makes no query, so this row shows the refill by its indexes,
        // which fall from {0, 1} to {0, 0}.
        QTest::newRow("on to off") << true << false << 0 << QList<int>{0, 0};
        // With icons on, a needless refill would count 2, so 0 proves that the list was left
        // alone.
        QTest::newRow("on unchanged") << true << true << 0 << QList<int>{0, 1};
        QTest::newRow("off unchanged") << false << false << 0 << QList<int>{0, 0};
    }
    void showIconRefill() {
        QFETCH(bool, before);
        QFETCH(bool, after);
        QFETCH(int, iconQueries);
        QFETCH(QList<int>, indexes);
        F.Configure = [](TTestPlatform& p) { p.Shell = std::make_shared<TCountingShell>(); };
        const QByteArray ini = before ? "[Options]\nShowIcon=1\n" : "[Options]\nShowIcon=0\n";
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other, ini);
        QVERIFY(form);
        QCOMPARE(form->Options().ShowIcon, before);
        // The expected counts and indexes in the data rest on exactly two shortcuts.
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Count(), 2);
        auto* shell = static_cast<TCountingShell*>(F.Test->Platform.Shell.get());
        // Drops the queries made while the window first filled its list, so that the count covers
        // the dialog run alone.
        shell->IconQueries = 0;
        QVERIFY(RunDialog(form, [&](TfmOptions* d) {
            QCOMPARE(d->FShowIconCheck->isChecked(), before);
            d->FShowIconCheck->setChecked(after);
            QTest::mouseClick(d->FOkButton, Qt::LeftButton);
        }));
        QCOMPARE(form->Options().ShowIcon, after);
        QCOMPARE(shell->IconQueries, iconQueries);
        QCOMPARE(ImageIndexes(form), indexes);
    }

    // The file gives each of the three boxes the opposite of what the step sets, so a field that
    // was not read back keeps a visibly wrong value.
    void everyFieldReadBackOnOk() {
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other,
                                      "[Options]\nAutoExpandTree=0\nConfirmExit=1\nSoundUse=0\n");
        QVERIFY(form);
        QVERIFY(RunDialog(form, [](TfmOptions* d) {
            // Checking the boxes before changing them shows that the dialog was filled from the
            // window's options and not left at its defaults.
            QVERIFY(!d->FAutoExpandTreeCheck->isChecked());
            QVERIFY(d->FConfirmExitCheck->isChecked());
            d->FAutoExpandTreeCheck->setChecked(true);
            d->FConfirmExitCheck->setChecked(false);
            d->FUseSoundCheck->setChecked(true); // disabled here, stored all the same
            d->FSoundChoice->setCurrentIndex(2);
            d->accept();
        }));
        QCOMPARE(form->Options().AutoExpandTree, true);
        QCOMPARE(form->Options().ConfirmExit, false);
        QCOMPARE(form->Options().SoundUse, true);
        QCOMPARE(form->Options().Sound, 2);
        // a new run starts from the fields
        QVERIFY(RunDialog(form, [](TfmOptions* d) {
            // This step leaves the dialog open on purpose of reading alone; RunDialog() cancels it
            // afterwards, so the options stay as checked above.
            QVERIFY(d->FAutoExpandTreeCheck->isChecked());
            QVERIFY(!d->FConfirmExitCheck->isChecked());
            QCOMPARE(d->FSoundChoice->currentIndex(), 2);
        }));
    }
};

QTEST_MAIN(TOptionsTest)
#include "tst_Options.moc"
