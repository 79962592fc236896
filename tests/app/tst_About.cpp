// SPDX-License-Identifier: GPL-3.0-or-later
// The About window with its links, and the main window's commands that show it and open the
// maker's addresses.

#include "app/About.h"
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/Labels.h"
#include "support/Pointer.h"
#include "support/TestSupport.h"
#include "support/TestWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

// The colour of a link at rest. It gives way to the one below while the pointer is over the link
// or once the Tab key has brought it the focus.
const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);

// Fails each opening but still records the address, so a test can tell an opening that was tried
// and failed from one never tried.
class TThrowingShell : public TRecordingShell {
public:
    TOpenResult OpenUrl(const QString& url) override {
        // The address goes in before the throw: nothing after the throw would run, and the count
        // of attempts would stay at zero.
        Urls << url;
        throw EPlatformError(QStringLiteral("no handler"));
    }
};

} // namespace

// Each slot builds its own window and recording shell, so the addresses counted in one test never
// carry over into another.
class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutScheme_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("caption");
        QTest::newRow("https") << "https://example.org/ferlax"
                               << "example.org/ferlax";
        QTest::newRow("http") << "http://example.org"
                              << "example.org";
        // The scheme is matched whatever its case, while the rest comes back untouched: the
        // capital E and the closing slash both stay.
        QTest::newRow("upper case") << "HTTPS://Example.org/"
                                    << "Example.org/";
        // With no scheme to cut, the address must come back whole.
        QTest::newRow("no scheme") << "www.example.org"
                                   << "www.example.org";
    }
    void withoutScheme() {
        QFETCH(QString, address);
        QFETCH(QString, caption);
        QCOMPARE(WithoutScheme(address), caption);
    }

    void aboutWindow() {
        auto shell = std::make_shared<TRecordingShell>();
        TfmAbout about(shell);
        about.show();
        QCOMPARE(about.objectName(), QStringLiteral("fmAbout"));
        QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(about.minimumSize(), about.maximumSize()); // fixed size
        // Lower bounds only: the window may be larger than 292 by 173, but not smaller.
        QVERIFY(about.width() >= 292 && about.height() >= 173);
        // Measured with the window's frame against the part of the screen left free by panels. The
        // two distances are added: 2 pixels across and 2 down pass, 3 and 2 do not.
        const QPoint offCentre =
            about.frameGeometry().center() - about.screen()->availableGeometry().center();
        QVERIFY(offCentre.manhattanLength() <= 4);

        QVERIFY(!about.FProgramIcon->pixmap().isNull());
        QCOMPARE(about.FProgramIcon->size(), QSize(32, 32));
        QCOMPARE(about.FProgramName->text(), QStringLiteral("Ярлыкарь"));
        QVERIFY(about.FProgramName->font().bold());
        QCOMPARE(about.FVersionCaption->text(), QStringLiteral("Версия 1.0"));
        // Counts the line breaks in the text itself; lines made by word wrap do not add to the
        // three.
        QCOMPARE(about.FMakerParticulars->text().split(QLatin1Char('\n')).size(), 3);
        QVERIFY(about.FMakerParticulars->wordWrap());

        const QString web = QString::fromUtf8(MakerWebAddress);
        QCOMPARE(about.FWebLink->text(), WithoutScheme(web));
        // Makes sure the address really has a scheme to lose; without one the comparison above
        // would hold even if nothing were cut.
        QVERIFY(about.FWebLink->text() != web);
        QCOMPARE(about.FMailLink->text(), QString::fromUtf8(MakerMailAddress));
        for (TSensorLabel* link : {about.FWebLink, about.FMailLink}) {
            QVERIFY(link->font().bold());
            QVERIFY(!link->font().underline());
            QCOMPARE(link->FontColor(), Navy);
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            PointerEnters(link);
            QCOMPARE(link->FontColor(), Maroon);
            QVERIFY(link->font().bold() && link->font().underline());
            PointerLeaves(link);
            QCOMPARE(link->FontColor(), Navy);
        }

        // The name's shadow in the button-highlight colour, one pixel up and left of the text.
        const QImage name = about.FProgramName->grab().toImage();
        const QRgb light = about.FProgramName->palette().color(QPalette::Light).rgb();
        const QRgb text = about.FProgramName->palette().color(QPalette::WindowText).rgb();
        int shadowBesideText = 0;
        // Both loops start at 1 because each pixel is compared with its neighbour up and left:
        // text at (5, 7) counts when (4, 6) has the light colour. Only exact colours match, so
        // smoothed edges are passed over, and a single pair is enough.
        for (int y = 1; y < name.height(); ++y)
            for (int x = 1; x < name.width(); ++x)
                if (name.pixel(x, y) == text && name.pixel(x - 1, y - 1) == light)
                    ++shadowBesideText;
        QVERIFY(shadowBesideText > 0);

        // Only the text is the link: a click beside it on the same line opens nothing.
        for (TSensorLabel* link : {about.FWebLink, about.FMailLink}) {
            // Up to 8 pixels beyond the text's own width are allowed; a label stretched across the
            // window would fail here.
            QVERIFY2(link->width() <= link->fontMetrics().horizontalAdvance(link->text()) + 8,
                     qPrintable(QString::number(link->width())));
            QCOMPARE(link->geometry().center().x(), about.rect().center().x());
            const int y = link->geometry().center().y();
            for (const int x : {link->x() - 10, link->geometry().right() + 10}) {
                // The click below is sent straight to the window, whatever lies at that point, so
                // this check is what shows that no link reaches 10 pixels past its edge.
                QCOMPARE(about.childAt(x, y), nullptr);
                QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(x, y));
            }
        }
        QVERIFY(shell->Urls.isEmpty());

        // With no position given, the click lands in the middle of the label, which is on its
        // text.
        QTest::mouseClick(about.FWebLink, Qt::LeftButton);
        QTest::mouseClick(about.FMailLink, Qt::LeftButton);
        // The shell gets the full web address, not the shortened one on show, and the mail address
        // with "mailto:" put before it.
        QCOMPARE(shell->Urls, (QStringList{web, QStringLiteral("mailto:") +
                                                    QString::fromUtf8(MakerMailAddress)}));
    }

    // Tab reaches each link, which then shows it has the focus; Enter follows it; a screen
    // reader hears a link named by its text that it can press. A window opened with the focus on
    // its first link looks as it always did.
    void keyboardLinks() {
        auto shell = std::make_shared<TRecordingShell>();
        TfmAbout about(shell);
        about.show();
        about.activateWindow();
        // A widget has the keyboard focus only in the active window, so the focus checks below
        // would fail before this.
        QVERIFY(QTest::qWaitForWindowActive(&about));
        for (TSensorLabel* link : {about.FWebLink, about.FMailLink})
            QCOMPARE(link->FontColor(), Navy);

        // Starting from the mail link makes Tab wrap round to the web link, which thus gets the
        // focus from a key and not from the opening of the window.
        about.FMailLink->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&about, Qt::Key_Tab);
        QVERIFY(about.FWebLink->hasFocus());
        QCOMPARE(about.FWebLink->FontColor(), Maroon);
        QVERIFY(about.FWebLink->font().underline());
        QTest::keyClick(about.FWebLink, Qt::Key_Return);
        // Comparing the whole list also shows that one key press opens the address just once.
        QCOMPARE(shell->Urls, QStringList{QString::fromUtf8(MakerWebAddress)});

        QTest::keyClick(&about, Qt::Key_Tab);
        QVERIFY(about.FMailLink->hasFocus());
        QCOMPARE(about.FWebLink->FontColor(), Navy); // the look went with the focus
        QCOMPARE(about.FMailLink->FontColor(), Maroon);
        // Space follows a link just as Enter does.
        QTest::keyClick(about.FMailLink, Qt::Key_Space);
        QCOMPARE(shell->Urls.size(), 2);
        QCOMPARE(shell->Urls.last(),
                 QStringLiteral("mailto:") + QString::fromUtf8(MakerMailAddress));

        // Qt keeps the interface and frees it with the widget, so it is not deleted here.
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(about.FWebLink);
        QVERIFY(link);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), about.FWebLink->text());
        QVERIFY(link->state().focusable);
        QAccessibleActionInterface* actions = link->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The press goes the same way as a click or a key: the address reaches the shell before
        // the call returns.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(shell->Urls.size(), 3);
        QCOMPARE(shell->Urls.last(), QString::fromUtf8(MakerWebAddress));
    }

    // An exception that left either call would fail the test. Two recorded addresses show that
    // both reached the shell, the second after the first had failed.
    void failedOpeningsAreSilent() {
        auto shell = std::make_shared<TThrowingShell>();
        TfmAbout about(shell);
        about.ShowWebPage();
        about.StartMail();
        QCOMPARE(shell->Urls.size(), 2);
    }

    void mainWindowCommands() {
        TTestCatalogue catalogue;
        TSession::Default().Reset();
        TTestPlatform platform;
        TfmMain form(platform.Services());
        QVERIFY(TriggerAction(form, "mmInternet"));
        QVERIFY(TriggerAction(form, "mmEmail"));
        QCOMPARE(platform.Shell->Urls,
                 (QStringList{QString::fromUtf8(MakerWebAddress),
                              QStringLiteral("mailto:") + QString::fromUtf8(MakerMailAddress)}));
        QVERIFY(platform.Messages->Log.isEmpty()); // opened: nothing to say

        // The About window is modal while the command runs and gone when it returns.
        QString seen;
        bool modal = false;
        // Queued before the command, which does not return until the window closes: the timer
        // fires inside the window's own event loop. Without the close there the test would hang;
        // with no modal window, the name stays empty and the comparison below fails.
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (w) {
                seen = w->objectName();
                modal = w->isModal();
                w->close();
            }
        });
        QVERIFY(TriggerAction(form, "mmAbout"));
        QCOMPARE(seen, QStringLiteral("fmAbout"));
        QVERIFY(modal);
        // A window merely hidden would still be found among the main window's children.
        QVERIFY(form.findChildren<TfmAbout*>().isEmpty());
        // Still the two from the commands above: showing the window opens no address by itself.
        QCOMPARE(platform.Shell->Urls.size(), 2);
    }
};

QTEST_MAIN(TestAbout)
#include "tst_About.moc"
