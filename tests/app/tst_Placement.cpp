// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's placement in section "TfmMain": the keys written for a known geometry, the
// restore at the first activation and its rules.
#include "app/Placement.h"
#include "catalog/files/IniFile.h"
#include "support/SettingsFixture.h"
#include "support/Waits.h"
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// Tests that the main window's placement survives the trip to the settings file and back. Saving
// tests force a known outer frame, save, and then check the file's text or keys; restoring tests
// hand the fixture a ready file body, show the window and check its frame or state. The helpers
// build key names and numbers from the running screen, so the expectations hold at whatever size
// and DPI it has: on a 1920x1080 screen ScreenKey("NormPos") gives "NormPos(1920x1080)". Tests
// that need two windows call F.Reset() between them.
QString ScreenKey(const char* name) {
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    return QStringLiteral("%1(%2x%3)").arg(QLatin1String(name)).arg(s.width()).arg(s.height());
}

// Rounded because Qt reports the DPI as a real number, while the file holds an integer.
int Ppi() {
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

QByteArray Placement(const QString& body) {
    return ("[TfmMain]\n" + body).toUtf8();
}

// The rectangle of the window's outer edges as the file writes it: left, top, right, bottom.
QString Edges(const QRect& r) {
    // The far edges are left + width and top + height, since QRect::right() and bottom() are one
    // less: Known gives 40,30,740,530, where right() would give 739.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height());
}

// Gives the window the outer edges frame, whatever frame the platform draws around it.
void PlaceFrame(QWidget* w, const QRect& frame) {
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    // resize() takes the size without the frame, so the frame's share is subtracted first. With a
    // frame adding 8 by 30 pixels, a 700x500 target becomes resize(692, 470).
    w->resize(frame.width() - (f.width() - g.width()), frame.height() - (f.height() - g.height()));
    // For a top-level window move() places the frame's corner, so the position needs no such
    // correction.
    w->move(frame.topLeft());
    // The window system may apply the geometry later, so the helper waits until the frame really
    // matches.
    QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry(), frame, TestWaitMs);
}

} // namespace

// Qt Test runs each private slot as a test, except cleanup and the slots ending in _data, which
// supply the rows for the slot of the same name.
class TPlacementTest : public QObject {
    Q_OBJECT

    TMainFixture F;
    // Written as edges this is 40,30,740,530; the file bodies below spell out those numbers, so
    // they must change together with it.
    const QRect Known{40, 30, 700, 500};

private Q_SLOTS:
    // Runs after every test and every data row, failed ones included, so no window or file reaches
    // the next one.
    void cleanup() { F.Reset(); }

    void writesTheKeysInOrderForAKnownGeometry() {
        TfmMain* form = F.CreateShown();
        QVERIFY(form);
        PlaceFrame(form, Known);
        ChildOf<TFormPlacement>(form, "FormPlacement")->SaveFormPlacement();
        // The whole file is compared, so the order of the keys matters and an extra key fails the
        // test. The first arg() fills %1, then the two-argument one fills %2 and %3.
        const QString expected = QStringLiteral("[TfmMain]\n"
                                                "FormVersion=0\n"
                                                "Flags=0\n"
                                                "ShowCmd=1\n"
                                                "PixelsPerInch=%1\n"
                                                "%2=-1,-1,-1,-1\n"
                                                "MinMaxPos=-1,-1,-1,-1\n"
                                                "%3=40,30,740,530\n"
                                                "NormPos=40,30,740,530\n"
                                                "Visible=0\n")
                                     .arg(Ppi())
                                     .arg(ScreenKey("MinMaxPos"), ScreenKey("NormPos"));
        QCOMPARE(QString::fromUtf8(F.Ini()), expected);
        QVERIFY(ChildOf<TFormPlacement>(form, "FormPlacement")->SavedAfterRestore());
    }

