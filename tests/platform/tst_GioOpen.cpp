// SPDX-License-Identifier: GPL-3.0-or-later
// Opening documents through the real GIO layer in a throw-away desktop environment: a MIME
// package, .desktop handlers whose program is a script that records its arguments and working
// directory, and mimeapps.list defaults. GLib caches these folders per process, so every
// scenario runs in a fresh child process (this binary started again with "--open").

#include "platform/Platform.h"
#include "support/TestDesktop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {

struct TChildren {
    int Alive = 0;
    int Zombies = 0;
};

// The processes whose parent is this process, read from /proc.
TChildren ScanChildren() {
    TChildren found;
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[1].toInt() != self)
            continue;
        if (fields[0] == "Z")
            ++found.Zombies;
        else
            ++found.Alive;
    }
    return found;
}

void Spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Child side: "--open <path> <workDir> <doneFile>" opens one path, "--url <url> wait|nowait
// <doneFile>" one URL; it reports the result, the event dispatcher and what is left of the started
// program once it has finished.
int RunChild(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool isUrl = qstrcmp(argv[1], "--url") == 0;
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QString doneFile = QString::fromLocal8Bit(argv[4]);
    const auto shell = CreateGioShell();
    bool started = false;
    int result = -1;
    if (isUrl) {
        result = int(shell->OpenUrl(target));
        started = qstrcmp(argv[3], "wait") == 0;
    } else {
        result = int(shell->Open(target, QString::fromLocal8Bit(argv[3])));
        started = result == int(TOpenResult::Opened);
    }
    if (started) {
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(doneFile) && timer.elapsed() < 15000)
            Spin(20);
        timer.restart();
        while (ScanChildren().Alive > 0 && timer.elapsed() < 15000)
            Spin(20);
        Spin(300); // time for a child watch to reap a program that has just ended
    }
    const TChildren left = ScanChildren();
    std::printf("result=%d\ndispatcher=%s\nzombies=%d\nalive=%d\n", result,
                QAbstractEventDispatcher::instance()->metaObject()->className(), left.Zombies,
                left.Alive);
    return 0;
}

enum class TMake { File, Dir, Dangling, Nothing };

} // namespace

Q_DECLARE_METATYPE(TMake)
Q_DECLARE_METATYPE(TOpenResult)

class TGioOpenTest : public QObject {
    Q_OBJECT

    TTestDesktop FDesktop;
    QString T;
    QProcessEnvironment FEnv;

    static void Write(const QString& path, const QByteArray& text, bool executable = false) {
        QVERIFY2(TTestDesktop::Write(path, text, executable), qPrintable(path));
    }

    // Runs one scenario in a fresh process and returns its report.
    QMap<QString, QString> RunScenario(const QStringList& args,
                                       const QProcessEnvironment& env = {}) {
        QMap<QString, QString> report;
        QFile::remove(T + "/out/args");
        QFile::remove(T + "/out/cwd");
        QProcess child;
        child.setProcessEnvironment(env.isEmpty() ? FEnv : env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), args + QStringList{T + "/out/args"});
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0)
            return report;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                report.insert(QString::fromUtf8(line.left(eq)),
                              QString::fromUtf8(line.mid(eq + 1)));
        }
        return report;
    }

    // The arguments the handler script recorded, or nothing when it did not run.
    QStringList HandlerArgs() {
        QFile file(T + "/out/args");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList args;
        const QList<QByteArray> parts = file.readAll().split('\0');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) // every argument ends with a NUL
            args << QString::fromLocal8Bit(parts[i]);
        return args;
    }

private Q_SLOTS:
    void initTestCase();
    void open_data();
    void open();
    void openUrl_data();
    void openUrl();
    void programBesideDocumentNeverRuns_data();
    void programBesideDocumentNeverRuns();
};

