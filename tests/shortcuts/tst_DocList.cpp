// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list: refills and their image lists, the information panel, the view styles and
// opening documents, on a real catalogue.

#include "catalog/store/Table.h"
#include "controls/Palette.h"
#include "support/ShownToolTip.h"
#include "support/TestWindow.h"
#include <QAbstractItemView>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QtTest>

namespace {

// The ID of the table's current row.
int CurrentId(const TTable* table) {
    return table->FieldByName("ID").AsInteger();
}

// A shell that gives every path an icon of its own, so that images can be told apart.
class TIconShell : public TRecordingShell {
public:
    // Filled on first request and keyed by path, so asking again for a path gives back the same
    // icon; an empty map means that no icon was ever asked for.
    QHash<QString, QIcon> Icons;
    QIcon AssociatedIcon(const QString& path) override {
        auto it = Icons.find(path);
        if (it == Icons.end()) {
            QPixmap pixmap(16, 16);
            // The hue moves 40 degrees for each icon already stored: 0, 40 and 80 for the first
            // three paths. A tenth path would come back to hue 0, which does no harm here because
            // imageLists compares cache keys, not colours.
            pixmap.fill(QColor::fromHsv(int(Icons.size() * 40 % 360), 255, 255));
            it = Icons.insert(path, QIcon(pixmap));
        }
        // Copies of a QIcon share their data and keep its cache key, so an icon can still be
        // traced to its path after it has gone into an image list.
        return *it;
    }
};

} // namespace

// Each test opens its own window on its own catalogue, fills the catalogue directly and then reads
// the result from the list view, the labels or the recording platform objects. Qt Test runs a
// function once for each row of the function of the same name ending in _data.
class TDocListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void imageLists_data();
    void imageLists();
    void refillSelectsNothingAndEndsOnLastRow();
    void changeShowsFirstSelectedAsPlainText();
    void viewStyles_data();
    void viewStyles();
    void doubleClick_data();
    void doubleClick();
    void emptyCatalogue_data();
    void emptyCatalogue();
};

// A catalogue without any shortcut shows an empty-state text in the list's viewport, also
// read to a screen reader as the view's description, that is no row; a shortcut anywhere in
// the catalogue ends it, and so does the first one added.
void TDocListTest::emptyCatalogue_data() {
    QTest::addColumn<int>("groups");
    // Group 1 is the one selected. The row with the shortcut in group 2 therefore shows an empty
    // list but must show no text, because the whole catalogue is what counts.
    QTest::addColumn<int>("docGroup"); // the group of the one shortcut, 0: none
    QTest::addColumn<bool>("shown");
    QTest::newRow("no groups") << 0 << 0 << true;
    QTest::newRow("an empty group") << 1 << 0 << true;
    QTest::newRow("a shortcut in another group") << 2 << 2 << false;
    QTest::newRow("a shortcut in the group") << 1 << 1 << false;
}

