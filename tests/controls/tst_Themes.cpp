// SPDX-License-Identifier: GPL-3.0-or-later
// Colours of the real windows under a light and a dark palette: the selection follows the
// keyboard focus, every text of the main window, its dialogs and the About window has a
// contrast of at least 4.5:1 against the background it is drawn on, and a palette switched
// while the program runs changes every colour and picture that comes from it.
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "support/TestWindow.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// A dark desktop palette of the kind dark GTK themes give Qt programs: the links and the
// button shadow as they come from such a theme.
QPalette DarkPalette() {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const char* colour) {
        p.setColor(role, QColor(QLatin1String(colour)));
    };
    set(QPalette::Window, "#353535");
    set(QPalette::WindowText, "#eeeeec");
    set(QPalette::Base, "#2d2d2d");
    set(QPalette::AlternateBase, "#353535");
    set(QPalette::Text, "#eeeeec");
    set(QPalette::Button, "#353535");
    set(QPalette::ButtonText, "#eeeeec");
    set(QPalette::BrightText, "#ffffff");
    set(QPalette::Light, "#4a4a4a");
    set(QPalette::Midlight, "#404040");
    set(QPalette::Mid, "#2a2a2a");
    set(QPalette::Dark, "#1e1e1e");
    set(QPalette::Shadow, "#000000");
    set(QPalette::Highlight, "#15539e");
    set(QPalette::HighlightedText, "#ffffff");
    set(QPalette::Link, "#1b6acb");
    set(QPalette::LinkVisited, "#800000");
    set(QPalette::ToolTipBase, "#353535");
    set(QPalette::ToolTipText, "#eeeeec");
    set(QPalette::PlaceholderText, "#a0a0a0");
    return p;
}

// The colour a widget's own background is painted in: that of the nearest widget, itself
// included, which fills its background.
QColor BackgroundOf(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->autoFillBackground() || p->isWindow())
            return p->palette().color(QPalette::Active, p->backgroundRole());
    return w->palette().color(QPalette::Window);
}

struct TTextColours {
    QString What;
    QColor Text;
    QColor Back;
};

// Every text pair of a window: labels, buttons, fields, lists (plain and selected), the menu
// bar and the status bar, from the colours each widget draws with.
QVector<TTextColours> TextsOf(QWidget* window) {
    QVector<TTextColours> out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            continue;
        const QPalette pal = w->palette();
        const auto c = [&pal](QPalette::ColorRole role) {
            return pal.color(QPalette::Active, role);
        };
        const QString name = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                out.append({name, c(w->foregroundRole()), BackgroundOf(w)});
        } else if (qobject_cast<QPushButton*>(w)) {
            out.append({name, c(QPalette::ButtonText), c(QPalette::Button)});
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QGroupBox*>(w)) {
            out.append({name, c(QPalette::WindowText), BackgroundOf(w->parentWidget())});
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                   qobject_cast<QTextEdit*>(w)) {
            out.append({name, c(QPalette::Text), c(QPalette::Base)});
        } else if (qobject_cast<QComboBox*>(w)) {
            out.append({name, c(QPalette::ButtonText), c(QPalette::Button)});
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            out.append({name, c(QPalette::Text), c(QPalette::Base)});
            out.append({name + QStringLiteral(" selected"), c(QPalette::HighlightedText),
                        c(QPalette::Highlight)});
            Q_UNUSED(view);
        } else if (qobject_cast<QMenuBar*>(w)) {
            out.append({name, c(QPalette::ButtonText), c(QPalette::Window)});
            out.append({name + QStringLiteral(" item"), c(QPalette::HighlightedText),
                        c(QPalette::Highlight)});
        } else if (qobject_cast<TStatusBar*>(w)) {
            out.append({name, c(QPalette::WindowText), c(QPalette::Window)});
        }
    }
    return out;
}

