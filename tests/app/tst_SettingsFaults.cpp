// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file and the engine's configuration under faults, through the real close of the
// main window and the real ferlax-db: a disk full to its last block, a read-only folder, a file
// made read-only, files that are FIFOs, devices, folders or far too large.
#include "catalog/files/IniFile.h"
#include "support/SettingsFixture.h"
#include "support/Waits.h"
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Nearly a block of the disk long, so that what the close adds needs a block more.
const QByteArray Original =
    "; settings kept by hand\n[Other]\nA=1\n;" + QByteArray(4000, '-') + "\n; the end\n";

bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList Listing(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t ModeOf(const QString& name) {
    struct stat st {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_mode : 0;
}

// A tmpfs of its own (64 KiB) under a folder every user can reach; Fill() takes its last block.
struct TSmallDisk {
    QTemporaryDir Base;
    QString Mount;
    bool Mounted = false;
    TSmallDisk() {
        QFile::setPermissions(Base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther |
                                               QFile::ReadGroup | QFile::ExeGroup);
        Mount = Base.path() + QStringLiteral("/disk");
        QDir().mkpath(Mount);
        Mounted = Run(QStringLiteral("mount"),
                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                       QStringLiteral("size=64k,mode=0755"), QStringLiteral("tmpfs"), Mount});
    }
    ~TSmallDisk() {
        if (Mounted)
            Run(QStringLiteral("umount"), {QStringLiteral("-l"), Mount});
    }
    // Writes a filler file until not one more byte fits.
    bool Fill() const {
        const QByteArray name = QFile::encodeName(Mount + QStringLiteral("/filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
};

// The test runs as root; mounting and changing users must work then, or the test fails.
#define REQUIRE_ROOT()                                                                             \
    do {                                                                                           \
        if (::geteuid() != 0)                                                                      \
            QSKIP("needs root: mounts a tmpfs and runs the program as another user");              \
    } while (0)

QString SettingsBox(const QString& ini) {
    return QStringLiteral("Не удалось сохранить настройки в файл \"%1\".")
        .arg(QDir::toNativeSeparators(ini));
}

QString GroupOf(const QString& user) {
    QProcess p;
    p.start(QStringLiteral("id"), {QStringLiteral("-gn"), user});
    p.waitForFinished();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// What the program's close shows, one message a line, run in a process of its own (as user
// when that is not empty) in the working folder dir.
struct TClose {
    int Code = -1;
    QStringList Boxes;
    QString Err;
};
TClose CloseIn(const QString& dir, const QString& user, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    p.setProcessEnvironment(env);
    const QString self = QCoreApplication::applicationFilePath();
    if (user.isEmpty())
        p.start(self, {QStringLiteral("--close-in"), dir});
    else
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + GroupOf(user),
                 QStringLiteral("--clear-groups"), QStringLiteral("--"), self,
                 QStringLiteral("--close-in"), dir});
    TClose r;
    if (!p.waitForFinished(60000))
        return r;
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Boxes =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.Err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The child's side: the real main window on the catalogue in dir, closed (the question to close
// answered yes); the boxes it showed are printed, the question not among them.
int CloseInChild(const QString& dir) {
    QDir::setCurrent(dir);
    TTestPlatform platform;
    {
        TfmMain form(platform.Services());
        if (form.CatalogueFailed())
            return 3;
        form.show();
        if (!QTest::qWaitFor([&form] { return form.FirstActivated(); }, TestWaitMs))
            return 4;
        if (!form.close())
            return 5;
    }
    for (const TRecordedMessage& m : platform.Messages->Log)
        if (m.Kind != QLatin1String("question"))
            std::printf("%s\n", m.Text.toUtf8().constData());
    return 0;
}

} // namespace

class TSettingsFaultsTest : public QObject {
    Q_OBJECT

    TMainFixture F;

private Q_SLOTS:
    void cleanup() {
        F.Reset();
        QFile::remove(TSession::ConfigFile());
        TSession::Default().Reset();
    }

    // The close under storage faults: the file is written wholly, or kept as it was and the
    // error box says so; nothing is left beside it.
    void closeUnderFaults_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("written");
        QTest::newRow("disk full") << QString() << false << true << 0644 << false;
        QTest::newRow("read-only folder") << "nobody" << true << false << 0644 << true;
        QTest::newRow("read-only folder, disk full") << "nobody" << true << true << 0644 << false;
        QTest::newRow("file made read-only, run by root")
            << QString() << false << false << 0444 << false;
        QTest::newRow("file made read-only, run by its owner")
            << "nobody" << false << false << 0444 << false;
    }
    void closeUnderFaults() {
        QFETCH(QString, user);
        QFETCH(bool, readOnlyFolder);
        QFETCH(bool, full);
        QFETCH(int, mode);
        QFETCH(bool, written);
        REQUIRE_ROOT();
        TSmallDisk disk;
        QVERIFY2(disk.Mounted, "cannot mount a tmpfs");
        const QString home = disk.Base.path() + QStringLiteral("/home");
        const QString db = disk.Base.path() + QStringLiteral("/db");
        Catalog::CreateTables(db);
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QFile::link(db, disk.Mount + QStringLiteral("/DB")));
        const QString ini = disk.Mount + QStringLiteral("/Ferlax.ini");
        WriteBytes(ini, Original);
        QVERIFY(::chmod(QFile::encodeName(ini).constData(), mode_t(mode)) == 0);
        if (!user.isEmpty()) {
            QVERIFY(Run(QStringLiteral("chown"), {QStringLiteral("-R"), user, db, home, ini}));
            if (!readOnlyFolder)
                QVERIFY(Run(QStringLiteral("chown"), {user, disk.Mount}));
        }
        QVERIFY(QFileInfo(disk.Mount).ownerId() == 0 || !readOnlyFolder);
        if (full)
            QVERIFY2(disk.Fill(), "the tmpfs did not fill up");
        const QStringList before = Listing(disk.Mount);

        const TClose r = CloseIn(disk.Mount, user, home);
        QVERIFY2(r.Code == 0, qPrintable(QStringLiteral("code %1: %2").arg(r.Code).arg(r.Err)));
        const QByteArray after = ReadBytes(ini);
        if (written) {
            QVERIFY2(after.startsWith(Original), after.constData());
            QVERIFY2(after.contains("\n[TfmMain]\n") && after.contains("\n[Options]\n"),
                     after.constData());
            QVERIFY2(!r.Boxes.contains(SettingsBox(ini)), qPrintable(r.Boxes.join('\n')));
        } else {
            QCOMPARE(after, Original);
            QVERIFY2(r.Boxes.contains(SettingsBox(ini)), qPrintable(r.Boxes.join('\n')));
        }
        QCOMPARE(ModeOf(ini) & 07777, mode_t(mode));
        QCOMPARE(Listing(disk.Mount), before);
    }

    // ferlax-db on a full disk or a read-only engine.ini: the file stays, one line on stderr,
    // a non-zero exit.
    void toolUnderFaults_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("mode");
        QTest::newRow("alias, disk full")
            << QStringList{"alias", "New", "/srv/new"} << true << 0644;
        QTest::newRow("alias --remove, disk full")
            << QStringList{"alias", "--remove", "Old"} << true << 0644;
        QTest::newRow("alias, file made read-only")
            << QStringList{"alias", "New", "/srv/new"} << false << 0444;
    }
    void toolUnderFaults() {
        QFETCH(QStringList, args);
        QFETCH(bool, full);
        QFETCH(int, mode);
        REQUIRE_ROOT();
        TSmallDisk disk;
        QVERIFY2(disk.Mounted, "cannot mount a tmpfs");
        const QString folder = disk.Mount + QStringLiteral("/config/ferlax");
        QVERIFY(QDir().mkpath(folder));
        const QString engine = folder + QStringLiteral("/engine.ini");
        // long enough that even what is left after a removal needs a block of its own
        const QByteArray config = "; the engine's aliases\n" + QByteArray(6000, ';') +
                                  "\n[Old]\nPATH=/srv/old\n\n[Keep]\nPATH=/srv/keep\n";
        WriteBytes(engine, config);
        QVERIFY(::chmod(QFile::encodeName(engine).constData(), mode_t(mode)) == 0);
        if (full)
            QVERIFY2(disk.Fill(), "the tmpfs did not fill up");

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), disk.Mount + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"), args);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() != 0, qPrintable(err));
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(
            err.startsWith(QStringLiteral("ferlax-db: Cannot write the engine configuration ")),
            qPrintable(err));
        QCOMPARE(ReadBytes(engine), config);
        QCOMPARE(Listing(folder), QStringList{"engine.ini"});
        QCOMPARE(ModeOf(engine) & 07777, mode_t(mode));
    }

    // Settings and engine files that are not regular files are not read (nothing hangs or
    // fills the memory) and not written; a link to a regular file is read and written through.
    void foreignFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to /dev/zero") << "zero" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("larger than 16 MiB") << "large" << false;
        QTest::newRow("link to a regular file") << "link" << true;
    }
    void foreignFiles() {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target.ini"));
        auto make = [&](const QString& name, const QByteArray& content) {
            QDir().mkpath(QFileInfo(name).absolutePath());
            const QByteArray n = QFile::encodeName(name);
            if (kind == QLatin1String("fifo"))
                QVERIFY(::mkfifo(n.constData(), 0644) == 0);
            else if (kind == QLatin1String("zero"))
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), name));
            else if (kind == QLatin1String("folder"))
                QVERIFY(QDir().mkdir(name));
            else if (kind == QLatin1String("large")) {
                WriteBytes(name, content);
                QVERIFY(::truncate(n.constData(), TIniFile::MaxSize + 1) == 0);
            } else {
                WriteBytes(target, content);
                QVERIFY(QFile::link(target, name));
            }
        };
        // the engine's configuration: the start fails as for any unreadable file
        make(TSession::ConfigFile(), "[Linked]\nPATH=/srv/linked\n");
        QCOMPARE(TSession::Default().Start(400) == 0, usable);
        QCOMPARE(TSession::Default().IsAlias(QStringLiteral("Linked")), usable);
        TSession::Default().Reset();
        QFile::remove(TSession::ConfigFile());
        QDir().rmdir(TSession::ConfigFile());

        // the settings file: read as none, and the close does not write over it
        F.Configure = [&](TTestPlatform&) { make(F.IniName(), "[Options]\nSound=5\n"); };
        TfmMain* form = F.CreateShown();
        QVERIFY(form);
        QCOMPARE(form->Options().Sound, usable ? 5 : 0);
        const mode_t type = ModeOf(F.IniName()) & S_IFMT;
        QVERIFY(form->close()); // the question to close is answered yes
        QCOMPARE(F.Test->Platform.Messages->Texts().contains(SettingsBox(F.IniName())), !usable);
        QCOMPARE(ModeOf(F.IniName()) & S_IFMT, type);
        if (usable)
            QVERIFY2(ReadBytes(target).startsWith("[Options]\nSound=5\n") &&
                         ReadBytes(target).contains("\n[TfmMain]\n"),
                     ReadBytes(target).constData());
        if (kind == QLatin1String("large"))
            QCOMPARE(QFileInfo(F.IniName()).size(), TIniFile::MaxSize + 1);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--close-in") == 0)
        return CloseInChild(QString::fromLocal8Bit(argv[2]));
    TSettingsFaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsFaults.moc"