// Checks the text by three routes: the list's EmptyText, the view's accessible description and the
// painted pixels. Rows that hold a shortcut stop after the first two, and the row without groups
// stops before the last step, which needs group 1.
void TDocListTest::emptyCatalogue() {
    QFETCH(int, groups);
    QFETCH(int, docGroup);
    QFETCH(bool, shown);
    TTestWindow t;
    // The ids 1 and 2 used for docGroup and SelectGroup count on groups being numbered from 1 in
    // the order they are added.
    for (int g = 1; g <= groups; ++g)
        t.Catalogue.AddGroup(0, QStringLiteral("Группа %1").arg(g));
    if (docGroup > 0)
        t.Catalogue.AddDoc(docGroup, "Отчёт", "/docs/report.txt");
    TfmMain* w = t.OpenShown();
    QVERIFY(w);
    if (groups > 0)
        t.SelectGroup(1);
    auto* list = ChildOf<TShortcutListView>(*w, "ListView");
    QAbstractItemView* view = list->ActiveView();
    const QString text = list->EmptyText();
    QCOMPARE(!text.isEmpty(), shown);
    const QString own = QStringLiteral("Ярлыки выбранной группы");
    // The list's own description has to be there in both states; the empty-state text is put in
    // front of it and does not replace it.
    QVERIFY2(view->accessibleDescription().contains(own),
             qPrintable(view->accessibleDescription()));
    QCOMPARE(view->accessibleDescription().startsWith(QStringLiteral("Каталог пуст.")), shown);
    if (!shown)
        return;
    QVERIFY(text.startsWith(QStringLiteral("Каталог пуст.")));
    QCOMPARE(view->model()->rowCount(), 0); // no item: nothing to select or open
    // drawn in the viewport: pixels other than its background
    const QImage image = view->viewport()->grab().toImage();
    // The viewport paints its background with the Base colour, so a pixel that differs from it
    // belongs to something drawn on top.
    const QRgb base = view->palette().color(QPalette::Base).rgb();
    int inked = 0;
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            inked += image.pixel(x, y) != base;
            // Smoothed letter edges are blends of text and background, so the strongest pixel, not
            // an average, stands for the colour of the text.
            strongest = qMax(strongest, Palette::Contrast(QColor(image.pixel(x, y)), QColor(base)));
        }
    // The threshold keeps a handful of stray pixels from passing as a line of text.
    QVERIFY(inked > 50);
    QVERIFY2(strongest >= Palette::MinContrast, qPrintable(QString::number(strongest)));
    if (groups == 0)
        return;
    // the first shortcut ends it
    t.Catalogue.AddDoc(1, "Письмо", "/docs/letter.txt");
    // The shortcut was added straight to the catalogue, not through the window, so the list has to
    // be refilled before it can show it.
    w->LoadDocList();
    QCOMPARE(list->Count(), 1);
    QCOMPARE(list->EmptyText(), QString());
    QVERIFY(view->accessibleDescription().startsWith(own));
}

void TDocListTest::imageLists_data() {
    QTest::addColumn<bool>("icons");
    // How many of the paths become shortcuts: 3 uses them all, and 0 leaves the list empty
    // although the paths are given.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("paths");
    const QStringList three{"/p/1.txt", "/p/2.pdf", "/p/3.odt"};
    QTest::newRow("icons on") << true << 3 << three;
    QTest::newRow("icons off") << false << 3 << three;
    QTest::newRow("icons on, empty") << true << 0 << three;
    QTest::newRow("icons off, empty") << false << 0 << three;
    // Rows whose file type has one icon share one image.
    QTest::newRow("icons on, shared")
        << true << 3 << QStringList{"/p/1.txt", "/p/2.pdf", "/p/1.txt"};
}

// Works out the expected image index of every path beforehand, then compares both image lists and
// every item with it. Items are matched to their source rows through StateIndex, because the
// display order is not the order of adding.
void TDocListTest::imageLists() {
    QFETCH(bool, icons);
    QFETCH(int, rows);
    QFETCH(QStringList, paths);
    TTestWindow t;
    auto shell = std::make_shared<TIconShell>();
    // Put in place before the window opens, so that the refill gets its icons from this shell.
    t.Platform.Shell = shell;
    // Row order (ID order) differs from the sorted display order.
    const QStringList names{"b", "c", "a"};
    // the image index of each path, in the order the refill first meets it
    QStringList firstSeen;
    // For 1.txt, 2.pdf, 1.txt this ends as 1.txt, 2.pdf: the third row then expects image 0 again
    // and the lists hold two images.
    for (int i = 0; i < rows; ++i)
        if (!firstSeen.contains(paths[i]))
            firstSeen << paths[i];
    for (int i = 0; i < rows; ++i)
        t.Catalogue.AddDoc(-1, names[i], paths[i], "n" + names[i]);
    t.WriteIni(icons ? "[Options]\nShowIcon=1\n" : "[Options]\nShowIcon=0\n");
    TfmMain& w = t.Open();
    // The settings come first, because ShowIcon decides how the refill on the next line builds the
    // image lists.
    w.ReadSettings();
    w.LoadDocList();
    TImageList* large = ChildOf<TShortcutListView>(w, "ListView")->LargeImages();
    TImageList* small = ChildOf<TShortcutListView>(w, "ListView")->SmallImages();
    QVERIFY(large && small && large != small);

    QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->Count(), rows);
    // No rows give no images at all, even with icons off. Otherwise there is one image per
    // distinct path with icons on, and a single common image with icons off.
    const int images = rows == 0 ? 0 : (icons ? int(firstSeen.size()) : 1);
    QCOMPARE(large->Count(), images);
    QCOMPARE(small->Count(), images);
    if (rows == 0)
        return;
    QCOMPARE(t.Captions(), (QStringList{"a", "b", "c"}));
    for (int i = 0; i < rows; ++i) {
        TListItem* item = ChildOf<TShortcutListView>(w, "ListView")->Item(i);
        // StateIndex counts from 1. The first item shown is "a", which was added third: its
        // StateIndex is 3, k is 2, and names[2] is "a" again.
        const int k = item->StateIndex - 1; // the row's position in ID order
        QCOMPARE(item->Caption(), names[k]);
        QCOMPARE(item->SubItems, (QStringList{"n" + names[k], paths[k]}));
        if (icons) {
            // One index serves both lists, so the large and the small images must be stored in the
            // same order.
            const int image = int(firstSeen.indexOf(paths[k]));
            QCOMPARE(item->ImageIndex, image);
            // Equal cache keys show that the list holds the very icon the shell gave out for this
            // path, not merely one that looks like it.
            const qint64 key = shell->Icons.value(paths[k]).cacheKey();
            QCOMPARE(large->Icon(image).cacheKey(), key);
            QCOMPARE(small->Icon(image).cacheKey(), key);
        } else {
            QCOMPARE(item->ImageIndex, 0);
        }
    }
    if (!icons) {
        QVERIFY(!large->Icon(0).isNull());
        QVERIFY(!small->Icon(0).isNull());
        // With icons off the shell must not be asked at all, which the untouched map proves.
        QVERIFY(shell->Icons.isEmpty());
    }
}