// The contrast of a picture's glyph against the background it is drawn on: the lowest, over
// the pixels of the glyph's outline (the inked pixels next to an uninked one or at the
// picture's edge), of the best contrast that the fully inked pixels within two pixels of it
// reach. An outline reads when a contrasting colour lies at most two pixels inside it (a
// smoothed edge, a light ring that sets a badge off from the picture under it); the inside
// of a glyph (a page's white, a lens) lies on the glyph itself and is not measured.
double GlyphContrast(const QImage& picture, const QColor& background) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const auto alpha = [&image](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height()
                   ? qAlpha(image.pixel(x, y))
                   : 0;
    };
    double lowest = 21;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (alpha(x, y) < 128 || (alpha(x - 1, y) >= 128 && alpha(x + 1, y) >= 128 &&
                                      alpha(x, y - 1) >= 128 && alpha(x, y + 1) >= 128))
                continue;
            double best = 1;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (alpha(x + dx, y + dy) >= 128)
                        best = qMax(best,
                                    Palette::Contrast(QColor(image.pixel(x + dx, y + dy)).toRgb(),
                                                      background));
            lowest = qMin(lowest, best);
        }
    return lowest;
}

} // namespace

class TThemesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWindow> FWin;
    QPalette FOriginal;

    TfmMain* CreateShown() {
        FWin = std::make_unique<TTestWindow>();
        const int group = FWin->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        FWin->Catalogue.AddDoc(group, QStringLiteral("Отчёт"), QStringLiteral("/docs/report.txt"),
                               QStringLiteral("за март"));
        TfmMain* form = FWin->OpenShown();
        if (!form)
            return nullptr;
        ChildOf<TGroupTreeView>(form, "TreeView")
            ->Select(ChildOf<TGroupTreeView>(form, "TreeView")->NodeAt(1));
        ChildOf<TShortcutListView>(form, "ListView")->Item(0)->SetSelected(true);
        return form;
    }

    // Runs the command and checks the contrast of the dialog it opens before closing it.
    void CheckDialog(const std::function<void()>& command, QStringList& failures,
                     QStringList& seen) {
        TModalAnswer answer([&](QWidget* modal) {
            seen << modal->objectName();
            failures << Failures(modal);
            Keep(modal);
        });
        command();
        QTest::qWait(20);
    }

    static QStringList Failures(QWidget* window) {
        QStringList failures;
        for (const TTextColours& t : TextsOf(window)) {
            const double ratio = Palette::Contrast(t.Text, t.Back);
            if (ratio < Palette::MinContrast)
                failures << QStringLiteral("%1/%2: %3 on %4 is %5:1")
                                .arg(window->objectName(), t.What, t.Text.name(), t.Back.name())
                                .arg(ratio, 0, 'f', 2);
        }
        return failures;
    }

    // The rendered window, kept where FERLAX_SHOTS names a folder (for looking at by eye).
    static void Keep(QWidget* window) {
        const QPixmap shot = window->grab();
        QVERIFY(!shot.isNull());
        const QString dir = qEnvironmentVariable("FERLAX_SHOTS");
        if (!dir.isEmpty())
            shot.save(QDir(dir).filePath(window->objectName() + QStringLiteral("-") +
                                         (Palette::IsDark(window->palette())
                                              ? QStringLiteral("dark.png")
                                              : QStringLiteral("light.png"))));
    }

    // The colour at the right end of the row of the view's current item, rounded to the
    // colour it is closest to of the two a selection may have.
    static QString RowColour(QAbstractItemView* view, const QColor& a, const QColor& b) {
        const QRect r = view->visualRect(view->currentIndex());
        const QImage image = view->viewport()->grab().toImage();
        const QColor c = image.pixelColor(r.right() - 3, r.center().y());
        const auto distance = [&c](const QColor& to) {
            return qAbs(c.red() - to.red()) + qAbs(c.green() - to.green()) +
                   qAbs(c.blue() - to.blue());
        };
        if (distance(a) <= 12)
            return QStringLiteral("highlight");
        if (distance(b) <= 12)
            return QStringLiteral("inactive");
        return c.name();
    }

    // Everything a window draws with that comes from the palette: the colours of each named
    // widget and the pictures of its buttons and menu items.
    static QStringList Looks(QWidget* window) {
        const auto picture = [](const QIcon& icon) {
            if (icon.isNull())
                return QStringLiteral("none");
            const QImage image = icon.pixmap(QSize(16, 16)).toImage();
            return QString::number(qHashBits(image.constBits(), size_t(image.sizeInBytes())), 16);
        };
        QStringList out;
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* w : widgets) {
            if (w->objectName().isEmpty() || !w->isVisibleTo(window))
                continue;
            QStringList colours;
            for (auto role :
                 {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                  QPalette::Button, QPalette::ButtonText, QPalette::Highlight,
                  QPalette::HighlightedText, QPalette::Dark, QPalette::Link})
                colours << w->palette().color(QPalette::Active, role).name();
            out << w->objectName() + QStringLiteral(": ") + colours.join(QLatin1Char(' '));
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                out << w->objectName() + QStringLiteral(" picture ") + picture(button->icon());
        }
        for (QAction* action : window->findChildren<QAction*>())
            if (!action->objectName().isEmpty())
                out << action->objectName() + QStringLiteral(" picture ") + picture(action->icon());
        return out;
    }

    // The looks and contrast failures of the About window and then of the main window, with
    // `whileOpen` run while About is open.
    QPair<QStringList, QStringList>
    AboutAndMain(TfmMain* form, const std::function<void()>& whileOpen, QStringList& failures) {
        QStringList about;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            whileOpen();
            about = Looks(modal);
            failures << Failures(modal);
            Keep(modal);
            modal->close();
        });
        poll.start();
        form->findChild<QAction*>(QStringLiteral("mmAbout"))->trigger();
        auto* tree = form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        tree->setFocus();
        QTest::qWait(20);
        failures << Failures(form);
        return {about, Looks(form)};
    }

