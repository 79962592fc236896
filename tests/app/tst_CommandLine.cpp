// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: what each form asks for, and the real program answering --help
// and --version without a display, refusing what it does not know, and failing on a failed write.
#include "app/CommandLine.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// Checks the command line at two levels: the parser is called directly on lists of arguments, and
// the built programs are started as child processes whose exit code and output are read. Each slot
// ending in _data fills the rows for the slot of the same name, which takes its values by column
// name through QFETCH. The process tests find the programs through FERLAX_BIN_DIR and the manual
// pages through FERLAX_SOURCE_DIR, so both must be set for the run. Each test makes a QProcess of
// its own, and no result is carried from one row to the next.
class TCommandLineTest : public QObject {
    Q_OBJECT

    static QString Program(const QString& name = QStringLiteral("ferlax")) {
        // With the variable unset the path is "/ferlax", so the start fails instead of finding
        // some other ferlax in PATH.
        return qEnvironmentVariable("FERLAX_BIN_DIR") + QLatin1Char('/') + name;
    }

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        // The action travels as an int, which spares registering the enum as a metatype; a failed
        // comparison then prints plain numbers.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("exitCode");
        using A = TCommandLine::TAction;
        QTest::newRow("none") << QStringList{} << int(A::Run) << 0;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << int(A::Help) << 0;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << int(A::Help) << 0;
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")} << int(A::Version) << 0;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << int(A::Version) << 0;
        // Qt's own options must get through to Qt. Here "offscreen" is the value of -platform and
        // the answer is Run, while the lone "file.txt" below is an Error.
        QTest::newRow("Qt's -platform")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << int(A::Run)
            << 0;
        QTest::newRow("Qt's -style=")
            << QStringList{QStringLiteral("-style=Fusion")} << int(A::Run) << 0;
        QTest::newRow("Qt's -reverse")
            << QStringList{QStringLiteral("-reverse")} << int(A::Run) << 0;
        // Exit code 2 stands for a command line that was not understood; failedWrite expects 1 for
        // output that could not be written.
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate")} << int(A::Error) << 2;
        QTest::newRow("argument") << QStringList{QStringLiteral("file.txt")} << int(A::Error) << 2;
        QTest::newRow("value to a flag")
            << QStringList{QStringLiteral("--help=yes")} << int(A::Error) << 2;
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(int, exitCode);
        // Parse takes the list as argv has it, with the program's name first, so the row "none"
        // passes a list of one element and not an empty one.
        const TCommandLine line =
            TCommandLine::Parse(QStringList{QStringLiteral("ferlax")} + arguments);
        QCOMPARE(int(line.Action()), action);
        QCOMPARE(line.ExitCode(), exitCode);
        if (line.Action() == TCommandLine::TAction::Error)
            QVERIFY2(line.Text().contains(QStringLiteral("ferlax --help")),
                     qPrintable(line.Text()));
    }

    // The real program, with no display and no platform chosen: the answer comes before Qt
    // looks for one.
    void program_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        for (const QString& program : {QStringLiteral("ferlax"), QStringLiteral("ferlax-launch"),
                                       QStringLiteral("ferlax-db")}) {
            // The program's name goes into the row's tag, so the nine rows (three programs by
            // three forms) can be told apart in the log and run singly.
            const QByteArray name = program.toUtf8();
            QTest::newRow(name + " --help") << program << QStringList{QStringLiteral("--help")} << 0
                                            << QStringLiteral("Usage: ") + program << QString();
            QTest::newRow(name + " --version")
                << program << QStringList{QStringLiteral("--version")} << 0
                << program + QStringLiteral(" 1.0") << QString();
            // An empty expected text means that stream is not searched; here only the exit code
            // and stderr count.
            QTest::newRow(name + " unknown")
                << program << QStringList{QStringLiteral("--frobnicate")} << 2 << QString()
                << QStringLiteral("frobnicate");
        }
    }
    void program() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        QProcess process;
        // Starts from the whole inherited environment and takes out just three variables, so the
        // child keeps such things as its library path.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // An inherited "offscreen" would let a program that starts its GUI before answering pass
        // without a display, and the row would prove nothing.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(Program(program), arguments);
        // False both when the program could not be started and when it is still running after a
        // minute.
        QVERIFY(process.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is told apart before
        // the code is compared.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        if (!stdoutHas.isEmpty())
            QVERIFY2(out.contains(stdoutHas), qPrintable(out));
        if (!stderrHas.isEmpty())
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        // A successful answer leaves stderr empty, so even a warning printed by a library fails
        // the row.
        if (exitCode == 0)
            QVERIFY2(err.isEmpty(), qPrintable(err));
    }

    // Each program's manual page names every command and option its --help shows, so the two
    // never drift apart.
    void manualPageCoversHelp_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("ferlax") << QStringLiteral("ferlax");
        QTest::newRow("ferlax-launch") << QStringLiteral("ferlax-launch");
        QTest::newRow("ferlax-db") << QStringLiteral("ferlax-db");
    }
    void manualPageCoversHelp() {
        QFETCH(QString, program);
        QProcess process;
        process.start(Program(program), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        QFile page(qEnvironmentVariable("FERLAX_SOURCE_DIR") + QStringLiteral("/install/man/") +
                   program + QStringLiteral(".1"));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        // the page's text with roff's escaped hyphens as plain ones
        const QString manual =
            QString::fromUtf8(page.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));

        // every option the help names
        static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*)"));
        // The lookbehind keeps a match from starting inside a longer word or run of hyphens:
        // "[--version]" gives "--version", "a--b" gives nothing.
        for (auto it = option.globalMatch(help); it.hasNext();) {
            const QString name = it.next().captured(1);
            QVERIFY2(manual.contains(name), qPrintable(program + QStringLiteral(": ") + name));
        }
        // every command (a line of the list that starts with a word): an entry of its own
        static const QRegularExpression command(QStringLiteral("^  ([a-z][a-z]*)( |$)"),
                                                QRegularExpression::MultilineOption);
        // Exactly two spaces must come before the word: "  import FILE" would give "import", while
        // "  --help" and deeper indented continuation lines give nothing. A help without commands
        // leaves the loop unentered.
        for (auto it = command.globalMatch(help); it.hasNext();) {
            const QString name = it.next().captured(1);
            // The name must open a line set in bold by .B, .BI or .BR, with or without a quote
            // before it. For "import", the line .B "import FILE" matches and .B imports does not,
            // because of the word boundary.
            const QRegularExpression entry(QStringLiteral("^\\.(B|BI|BR) \"?") + name +
                                               QStringLiteral("\\b"),
                                           QRegularExpression::MultilineOption);
            QVERIFY2(manual.contains(entry), qPrintable(program + QStringLiteral(": ") + name));
        }
        // every file suffix the help names ("(.csv)"), and the file named for GTK bookmarks
        static const QRegularExpression suffix(QStringLiteral("\\((\\.[a-z]+)"));
        // Only a suffix right after an opening parenthesis is taken, so "(.csv)" gives ".csv".
        for (auto it = suffix.globalMatch(help); it.hasNext();) {
            const QString name = it.next().captured(1);
            QVERIFY2(manual.contains(name), qPrintable(program + QStringLiteral(": ") + name));
        }
        if (help.contains(QStringLiteral("named bookmarks")))
            QVERIFY2(manual.contains(QStringLiteral(".B bookmarks")) &&
                         manual.contains(QStringLiteral("folders only")),
                     qPrintable(program + QStringLiteral(": GTK bookmarks")));
    }

    // A help that cannot be written is not a success.
    void failedWrite_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("ferlax") << QStringLiteral("ferlax");
        QTest::newRow("ferlax-launch") << QStringLiteral("ferlax-launch");
    }
    void failedWrite() {
        QFETCH(QString, program);
        QProcess process;
        // On Linux every write to /dev/full fails with "no space left". With buffered output the
        // error may show up only at the flush, so the program has to check that too before it
        // reports success.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(Program(program), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
    }
};

// A QCoreApplication is enough here, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TCommandLineTest)
#include "tst_CommandLine.moc"