// Selects two items, refills, and checks that the selection, the information panel and the table's
// position are all what a fresh fill leaves behind.
void TDocListTest::refillSelectsNothingAndEndsOnLastRow() {
    TTestWindow t;
    t.Catalogue.AddGroup(0, "G");
    t.Catalogue.AddGroup(0, "H");
    t.Catalogue.AddDoc(1, "x", "/x");
    t.Catalogue.AddDoc(1, "y", "/y");
    t.Catalogue.AddDoc(2, "z", "/z");
    // The rows of the two groups are interleaved on purpose: "w" is the last row of G but not of
    // the catalogue, since "v" of group H follows it.
    const int lastOfG = t.Catalogue.AddDoc(1, "w", "/w");
    t.Catalogue.AddDoc(2, "v", "/v");
    TfmMain& w = t.Open();
    t.SelectGroup(1);
    QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->Count(), 3);
    ChildOf<TShortcutListView>(w, "ListView")->Item(0)->SetSelected(true);
    ChildOf<TShortcutListView>(w, "ListView")->Item(2)->SetSelected(true);
    // The panel has to show something before the refill, or finding it empty afterwards would
    // prove nothing.
    QVERIFY(!ChildOf<QLabel>(w, "lblPath")->text().isEmpty());

    w.LoadDocList();
    QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->Count(), 3);
    QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->SelCount(), 0);
    QVERIFY(!ChildOf<TShortcutListView>(w, "ListView")->Selected());
    QCOMPARE(ChildOf<QLabel>(w, "lblPath")->text(), QString());
    QCOMPARE(ChildOf<QLabel>(w, "lblNotes")->text(), QString());
    QCOMPARE(ChildOf<QLabel>(w, "lblPath")->toolTip(), QString());
    // The table has run past its last row while the current row stays the last one read. That is
    // "w" and not "v", so the walk covers the rows of the selected group only.
    QVERIFY(w.DocTable()->Eof());
    QCOMPARE(CurrentId(w.DocTable()), lastOfG);
    // isHidden looks at the list's own hide flag, so the answer does not depend on whether the
    // window itself is on screen.
    QVERIFY(!ChildOf<TShortcutListView>(w, "ListView")->isHidden());
}

