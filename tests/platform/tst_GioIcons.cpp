// SPDX-License-Identifier: GPL-3.0-or-later
// File-type icons: found by MIME type (extension first, contents only for names without a usable
// one), cached per type, and drawn from the program's fallback theme where the desktop has none.

#include "platform/IconProvider.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The icon names the program has to supply itself. fallbackTheme draws each of them and compares
// every pair, 91 for these 14 names, so a name added here is covered at once.
const QStringList OwnIconNames{"text-x-generic",
                               "application-pdf",
                               "image-x-generic",
                               "audio-x-generic",
                               "video-x-generic",
                               "x-office-document",
                               "x-office-spreadsheet",
                               "x-office-presentation",
                               "package-x-generic",
                               "text-html",
                               "text-x-script",
                               "application-x-executable",
                               "folder",
                               "unknown"};

// Converting to one format makes the images comparable pixel by pixel and gives HasInk an alpha
// channel to read.
QImage Render(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// An icon can be found and still draw nothing. One pixel that is not fully transparent is enough
// here, and an image without pixels counts as blank.
bool HasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class TGioIconsTest : public QObject {
    Q_OBJECT

    QTemporaryDir FRoot;

    // Opening for writing truncates the file, so repeating the call for each data row leaves the
    // same contents. The file is closed when the function returns, before anything looks at it.
    void Write(const QString& name, const QByteArray& content) {
        QFile file(FRoot.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(FRoot.isValid());
        // Done once, before any lookup, because the tests below expect icons even where the
        // desktop's theme has none.
        InstallFallbackIconTheme();
    }

    // A desktop whose theme lacks these icons still finds every one of ours, drawn at both
    // list sizes, and no two types look alike.
    void fallbackTheme() {
        const QString desktopTheme = QIcon::themeName();
        // A theme that does not exist cannot supply any icon, so whatever is found now comes from
        // the fallback.
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        QList<QImage> small, large;
        for (const QString& name : OwnIconNames) {
            const QIcon icon = QIcon::fromTheme(name);
            QVERIFY2(!icon.isNull(), qPrintable(name));
            // Drawn while the missing theme is still set: an icon made by fromTheme belongs to the
            // current theme, and drawing it after the switch back could show the desktop's
            // picture.
            small << Render(icon, 16);
            large << Render(icon, 32);
            QCOMPARE(small.last().size(), QSize(16, 16));
            QVERIFY2(HasInk(small.last()) && HasInk(large.last()), qPrintable(name));
        }
        // The desktop's theme is put back before the comparisons, which need only the finished
        // images and may end the test early.
        QIcon::setThemeName(desktopTheme);
        for (int i = 0; i < OwnIconNames.size(); ++i)
            for (int j = i + 1; j < OwnIconNames.size(); ++j) {
                // Kept in a variable because the checks take a plain pointer into it, which has to
                // stay valid through both of them.
                const QByteArray pair = (OwnIconNames[i] + " / " + OwnIconNames[j]).toUtf8();
                QVERIFY2(small[i] != small[j], pair.constData());
                QVERIFY2(large[i] != large[j], pair.constData());
            }
    }

    void associatedIcon_data() {
        QTest::addColumn<QString>("path"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("iconName");

        // By extension alone: the files need not exist.
        QTest::newRow("text") << "/nowhere/a.txt"
                              << "text-x-generic";
        // The extension must match without regard to case, and a name outside ASCII must not get
        // in the way.
        QTest::newRow("pdf, upper case") << "/nowhere/Отчёт.PDF"
                                         << "application-pdf";
        QTest::newRow("image") << "/nowhere/a.png"
                               << "image-x-generic";
        QTest::newRow("audio") << "/nowhere/a.mp3"
                               << "audio-x-generic";
        QTest::newRow("video") << "/nowhere/a.mp4"
                               << "video-x-generic";
        QTest::newRow("document") << "/nowhere/a.odt"
                                  << "x-office-document";
        QTest::newRow("spreadsheet") << "/nowhere/a.ods"
                                     << "x-office-spreadsheet";
        QTest::newRow("presentation") << "/nowhere/a.odp"
                                      << "x-office-presentation";
        QTest::newRow("archive") << "/nowhere/a.zip"
                                 << "package-x-generic";
        QTest::newRow("html") << "/nowhere/a.html"
                              << "text-html";
        // A shell script is text as well, but it has to get the more specific icon, as the HTML
        // row above does.
        QTest::newRow("script") << "/nowhere/a.sh"
                                << "text-x-script";
        QTest::newRow("program") << "/nowhere/a.exe"
                                 << "application-x-executable";
        // No usable extension: the file itself is looked at.
        QTest::newRow("pdf contents, no extension") << "@/pdfdoc"
                                                    << "application-pdf";
        QTest::newRow("script contents, no extension") << "@/runme"
                                                       << "text-x-script";
        // An extension that no type claims counts as none, so the existing file is read. The same
        // extension on a missing file gives "unknown" further down.
        QTest::newRow("text under an unknown extension") << "@/notes.zzqq"
                                                         << "text-x-generic";
        QTest::newRow("folder") << "@/Папка"
                                << "folder";
        // The part after the dot must not be taken for an extension: being a folder comes first.
        QTest::newRow("folder with a dot in its name") << "@/Проект.v2"
                                                       << "folder";
        QTest::newRow("folder, trailing slash") << "@/Папка/"
                                                << "folder";
        QTest::newRow("missing, no extension") << "/nowhere/README-not"
                                               << "unknown";
        QTest::newRow("missing, unknown extension") << "/nowhere/a.zzqq"
                                                    << "unknown";
        // The leading dot marks a hidden file and does not start a usable extension.
        QTest::newRow("hidden name, missing") << "/nowhere/.hidden"
                                              << "unknown";
        QTest::newRow("empty path") << ""
                                    << "unknown";
    }

    void associatedIcon() {
        QFETCH(QString, path);
        QFETCH(QString, iconName);
        // The name gives no hint, so the type has to come from the signature at the start of the
        // file, as it does from the "#!" line in the next one.
        Write("pdfdoc", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
        Write("runme", "#!/bin/sh\necho hello\n");
        Write("notes.zzqq", "plain words, nothing more\n");
        QDir(FRoot.path()).mkpath(QStringLiteral("Папка"));
        QDir(FRoot.path()).mkpath(QStringLiteral("Проект.v2"));
        // Turns "@/runme" into the file below the temporary folder. The "/nowhere" rows hold no
        // such sign and stay as they are.
        path.replace(QLatin1Char('@'), FRoot.path());

        const auto shell = CreateGioShell();
        const QIcon icon = shell->AssociatedIcon(path);
        QVERIFY(!icon.isNull());
        // A theme icon can carry a name and yet have no picture, so the drawing is checked apart
        // from the name.
        QVERIFY(!icon.pixmap(16).isNull());
        QCOMPARE(icon.name(), iconName);
    }

    // One MIME lookup and one icon per type, however many rows; every row of a type shares the
    // cached icon.
    void cachedPerType() {
        // The provider is used directly, without the shell around it, because its two counters are
        // what this test reads.
        TIconProvider provider;
        const QIcon first = provider.AssociatedIcon(QStringLiteral("/a/x.pdf"));
        const QStringList suffixes{"pdf", "PDF", "Pdf", "txt", "png"};
        for (int row = 0; row < 3000; ++row) {
            // Each row has a path of its own, spread over seven folders: row 8 asks for
            // /docs/1/file8.txt. A cache keyed by path would therefore never hit.
            const QIcon icon = provider.AssociatedIcon(
                QStringLiteral("/docs/%1/file%2.%3").arg(row % 7).arg(row).arg(suffixes[row % 5]));
            // The first three suffixes are spellings of pdf and must share the first icon; the
            // remaining two are txt and png.
            if (row % 5 < 3)
                QCOMPARE(icon.cacheKey(), first.cacheKey());
            else
                QVERIFY(icon.cacheKey() != first.cacheKey());
        }
        // 3001 requests so far, but only pdf, txt and png as distinct extensions once case is
        // ignored.
        QCOMPARE(provider.ExtensionLookups(), 3);
        QCOMPARE(provider.IconLookups(), 3);

        const QIcon dirA = provider.AssociatedIcon(FRoot.path());
        const QIcon dirB = provider.AssociatedIcon(QDir::tempPath());
        QCOMPARE(dirA.cacheKey(), dirB.cacheKey());
        // Two different folders added one lookup between them, so folders share a single cached
        // icon too.
        QCOMPARE(provider.IconLookups(), 4);
    }
};

// Creates the application object before the test class runs; pixmaps cannot be made without it.
QTEST_MAIN(TGioIconsTest)
#include "tst_GioIcons.moc"