    void maximizedAndMinimizedKeepTheNormalRectangle_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("showCmd");
        QTest::addColumn<int>("flags");
        QTest::newRow("maximized") << int(Qt::WindowMaximized) << 3 << 0;
        QTest::newRow("minimized") << int(Qt::WindowMinimized) << 2 << 0;
        // ShowCmd can only say "minimized" here, so the maximized state to come back to is carried
        // by Flags.
        QTest::newRow("minimized from maximized") << int(Qt::WindowMinimized | Qt::WindowMaximized)
                                                  << 2 << TFormPlacement::WPF_RESTORETOMAXIMIZED;
    }
    void maximizedAndMinimizedKeepTheNormalRectangle() {
        QFETCH(int, state);
        QFETCH(int, showCmd);
        QFETCH(int, flags);
        TfmMain* form = F.CreateShown();
        QVERIFY(form);
        // The frame is set while the window is still normal; this is the rectangle NormPos must
        // keep after the state changes.
        PlaceFrame(form, Known);
        form->setWindowState(Qt::WindowStates(state));
        // WindowActive is masked out because it follows the focus, not the state under test.
        QTRY_COMPARE_WITH_TIMEOUT(int(form->windowState() & ~Qt::WindowActive), state, TestWaitMs);
        ChildOf<TFormPlacement>(form, "FormPlacement")->SaveFormPlacement();
        const TIniFile ini(F.IniName());
        // The default of -1 is not an expected value in these rows, so a missing key fails instead
        // of passing as 0.
        QCOMPARE(ini.ReadInteger("TfmMain", "ShowCmd", -1), showCmd);
        QCOMPARE(ini.ReadInteger("TfmMain", "Flags", -1), flags);
        QCOMPARE(ini.ReadString("TfmMain", "NormPos", {}), Edges(Known));
        QCOMPARE(ini.ReadString("TfmMain", ScreenKey("NormPos"), {}), Edges(Known));
    }

    void nothingSavedBeforeTheRestore() {
        // Create() rather than CreateShown(): the placement must still be inactive, with nothing
        // restored yet.
        TfmMain* form = F.Create();
        QVERIFY(!ChildOf<TFormPlacement>(form, "FormPlacement")->Active);
        ChildOf<TFormPlacement>(form, "FormPlacement")->SaveFormPlacement();
        QVERIFY(!QFile::exists(F.IniName()));
        F.Test->Window.reset(); // destruction before the first activation saves nothing either
        QVERIFY(!QFile::exists(F.IniName()));
    }

    void destructionSavesWithVisibleOnce() {
        TfmMain* form = F.CreateShown();
        QVERIFY(form);
        PlaceFrame(form, Known);
        // No explicit save here: destroying the window must write the file by itself. form dangles
        // from this point on, so only the file is examined.
        F.Test->Window.reset();
        const TIniFile ini(F.IniName());
        // The explicit save in writesTheKeysInOrderForAKnownGeometry writes Visible=0; only the
        // save at destruction is expected to give 1.
        QCOMPARE(ini.ReadInteger("TfmMain", "Visible", -1), 1);
        QCOMPARE(ini.ReadString("TfmMain", "NormPos", {}), Edges(Known));
    }

    void saveAndRestoreRoundTrip() {
        {
            TfmMain* form = F.CreateShown();
            QVERIFY(form);
            PlaceFrame(form, Known);
            ChildOf<TFormPlacement>(form, "FormPlacement")->SaveFormPlacement();
        }
        // Copied before the reset, so the second window starts from exactly the bytes the first
        // one wrote.
        const QByteArray saved = F.Ini();
        F.Reset();
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other, saved);
        QVERIFY(form);
        QCOMPARE(form->frameGeometry(), Known);
        QVERIFY(!form->isMinimized() && !form->isMaximized());
    }

    // Which stored rectangle the first activation gives the window (null: the designed one).
    void restoreRules_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QRect>("expected");
        const QString sized = ScreenKey("NormPos");
        // Both keys are present with different rectangles, so the result shows which one won.
        QTest::newRow("screen-size key first")
            << QStringLiteral("NormPos=1,1,601,401\n%1=40,30,740,530\n").arg(sized) << Known;
        QTest::newRow("other screen size: the plain key")
            << QStringLiteral("NormPos(1x1)=1,1,601,401\nNormPos=40,30,740,530\n") << Known;
        // Any run of blanks and commas counts as one separator: the empty field in "30,,740" is
        // not taken as a missing number.
        QTest::newRow("blanks and commas")
            << QStringLiteral("NormPos = 40 30,,740   530\n") << Known;
        QTest::newRow("same pixels per inch")
            << QStringLiteral("PixelsPerInch=%1\nNormPos=40,30,740,530\n").arg(Ppi()) << Known;
        // At 96 DPI the file says 120, and the stored rectangle is ignored.
        QTest::newRow("other pixels per inch")
            << QStringLiteral("PixelsPerInch=%1\nNormPos=40,30,740,530\n").arg(Ppi() + 24)
            << QRect();
        // Left and right are both 500, so the width would be zero; equality is enough to reject
        // the rectangle.
        QTest::newRow("left not less than right")
            << QStringLiteral("NormPos=500,30,500,530\n") << QRect();
        QTest::newRow("negative form version")
            << QStringLiteral("FormVersion=-1\nNormPos=40,30,740,530\n") << QRect();
        QTest::newRow("no position keys") << QStringLiteral("ShowCmd=1\n") << QRect();
        QTest::newRow("letters") << QStringLiteral("NormPos=left,top,right,bottom\n") << QRect();
    }
    void restoreRules() {
        QFETCH(QString, body);
        QFETCH(QRect, expected);
        // the window as designed, shown without a settings file
        TfmMain* plain = F.CreateShown();
        QVERIFY(plain);
        // Measured at run time because the designed frame depends on the platform, and kept by
        // value because the first window is given up next.
        const QRect designed = plain->frameGeometry();
        F.Reset();
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other, Placement(body));
        QVERIFY(form);
        QCOMPARE(form->frameGeometry(), expected.isNull() ? designed : expected);
    }

    void missingNumbersKeepThePresentEdges() {
        TfmMain* plain = F.CreateShown();
        QVERIFY(plain);
        QRect expected = plain->frameGeometry();
        // setLeft() moves only the left edge and so changes the width: a frame from 100 to 700
        // becomes one from 40 to 700, 660 wide. The edges with no number stay put.
        expected.setLeft(40);
        F.Reset();
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other, Placement("NormPos=40\n"));
        QVERIFY(form);
        QCOMPARE(form->frameGeometry(), expected);
    }

    void showCmd_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("state");
        QTest::newRow("3 maximized") << "3" << int(Qt::WindowMaximized);
        QTest::newRow("2 minimized") << "2" << int(Qt::WindowMinimized);
        QTest::newRow("6 minimized") << "6" << int(Qt::WindowMinimized);
        QTest::newRow("7 minimized") << "7" << int(Qt::WindowMinimized);
        QTest::newRow("1 normal") << "1" << int(Qt::WindowNoState);
        // Numbers without a meaning of their own and text that is no number both fall back to the
        // normal state.
        QTest::newRow("9 normal") << "9" << int(Qt::WindowNoState);
        QTest::newRow("letters normal") << "x" << int(Qt::WindowNoState);
    }
    void showCmd() {
        QFETCH(QString, value);
        QFETCH(int, state);
        // a foreign DPI drops the rectangle but not the window state
        TfmMain* form = F.CreateShown(
            TPlatformFamilyKind::Other,
            Placement(
                QStringLiteral("PixelsPerInch=1\nNormPos=40,30,740,530\nShowCmd=%1\n").arg(value)));
        QVERIFY(form);
        QTRY_COMPARE_WITH_TIMEOUT(int(form->windowState() & ~Qt::WindowActive), state, TestWaitMs);
    }

    void minimizedStartComesBackToItsRectangle() {
        TfmMain* form =
            F.CreateShown(TPlatformFamilyKind::Other,
                          Placement(QStringLiteral("Flags=2\nShowCmd=2\nNormPos=40,30,740,530\n")));
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->isMinimized(), TestWaitMs);
        // Qt keeps the minimized and maximized bits side by side, so both checks can hold at once.
        QVERIFY(form->isMaximized()); // restores to the maximized state it was left in
        // NormalFrame() is asked because the window is minimized and its present frame need not be
        // the normal one.
        QCOMPARE(ChildOf<TFormPlacement>(form, "FormPlacement")->NormalFrame(), Known);
        // saved again while still minimized: the same placement
        ChildOf<TFormPlacement>(form, "FormPlacement")->SaveFormPlacement();
        const TIniFile ini(F.IniName());
        QCOMPARE(ini.ReadInteger("TfmMain", "ShowCmd", -1), 2);
        QCOMPARE(ini.ReadString("TfmMain", "NormPos", {}), Edges(Known));
    }

    void rectangleOffEveryScreenIsMovedOntoTheNearest_data() {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("far right") << QRect(5000, 100, 600, 400);
        QTest::newRow("far left and above") << QRect(-3000, -2000, 600, 400);
        QTest::newRow("below") << QRect(100, 9000, 600, 400);
    }
    // The size is compared before the position: the window may be moved but not shrunk, which
    // needs an available area of at least 600x400. The last check calls Reachable() directly with
    // 51 pixel columns still on the screen, from area.right() - 50 to area.right() inclusive, and
    // expects no move.
    void rectangleOffEveryScreenIsMovedOntoTheNearest() {
        QFETCH(QRect, stored);
        TfmMain* form = F.CreateShown(TPlatformFamilyKind::Other,
                                      Placement(QStringLiteral("NormPos=%1\n").arg(Edges(stored))));
        QVERIFY(form);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(form->frameGeometry().size(), stored.size());
        QVERIFY2(area.contains(form->frameGeometry()), qPrintable(Edges(form->frameGeometry())));
        // a rectangle partly on the screen stays where it was
        QCOMPARE(TFormPlacement::Reachable(QRect(area.right() - 50, 10, 600, 400)),
                 QRect(area.right() - 50, 10, 600, 400));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TPlacementTest)
#include "tst_Placement.moc"