// The items are selected from the bottom up, so the panel can show "a" only if it goes by display
// order and not by the order of selecting.
void TDocListTest::changeShowsFirstSelectedAsPlainText() {
    TTestWindow t;
    t.Catalogue.AddDoc(-1, "b", "/b.txt", "notes of b");
    t.Catalogue.AddDoc(-1, "c", "/c.txt", "notes of c");
    // Text that would be taken for markup: as rich text the tag would vanish from the path and the
    // ampersand could be read as the start of an entity.
    const QString path = QStringLiteral("/home/u/<img src=x> & co.txt");
    // Besides the tags, the double space and the line break would both collapse to single blanks
    // if this were shown as HTML.
    const QString notes = QStringLiteral("<b>bold</b>  two spaces\nsecond line");
    const int id = t.Catalogue.AddDoc(-1, "a", path, notes);
    TfmMain& w = t.Open();
    QCOMPARE(t.Captions(), (QStringList{"a", "b", "c"}));
    ChildOf<TShortcutListView>(w, "ListView")->Item(2)->SetSelected(true);
    ChildOf<TShortcutListView>(w, "ListView")->Item(0)->SetSelected(true);

    QCOMPARE(ChildOf<QLabel>(w, "lblPath")->text(), path);
    QCOMPARE(ChildOf<QLabel>(w, "lblNotes")->text(), notes);
    QCOMPARE(ChildOf<QLabel>(w, "lblPath")->textFormat(), Qt::PlainText);
    QCOMPARE(ChildOf<QLabel>(w, "lblNotes")->textFormat(), Qt::PlainText);
    // A tool tip has no text format to set, and Qt guesses from the content whether it is rich
    // text, so the check goes through ShownToolTip instead of comparing the raw string.
    QCOMPARE(ShownToolTip(ChildOf<QLabel>(w, "lblPath")->toolTip()), path);
    QCOMPARE(ShownToolTip(ChildOf<QLabel>(w, "lblNotes")->toolTip()), notes);
    // The table is moved to the row being shown: "a", added last but first in the list.
    QCOMPARE(CurrentId(w.DocTable()), id);
}

void TDocListTest::viewStyles_data() {
    QTest::addColumn<int>("sender"); // index of the view button clicked; -1: none
    QTest::addColumn<int>("tag");    // the view style the settings file holds
    QTest::addColumn<int>("style");  // expected style, which is also the button that is down
    QTest::newRow("tag 0") << -1 << 0 << 0;
    QTest::newRow("tag 1") << -1 << 1 << 1;
    QTest::newRow("tag 2") << -1 << 2 << 2;
    QTest::newRow("tag 3") << -1 << 3 << 3;
    // the window's first view, large icons, stays
    QTest::newRow("tag 7 changes nothing") << -1 << 7 << 0;
    QTest::newRow("tag -1 changes nothing") << -1 << -1 << 0;
    // The row names count the buttons from 1 and the sender column from 0, so "button 4" is sender
    // 3. The file's value 0 differs from the result, so the click must have made the change.
    QTest::newRow("button 4 sets its tag") << 3 << 0 << 3;
    QTest::newRow("button 1 sets its tag") << 0 << 2 << 0;
}

// Opens the window with a style from the settings file, clicks a button if the row names one, and
// checks that the list, the buttons and the menu actions agree.
void TDocListTest::viewStyles() {
    QFETCH(int, sender);
    QFETCH(int, tag);
    QFETCH(int, style);
    TTestWindow t;
    // The settings file's view style takes effect at the first activation.
    t.WriteIni("[Options]\nListState=" + QByteArray::number(tag) + "\n");
    TfmMain* shown = t.OpenShown();
    QVERIFY(shown);
    TfmMain& w = *shown;
    // A button's position here is the number of its view style, and the action names below follow
    // the same order: 0 large icons, 1 small icons, 2 list, 3 table.
    QToolButton* const buttons[] = {
        ChildOf<QToolButton>(w, "sbCompShow1"), ChildOf<QToolButton>(w, "sbCompShow2"),
        ChildOf<QToolButton>(w, "sbCompShow3"), ChildOf<QToolButton>(w, "sbCompShow4")};
    const char* const actions[] = {"actionViewLargeIcons", "actionViewSmallIcons", "actionViewList",
                                   "actionViewTable"};
    if (sender >= 0)
        buttons[sender]->click();
    QCOMPARE(int(ChildOf<TShortcutListView>(w, "ListView")->ViewStyle()), style);
    // Tag keeps the value from the file even when it names no style: with 7 the view stays at
    // style 0 while Tag reads 7. A click overwrites it.
    QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->Tag, sender < 0 ? tag : sender);
    // Going through all four also proves that the other buttons and actions are up, not just that
    // the right one is down.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(buttons[i]->isChecked(), i == style);
        QCOMPARE(ChildOf<QAction>(w, actions[i])->isChecked(), i == style);
    }
}