private Q_SLOTS:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        FOriginal = QApplication::palette();
    }
    void cleanup() {
        FWin.reset();
        QApplication::setPalette(FOriginal);
    }

    void palettes_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << QApplication::style()->standardPalette() << false;
        QTest::newRow("dark") << DarkPalette() << true;
    }

    // The pane with the focus draws its selection in the highlight colour, the other in the
    // inactive selection colour; F6 swaps them.
    void focusColours_data() { palettes_data(); }
    void focusColours() {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        ChildOf<QToolButton>(form, "sbCompShow4")
            ->click(); // rows, so that the selection fills the row's end
        QAbstractItemView* list = ChildOf<TShortcutListView>(form, "ListView")->ActiveView();
        list->setCurrentIndex(list->model()->index(0, 0));
        ChildOf<TShortcutListView>(form, "ListView")->Item(0)->SetSelected(true);
        const QColor highlight = Palette::Highlight(palette);
        const QColor inactive = Palette::InactiveSelection(palette);
        QVERIFY(highlight != inactive);

        ChildOf<TGroupTreeView>(form, "TreeView")->setFocus();
        QCOMPARE(RowColour(ChildOf<TGroupTreeView>(form, "TreeView"), highlight, inactive),
                 QStringLiteral("highlight"));
        QCOMPARE(RowColour(list, highlight, inactive), QStringLiteral("inactive"));
        QTest::keyClick(ChildOf<TGroupTreeView>(form, "TreeView"), Qt::Key_F6);
        QVERIFY(list->hasFocus());
        QCOMPARE(RowColour(ChildOf<TGroupTreeView>(form, "TreeView"), highlight, inactive),
                 QStringLiteral("inactive"));
        QCOMPARE(RowColour(list, highlight, inactive), QStringLiteral("highlight"));
    }

    void contrast_data() { palettes_data(); }
    void contrast() {
        QFETCH(QPalette, palette);
        QFETCH(bool, dark);
        QApplication::setPalette(palette);
        QCOMPARE(Palette::IsDark(QApplication::palette()), dark);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        QAbstractItemView* view = ChildOf<TShortcutListView>(form, "ListView")->ActiveView();
        view->setFocus();
        QStringList failures = Failures(form);
        // the caption of the shortcut whose file is missing, greyed, on the list's background
        const QModelIndex missing = view->model()->index(0, 0);
        QVERIFY(QTest::qWaitFor(
            [&missing] { return missing.data(TListModel::TargetMissingRole).toBool(); }));
        const QColor grey = missing.data(Qt::ForegroundRole).value<QBrush>().color();
        const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
        const QColor text = view->palette().color(QPalette::Active, QPalette::Text);
        qInfo("missing caption %s on %s: %.2f:1", qPrintable(grey.name()), qPrintable(base.name()),
              Palette::Contrast(grey, base));
        if (Palette::Contrast(grey, base) < Palette::MinContrast)
            failures << QStringLiteral("missing caption: %1 on %2 is %3:1")
                            .arg(grey.name(), base.name())
                            .arg(Palette::Contrast(grey, base), 0, 'f', 2);
        // and still greyed: unlike the other captions
        QVERIFY2(Palette::Contrast(grey, text) >= 1.5, qPrintable(grey.name()));
        Keep(form);
        QStringList seen;
        CheckDialog([form] { QVERIFY(TriggerAction(form, "actionEditGroup")); }, failures, seen);
        CheckDialog([form] { QVERIFY(TriggerAction(form, "actionEditShortcut")); }, failures, seen);
        CheckDialog([form] { QVERIFY(TriggerAction(form, "actionMoveShortcut")); }, failures, seen);
        CheckDialog([form] { QVERIFY(TriggerAction(form, "mmOptions")); }, failures, seen);
        CheckDialog([form] { QVERIFY(TriggerAction(form, "mmAbout")); }, failures, seen);
        QCOMPARE(seen, (QStringList{"fmGroup", "fmDocs", "fmMove", "fmOptions", "fmAbout"}));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // A palette changed while the program runs (the desktop switched between a light and a
    // dark theme, About open) leaves the main window and About exactly as they are when made
    // under the new palette, every text readable.
    void liveSwitch_data() {
        QTest::addColumn<QPalette>("from");
        QTest::addColumn<QPalette>("to");
        const QPalette light = QApplication::style()->standardPalette();
        QTest::newRow("light to dark") << light << DarkPalette();
        QTest::newRow("dark to light") << DarkPalette() << light;
    }
    void liveSwitch() {
        QFETCH(QPalette, from);
        QFETCH(QPalette, to);
        QStringList failures;
        QCursor::setPos(0, 0); // no link of About under the pointer (it would show hovered)
        QApplication::setPalette(to);
        TfmMain* made = CreateShown();
        QVERIFY(made);
        const auto expected = AboutAndMain(
            made, [] {}, failures);
        QVERIFY(!expected.first.isEmpty());
        cleanup();
        QApplication::setPalette(from);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        QVERIFY(Looks(form) != expected.second);
        failures.clear();
        const auto switched = AboutAndMain(
            form,
            [&to] {
                QApplication::setPalette(to);
                QTest::qWait(20);
            },
            failures);
        QCOMPARE(switched.first, expected.first);
        QCOMPARE(switched.second, expected.second);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // Every picture of the main window's buttons shows its glyph at a contrast of at least
    // 3:1 against the button under it.
    void glyphContrast_data() { palettes_data(); }
    void glyphContrast() {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        QStringList failures;
        int measured = 0;
        for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
            if (button->icon().isNull() || !button->isVisibleTo(form))
                continue;
            const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
            const QColor back = button->palette().color(QPalette::Active, QPalette::Button);
            const double ratio = GlyphContrast(glyph, back);
            ++measured;
            qInfo("%s: %.2f:1", qPrintable(button->objectName()), ratio);
            if (ratio < Palette::MinGlyphContrast)
                failures << QStringLiteral("%1: %2:1 on %3")
                                .arg(button->objectName())
                                .arg(ratio, 0, 'f', 2)
                                .arg(back.name());
        }
        QVERIFY(measured >= 10);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // Under a light palette the caption strips keep the button-shadow colour; their text turns
    // to the text colour where the window colour would not be readable on it.
    void stripColours_data() { palettes_data(); }
    void stripColours() {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        for (QLabel* strip : {ChildOf<QLabel>(form, "Panel2"), ChildOf<QLabel>(form, "Panel4"),
                              ChildOf<QLabel>(form, "Panel6")}) {
            QCOMPARE(strip->palette().color(QPalette::Window), palette.color(QPalette::Dark));
            QVERIFY(Palette::Contrast(strip->palette().color(QPalette::WindowText),
                                      palette.color(QPalette::Dark)) >= Palette::MinContrast);
        }
    }
};

QTEST_MAIN(TThemesTest)
#include "tst_Themes.moc"