void TGioOpenTest::initTestCase() {
    QVERIFY(FDesktop.IsValid());
    T = FDesktop.Root();
    QVERIFY(FDesktop.AddMimeTypes(
        QStringLiteral("ferlax-test"),
        R"(  <mime-type type="application/x-ferlax-test"><comment>Test document</comment><glob pattern="*.ferlaxtest"/></mime-type>
  <mime-type type="application/x-ferlax-uri"><comment>Test document by URI</comment><glob pattern="*.ferlaxuri"/></mime-type>
  <mime-type type="application/x-ferlax-orphan"><comment>Type without a program</comment><glob pattern="*.ferlaxorphan"/></mime-type>
  <mime-type type="application/x-ferlax-bypath"><comment>Test document of a program found by PATH</comment><glob pattern="*.ferlaxbypath"/></mime-type>
  <mime-type type="application/x-ferlax-broken"><comment>Type whose program cannot start</comment><glob pattern="*.ferlaxbroken"/></mime-type>
)"));

    const QByteArray out = (T + "/out").toLocal8Bit();
    Write(T + "/bin/handler",
          "#!/bin/sh\n"
          "out='" +
              out +
              "'\n"
              "pwd -P > \"$out/cwd.tmp\"\n"
              "printf '%s\\0' \"$@\" > \"$out/args.tmp\"\n"
              "mv \"$out/cwd.tmp\" \"$out/cwd\"\n"
              "mv \"$out/args.tmp\" \"$out/args\"\n",
          true);

    const QByteArray bin = (T + "/bin/").toLocal8Bit();
    const auto desktop = [&](const QString& name, const QByteArray& exec, const QByteArray& types,
                             const QByteArray& extra = QByteArray()) {
        QVERIFY(FDesktop.AddApplication(
            name, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + bin +
                      exec + "\nMimeType=" + types + "\nNoDisplay=true\n" + extra));
    };
    desktop("ferlax-handler.desktop", "handler %f", "application/x-ferlax-test;inode/directory;");
    desktop("ferlax-uri.desktop", "handler %u", "application/x-ferlax-uri;");
    desktop("ferlax-url.desktop", "handler %u", "x-scheme-handler/ferlaxtest;");
    // A program named without a folder, found through PATH.
    QVERIFY(FDesktop.AddApplication(
        QStringLiteral("ferlax-bypath.desktop"),
        "[Desktop Entry]\nType=Application\nName=bypath\nExec=ferlax-bypath %f\n"
        "MimeType=application/x-ferlax-bypath;\nNoDisplay=true\n"));
    QVERIFY(QDir().mkpath(T + "/pathbin"));
    QVERIFY(QFile::link(T + "/bin/handler", T + "/pathbin/ferlax-bypath"));
    // Its working folder does not exist, so the start itself fails.
    desktop("ferlax-broken.desktop", "handler %f", "application/x-ferlax-broken;",
            "Path=" + (T + "/no-such-folder").toLocal8Bit() + "\n");
    QVERIFY(FDesktop.SetDefaults("application/x-ferlax-test=ferlax-handler.desktop\n"
                                 "inode/directory=ferlax-handler.desktop\n"
                                 "application/x-ferlax-uri=ferlax-uri.desktop\n"
                                 "application/x-ferlax-broken=ferlax-broken.desktop\n"
                                 "application/x-ferlax-bypath=ferlax-bypath.desktop\n"
                                 "x-scheme-handler/ferlaxtest=ferlax-url.desktop\n"));
    QDir().mkpath(T + "/out");

    FEnv = FDesktop.Environment(true);
}

void TGioOpenTest::open_data() {
    QTest::addColumn<QString>("name"); // below the temporary root; may hold folders
    QTest::addColumn<TMake>("make");
    QTest::addColumn<TOpenResult>("result");
    QTest::addColumn<QString>("argument"); // "path", "uri", or empty: the handler must not run

    QTest::newRow("handler gets the path, runs in its folder")
        << "docs/report.ferlaxtest" << TMake::File << TOpenResult::Opened << "path";
    QTest::newRow("URI handler gets the document")
        << "docs/Отчёт за май #1.ferlaxuri" << TMake::File << TOpenResult::Opened << "uri";
    // Folders in the name: the path holds "$(touch <root>/pwned)", backquotes, quotes, ';', a
    // newline and a component that starts with '-'; none of it may run.
    QTest::newRow("shell metacharacters reach the handler as one argument")
        << "docs/-n; rm x/$(touch " + T + "/pwned) 'q' \"d\"\n`touch " + T +
               "/pwned`; echo.ferlaxtest"
        << TMake::File << TOpenResult::Opened << "path";
    QTest::newRow("folder") << "docs/Папка" << TMake::Dir << TOpenResult::Opened << "path";
    QTest::newRow("type without a program")
        << "docs/a.ferlaxorphan" << TMake::File << TOpenResult::NoAssociation << "";
    QTest::newRow("missing file") << "docs/missing.ferlaxtest" << TMake::Nothing
                                  << TOpenResult::FileNotFound << "";
    QTest::newRow("dangling symbolic link")
        << "docs/dangling.ferlaxtest" << TMake::Dangling << TOpenResult::FileNotFound << "";
    QTest::newRow("empty path") << "" << TMake::Nothing << TOpenResult::FileNotFound << "";
    QTest::newRow("program cannot start")
        << "docs/b.ferlaxbroken" << TMake::File << TOpenResult::Failed << "";
}

void TGioOpenTest::open() {
    QFETCH(QString, name);
    QFETCH(TMake, make);
    QFETCH(TOpenResult, result);
    QFETCH(QString, argument);

    const QString path = name.isEmpty() ? QString() : T + "/" + name;
    const QString workDir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    QDir().mkpath(T + "/docs");
    switch (make) {
    case TMake::File:
        Write(path, "content\n");
        break;
    case TMake::Dir:
        QVERIFY(QDir().mkpath(path));
        break;
    case TMake::Dangling:
        QVERIFY(QFile::link(T + "/nowhere", path));
        break;
    case TMake::Nothing:
        break;
    }
    const QMap<QString, QString> report = RunScenario({QStringLiteral("--open"), path, workDir});
    QVERIFY2(report.contains("result"), "the scenario's process failed");
    QCOMPARE(report.value("result").toInt(), int(result));
    // The child watch that reaps the started program needs GLib's main context to run inside
    // Qt's event loop.
    QVERIFY2(report.value("dispatcher").contains("Glib"), qPrintable(report.value("dispatcher")));
    QCOMPARE(report.value("zombies"), QStringLiteral("0"));
    QVERIFY(!QFile::exists(T + "/pwned"));

    if (argument.isEmpty()) {
        Spin(200);
        QVERIFY(!QFile::exists(T + "/out/args"));
        return;
    }
    const QStringList args = HandlerArgs();
    QCOMPARE(args.size(), 1);
    const QString got = args.first();
    if (argument == "uri" && got.startsWith("file:")) {
        // GLib may hand a local file to a %u program as its path or as its URI.
        QCOMPARE(QUrl(got).toLocalFile(), path);
    } else {
        QCOMPARE(got, path);
    }
    QFile cwdFile(T + "/out/cwd");
    QVERIFY(cwdFile.open(QIODevice::ReadOnly));
    QByteArray cwd = cwdFile.readAll();
    cwd.chop(1); // pwd's newline
    QCOMPARE(QString::fromLocal8Bit(cwd), workDir);
}

void TGioOpenTest::openUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<TOpenResult>("result");

    QTest::newRow("scheme handler gets the URL")
        << "ferlaxtest:write?to=me&subject=$(touch " + T + "/pwned); 'q'" << true
        << TOpenResult::Opened;
    QTest::newRow("scheme without a program")
        << "ferlaxnone:anything" << false << TOpenResult::NoAssociation;
    QTest::newRow("empty URL") << "" << false << TOpenResult::Failed;
}