void TDocListTest::doubleClick_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("result"); // TOpenResult
    // The path up to and including its last slash; a bare name gives an empty folder.
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("message"); // empty: no message box
    // The extension is quoted with its dot, so a name without one leaves an empty pair of quotes
    // in the message.
    const auto noProgram = [](const char* ext) {
        return QStringLiteral("Не найдено программы для открытия файлов такого типа: \"") +
               QLatin1String(ext) + QLatin1Char('"');
    };
    const int none = int(TOpenResult::NoAssociation);
    QTest::newRow("bare name") << "a.txt" << none << "" << noProgram(".txt");
    QTest::newRow("last dot counts") << "/x/y.tar.gz" << none << "/x/" << noProgram(".gz");
    // The dot is looked for after the last slash only; a search of the whole path would give
    // ".y/file".
    QTest::newRow("dot in a folder only") << "/x.y/file" << none << "/x.y/" << noProgram("");
    QTest::newRow("no dot") << "/dir/noext" << none << "/dir/" << noProgram("");
    // The leading dot counts as the last one, so the whole name serves as the extension.
    QTest::newRow("hidden file") << ".hidden" << none << "" << noProgram(".hidden");
    QTest::newRow("trailing dot") << "/d/name." << none << "/d/" << noProgram(".");
    QTest::newRow("not found") << "/gone/file.txt" << int(TOpenResult::FileNotFound) << "/gone/"
                               << "Файл не найден.";
    QTest::newRow("opened") << "/ok/file.txt" << int(TOpenResult::Opened) << "/ok/"
                            << "";
    // Expects no message box, just as for a file that was opened.
    QTest::newRow("other failure") << "/f/file.txt" << int(TOpenResult::Failed) << "/f/"
                                   << "";
}

// The recording shell starts no program: it notes the path and the folder it was given and answers
// with the result set here, so every outcome can be tried without real files.
void TDocListTest::doubleClick() {
    QFETCH(QString, path);
    QFETCH(int, result);
    QFETCH(QString, workDir);
    QFETCH(QString, message);
    TTestWindow t;
    t.Catalogue.AddDoc(-1, "b", "/other/b.doc");
    // Added second, yet shown first because the list sorts by name, so this is Item(0) below.
    t.Catalogue.AddDoc(-1, "a", path);
    TfmMain& w = t.Open();
    t.Platform.Shell->Result = TOpenResult(result);
    // Both selected, the later one in display order first: only "a" is opened.
    ChildOf<TShortcutListView>(w, "ListView")->Item(1)->SetSelected(true);
    ChildOf<TShortcutListView>(w, "ListView")->Item(0)->SetSelected(true);
    // the list's signal of a double click
    Q_EMIT ChildOf<TShortcutListView>(w, "ListView")
        ->OnDblClick(ChildOf<TShortcutListView>(w, "ListView"));

    // Comparing with a one-element list also proves that "b", though selected, was not opened.
    QCOMPARE(t.Platform.Shell->Opened, QStringList{path});
    QCOMPARE(t.Platform.Shell->WorkDirs, QStringList{workDir});
    const auto& log = t.Platform.Messages->Log;
    if (message.isEmpty()) {
        QVERIFY(log.isEmpty());
    } else {
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].Kind, QStringLiteral("error"));
        QCOMPARE(log[0].Text, message);
    }

    // With nothing selected a double click does nothing.
    ChildOf<TShortcutListView>(w, "ListView")->ClearSelection();
    Q_EMIT ChildOf<TShortcutListView>(w, "ListView")
        ->OnDblClick(ChildOf<TShortcutListView>(w, "ListView"));
    // Still the one call from the first double click.
    QCOMPARE(t.Platform.Shell->Opened.size(), 1);
}

// Supplies a main function with a QApplication, which widgets need. The moc output is included
// below because a class with Q_OBJECT that is defined in a .cpp file needs its generated code in
// the same unit.
QTEST_MAIN(TDocListTest)
#include "tst_DocList.moc"