void TGioOpenTest::openUrl() {
    QFETCH(QString, url);
    QFETCH(bool, handled);
    QFETCH(TOpenResult, result);

    const QMap<QString, QString> report =
        RunScenario({QStringLiteral("--url"), url,
                     handled ? QStringLiteral("wait") : QStringLiteral("nowait")});
    QVERIFY2(report.contains("result"), "the scenario's process failed");
    QCOMPARE(report.value("result").toInt(), int(result));
    QCOMPARE(report.value("zombies"), QStringLiteral("0"));
    QVERIFY(!QFile::exists(T + "/pwned"));
    if (!handled) {
        Spin(200);
        QVERIFY(HandlerArgs().isEmpty());
        return;
    }
    QCOMPARE(HandlerArgs(), QStringList{url});
}

void TGioOpenTest::programBesideDocumentNeverRuns_data() {
    QTest::addColumn<QString>("relative"); // the relative PATH entry searched first

    QTest::newRow("dot") << ".";
    QTest::newRow("empty entry") << "";
    QTest::newRow("relative folder") << "tools";
}

void TGioOpenTest::programBesideDocumentNeverRuns() {
    QFETCH(QString, relative);

    // The document's folder holds a program of the handler's name, also in a relative folder.
    const QString docs = T + "/trap";
    const QByteArray trap = "#!/bin/sh\ntouch '" + (T + "/pwned").toLocal8Bit() + "'\n";
    Write(docs + "/ferlax-bypath", trap, true);
    Write(docs + "/tools/ferlax-bypath", trap, true);
    const QString path = docs + "/report.ferlaxbypath";
    Write(path, "content\n");

    // This process runs in a folder without such a program; the started one runs in the
    // document's folder.
    QProcessEnvironment env = FEnv;
    env.insert("PATH", relative + ":" + T + "/pathbin:" + FEnv.value("PATH"));
    const QMap<QString, QString> report = RunScenario({QStringLiteral("--open"), path, docs}, env);
    QVERIFY2(report.contains("result"), "the scenario's process failed");
    QCOMPARE(report.value("result").toInt(), int(TOpenResult::Opened));
    QVERIFY2(!QFile::exists(T + "/pwned"), "the program beside the document ran");
    QCOMPARE(HandlerArgs(), QStringList{path});
    QFile cwdFile(T + "/out/cwd");
    QVERIFY(cwdFile.open(QIODevice::ReadOnly));
    QCOMPARE(cwdFile.readAll().trimmed(), QFile::encodeName(docs));
}

int main(int argc, char** argv) {
    if (argc == 5 && (qstrcmp(argv[1], "--open") == 0 || qstrcmp(argv[1], "--url") == 0))
        return RunChild(argc, argv);
    QApplication app(argc, argv);
    TGioOpenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GioOpen.moc"
