// SPDX-License-Identifier: GPL-3.0-or-later
// A team's catalogue set up as the README says, on a real PostgreSQL server the test starts: the
// README's blocks run as written (the server's name, port and folders put in as it says), then
// the catalogue used as its owner, a member and a reader, through ferlax-db and the store, over
// connections that check the server's certificate.

#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "support/StoreErrors.h"
#include "testbed/PgServer.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
QString ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
bool WriteFile(const QString& file, const QByteArray& text, bool executable = false) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return !executable ||
           f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// A TCP port nothing listens on now (the kernel's choice).
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// The shell blocks of the README's "Sharing a catalogue" section, by the name of the
// "<!-- team-setup: NAME -->" line before each.
QMap<QString, QString> SetupBlocks(const QString& readme) {
    const qsizetype start = readme.indexOf(QLatin1String("\n## Sharing a catalogue\n"));
    const qsizetype end = readme.indexOf(QLatin1String("\n## "), start + 1);
    const QString section = readme.mid(start, end - start);
    static const QRegularExpression block(
        QStringLiteral("<!-- team-setup: ([a-z-]+) -->\\n```sh\\n(.*?)```"),
        QRegularExpression::DotMatchesEverythingOption);
    QMap<QString, QString> blocks;
    for (auto it = block.globalMatch(section); it.hasNext();) {
        const auto m = it.next();
        blocks.insert(m.captured(1), m.captured(2));
    }
    return blocks;
}
} // namespace

class TTeamSetupTest : public QObject {
    Q_OBJECT
    TPgServer Pg;
    QTemporaryDir Work;
    QMap<QString, QString> Blocks;
    bool FSetUp = false;

    QString Ca() const { return Work.path() + QStringLiteral("/ferlax-ca"); }
    QString Home(const QString& person) const {
        return Work.path() + QStringLiteral("/home/") + person;
    }
    // A connection string of a person's, as the README's alias writes it, with the files libpq
    // takes from their home.
    QString ConnInfo(const QString& login, const QString& person) const {
        return QStringLiteral("host=localhost port=%1 dbname=ferlax user=%2 sslmode=verify-full "
                              "sslrootcert=%3/.postgresql/root.crt passfile=%3/.pgpass")
            .arg(Pg.Port)
            .arg(login, Home(person));
    }
    QString Superuser() const { return Pg.ConnInfo(QStringLiteral("ferlax")); }

    // The environment of a person at their machine: their home (libpq 15 takes the home from
    // the password database, so PGPASSFILE and PGSSLROOTCERT name the files in this one), their
    // login, and the installed programs on the path. An empty person: root on the server.
    QProcessEnvironment Environment(const QString& person) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"),
                   Work.path() + QStringLiteral("/bin:") + qEnvironmentVariable("FERLAX_BIN_DIR") +
                       QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        for (const char* name : {"PGHOST", "PGPORT", "PGUSER", "PGDATABASE", "PGSSLMODE"})
            env.remove(QLatin1String(name));
        if (person.isEmpty())
            return env;
        const QString home = Home(person);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("USER"), person);
        env.insert(QStringLiteral("PGUSER"), person);
        env.insert(QStringLiteral("PGPASSFILE"), home + QStringLiteral("/.pgpass"));
        env.insert(QStringLiteral("PGSSLROOTCERT"), home + QStringLiteral("/.postgresql/root.crt"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        return env;
    }
    // Runs shell text as a person in their home (or as root on the server, in /); the exit
    // status, and everything it wrote in out (shown when it failed).
    int Shell(const QString& person, const QString& text, QString* out = nullptr,
              const QByteArray& input = QByteArray()) {
        QProcess p;
        p.setProcessEnvironment(Environment(person));
        p.setWorkingDirectory(person.isEmpty() ? QStringLiteral("/") : Home(person));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("sh"), {QStringLiteral("-e"), QStringLiteral("-c"), text});
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        const QString written = QString::fromLocal8Bit(p.readAll());
        if (out)
            *out = written;
        const int status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        if (status != 0)
            qInfo().noquote() << (person.isEmpty() ? "server" : person) << "(exit status" << status
                              << "):" << written.trimmed();
        return status;
    }
    int Tool(const QString& person, const QString& args, QString* out = nullptr) {
        return Shell(person, QStringLiteral("ferlax-db ") + args, out);
    }
    int Docs(const QString& connInfo) {
        return Pg.Query(connInfo, QStringLiteral("SELECT count(*) FROM \"Docs\"")).value(0).toInt();
    }

    // The stand-ins for the server machine's own commands: "su postgres -c COMMAND" runs the
    // command as the test server's user with libpq pointed at that server, and "systemctl
    // restart postgresql" restarts it. No terminal: a password asked for is read from stdin.
    bool MakeServerCommands() {
        const QString bin = Work.path() + QStringLiteral("/bin");
        const QString asServer =
            ::geteuid() == 0
                ? QStringLiteral("setpriv --reuid=nobody --regid=nogroup --clear-groups -- ")
                : QString();
        const QString su =
            QStringLiteral("#!/bin/sh\n[ \"$1\" = postgres ] && [ \"$2\" = -c ] || exit 2\n"
                           "export HOME='%1' PGHOST='%1' PGPORT=%2 PGUSER=ferlax "
                           "PGDATABASE=postgres\n"
                           "exec setsid -w %3sh -c \"$3\"\n")
                .arg(Pg.Dir())
                .arg(Pg.Port)
                .arg(asServer);
        const QString systemctl =
            QStringLiteral("#!/bin/sh\n[ \"$1 $2\" = 'restart postgresql' ] || exit 2\n"
                           "exec %1'%2/pg_ctl' -D '%3' -l '%4/server.log' -m fast -w restart\n")
                .arg(asServer, TPgServer::BinDir(), Pg.Data(), Pg.Dir());
        return QDir().mkpath(bin) && WriteFile(bin + QStringLiteral("/su"), su.toUtf8(), true) &&
               WriteFile(bin + QStringLiteral("/systemctl"), systemctl.toUtf8(), true);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(Work.isValid());
        Pg.Port = FreePort();
        QVERIFY(Pg.Port > 0);
        QVERIFY2(Pg.Start(), qPrintable(Pg.Error));
        // Debian's layout: the settings in conf.d are read after postgresql.conf
        QFile conf(Pg.Data() + QStringLiteral("/postgresql.conf"));
        QVERIFY(conf.open(QIODevice::Append));
        conf.write("include_dir = 'conf.d'\n");
        conf.close();
        QVERIFY(QDir().mkpath(Pg.Data() + QStringLiteral("/conf.d")));
        QVERIFY(MakeServerCommands());
        const QString readme =
            ReadAll(qEnvironmentVariable("FERLAX_SOURCE_DIR") + QStringLiteral("/README.md"));
        Blocks = SetupBlocks(readme);
        for (auto it = Blocks.begin(); it != Blocks.end(); ++it)
            // the names the README tells to replace, and nothing else
            it.value() = it.value()
                             .replace(QLatin1String("/etc/postgresql/15/main"), Pg.Data())
                             .replace(QLatin1String("~/ferlax-ca"), Ca())
                             .replace(QLatin1String("192.168.1.0/24"), QLatin1String("samehost"))
                             .replace(QLatin1String("dbserver"), QLatin1String("localhost"))
                             .replace(QLatin1String("5432"), QString::number(Pg.Port));
        for (const char* person : {"boss", "anna", "vera"})
            QVERIFY(QDir().mkpath(Home(QLatin1String(person))));
    }
    void cleanupTestCase() { Pg.Stop(); }

    // The README's blocks, as written, make a working team catalogue: the server's certificate
    // and settings, the roles and logins, the owner's copy of the catalogue used so far, and each
    // person's alias, whose check passes (a reader's tells it may only read).
    void setUpAsWritten() {
        QCOMPARE(Blocks.keys(),
                 (QStringList{"member-login", "owner", "owner-login", "person", "reader-login",
                              "roles", "server-certificate", "server-settings"}));
        const QByteArray ownerPassword = "OWNER-PASSWORD\nOWNER-PASSWORD\n";
        const QByteArray personPassword = "YOUR-PASSWORD\nYOUR-PASSWORD\n";
        const std::pair<const char*, QByteArray> server[] = {
            {"server-certificate", {}},       {"server-settings", {}},
            {"owner-login", ownerPassword},   {"roles", {}},
            {"member-login", personPassword}, {"reader-login", personPassword}};
        for (const auto& [name, input] : server)
            QVERIFY2(Shell(QString(), Blocks.value(QLatin1String(name)), nullptr, input) == 0,
                     name);
        // the catalogue the team used so far, and the authority's certificate brought over
        QCOMPARE(Tool("boss", "demo ~/ferlax --groups 4 --docs 12"), 0);
        for (const char* person : {"boss", "anna", "vera"})
            QVERIFY(QFile::copy(Ca() + QStringLiteral("/ca.crt"),
                                Home(QLatin1String(person)) + QStringLiteral("/ca.crt")));
        QString out;
        QCOMPARE(Shell("boss", Blocks.value("owner"), &out), 0);
        QVERIFY2(out.contains("4 groups, 12 shortcuts copied") &&
                     out.contains("FerlaxOwner: both tables are sound"),
                 qPrintable(out));
        QCOMPARE(Shell("anna", Blocks.value("person"), &out), 0);
        QVERIFY2(out.contains("Ferlax: both tables are sound") && !out.contains("только читать"),
                 qPrintable(out));
        QCOMPARE(Shell("vera", Blocks.value("person"), &out), 0);
        QVERIFY2(out.contains("Ferlax: учётная запись vera может только читать каталог"),
                 qPrintable(out));

        // the owner owns the tables; the roles hold exactly their grants, none on the sequences
        QCOMPARE(Pg.Query(Superuser(), "SELECT tablename, tableowner FROM pg_tables WHERE "
                                       "schemaname = 'public' ORDER BY 1"),
                 (QStringList{"Docs:ferlax_owner", "Group:ferlax_owner"}));
        QCOMPARE(Pg.Query(Superuser(),
                          "SELECT grantee, table_name, string_agg(privilege_type, ',' ORDER BY "
                          "privilege_type) FROM information_schema.role_table_grants WHERE "
                          "grantee <> 'ferlax_owner' AND table_schema = 'public' GROUP BY 1, 2 "
                          "ORDER BY 1, 2"),
                 (QStringList{"ferlax_member:Docs:DELETE,INSERT,SELECT,UPDATE",
                              "ferlax_member:Group:DELETE,INSERT,SELECT,UPDATE",
                              "ferlax_reader:Docs:SELECT", "ferlax_reader:Group:SELECT"}));
        QCOMPARE(Pg.Query(Superuser(),
                          "SELECT count(*) FROM pg_class c, unnest(ARRAY['ferlax_member', "
                          "'ferlax_reader']) r WHERE c.relkind = 'S' AND "
                          "has_sequence_privilege(r, c.oid, 'SELECT, USAGE, UPDATE')"),
                 QStringList{"0"});
        QCOMPARE(Pg.Query(Superuser(), "SELECT r.rolname, m.rolname FROM pg_auth_members a JOIN "
                                       "pg_roles r ON r.oid = a.roleid JOIN pg_roles m ON m.oid = "
                                       "a.member WHERE r.rolname LIKE 'ferlax%' ORDER BY 2"),
                 (QStringList{"ferlax_member:anna", "ferlax_reader:vera"}));
        FSetUp = true;
    }

    // Through the store: the member changes rows and nothing else; the reader reads, every change
    // is refused in Russian, and the catalogue answers that it is read-only for the reader alone.
    void ownerMemberAndReader() {
        QVERIFY(FSetUp);
        TSession& session = TSession::Default();
        session.Reset();
        QCOMPARE(session.Start(400), 0);
        session.SetBusyTimeout(1000);
        const std::pair<const char*, QString> aliases[] = {
            {"Owner", ConnInfo("ferlax_owner", "boss")},
            {"Anna", ConnInfo("anna", "anna")},
            {"Vera", ConnInfo("vera", "vera")}};
        for (const auto& [alias, connInfo] : aliases)
            session.AddAlias(QLatin1String(alias), QStringLiteral("POSTGRESQL"),
                             {QStringLiteral("CONNINFO=") + connInfo});
        QVERIFY(!Catalog::ReadOnly("Owner"));
        QVERIFY(!Catalog::ReadOnly("Anna"));
        QVERIFY(Catalog::ReadOnly("Vera"));

        const QString anna = ConnInfo("anna", "anna");
        TTable docs;
        docs.DatabaseName = "Anna";
        docs.TableName = "Docs.db";
        docs.Open();
        docs.Append();
        docs.FieldByName("Name").SetAsString("от Анны");
        docs.Post();
        docs.Edit();
        docs.FieldByName("Name").SetAsString("от Анны, правка");
        docs.Post();
        QCOMPARE(Docs(anna), 13);
        docs.Delete();
        QCOMPARE(Docs(anna), 12);
        for (const char* sql :
             {"DROP TABLE \"Docs\"", "ALTER TABLE \"Docs\" ADD \"Extra\" text", "TRUNCATE \"Docs\"",
              "CREATE TABLE \"Other\" (x int)",
              "CREATE TRIGGER t BEFORE INSERT ON \"Docs\" EXECUTE FUNCTION suppress_redundant_"
              "updates_trigger()"}) {
            const QString refusal = Pg.Query(anna, QLatin1String(sql)).value(0);
            QVERIFY2(refusal.contains("must be owner") || refusal.contains("permission denied"),
                     qPrintable(QLatin1String(sql) + QStringLiteral(": ") + refusal));
        }

        TTable read;
        read.DatabaseName = "Vera";
        read.TableName = "Docs.db";
        read.Open();
        QCOMPARE(read.RecordCount(), 12);
        read.Edit();
        read.FieldByName("Name").SetAsString("от Веры");
        QVERIFY(RefusalOf([&] {
                    read.Post();
                }).contains("у учётной записи нет прав на это действие с таблицами каталога"));
        read.CancelQuietly();
        QVERIFY(RefusalOf([&] { read.Delete(); }).contains("нет прав"));
        read.Append();
        QVERIFY(RefusalOf([&] { read.Post(); }).contains("нет прав"));
        read.CancelQuietly();
        QCOMPARE(Docs(anna), 12);
    }

    // A reader copies the catalogue into a folder, though the login may not read the ID
    // sequences (told as a note), as the README's command writes it.
    void readerCopiesToFolder() {
        QVERIFY(FSetUp);
        QString out;
        QCOMPARE(Tool("vera", "copy Ferlax ~/catalogue-copy", &out), 0);
        QVERIFY2(out.contains("4 groups, 12 shortcuts copied"), qPrintable(out));
        QVERIFY2(out.contains("нет права читать последовательность"), qPrintable(out));
        QCOMPARE(Tool("vera", "check ~/catalogue-copy", &out), 0);
        SQLite::Database db((Home("vera") + "/catalogue-copy/Docs.db").toStdString());
        QCOMPARE(db.execAndGet("SELECT count(*) FROM Docs").getInt(), 12);
    }

    // ferlax-db check names every privilege the program needs that the member's login lacks.
    void checkNamesMissingPrivileges_data() {
        QTest::addColumn<QString>("take");
        QTest::addColumn<QString>("giveBack");
        QTest::addColumn<QString>("line");
        QTest::newRow("update") << "REVOKE UPDATE ON \"Docs\" FROM ferlax_member"
                                << "GRANT UPDATE ON \"Docs\" TO ferlax_member"
                                << "Ferlax: у учётной записи anna нет права UPDATE на таблицу "
                                   "\"Docs\"";
        QTest::newRow("select") << "REVOKE SELECT ON \"Group\" FROM ferlax_member"
                                << "GRANT SELECT ON \"Group\" TO ferlax_member"
                                << "нет права SELECT на таблицу \"Group\"";
        // an ID drawn by a serial default (a table another tool made) needs its sequence
        QTest::newRow("serial sequence")
            << "SET ROLE ferlax_owner; ALTER TABLE \"Docs\" ALTER \"ID\" DROP IDENTITY; "
               "CREATE SEQUENCE docs_ids "
               "OWNED BY \"Docs\".\"ID\"; ALTER TABLE \"Docs\" ALTER \"ID\" SET DEFAULT "
               "nextval('docs_ids')"
            << "ALTER TABLE \"Docs\" ALTER \"ID\" DROP DEFAULT; DROP SEQUENCE docs_ids; ALTER "
               "TABLE \"Docs\" ALTER \"ID\" ADD GENERATED ALWAYS AS IDENTITY (START WITH 1000)"
            << "нет права USAGE на последовательность \"public.docs_ids\"";
    }
    void checkNamesMissingPrivileges() {
        QFETCH(QString, take);
        QFETCH(QString, giveBack);
        QFETCH(QString, line);
        QVERIFY(FSetUp);
        QVERIFY2(Pg.Exec("ferlax", take), qPrintable(Pg.Error));
        QString out;
        const int status = Tool("anna", "check Ferlax", &out);
        QVERIFY2(Pg.Exec("ferlax", giveBack), qPrintable(Pg.Error));
        QCOMPARE(status, 1);
        QVERIFY2(out.contains(line), qPrintable(out));
        QCOMPARE(Tool("anna", "check Ferlax", &out), 0);
    }

    // Commands that fail leave nothing behind: a demonstration onto the filled server makes no
    // folder, and a copy from a server that cannot be reached makes no target folder.
    void failedCommandsLeaveNothing() {
        QVERIFY(FSetUp);
        QString out;
        QCOMPARE(Tool("boss", "demo ~/ferlax-demo --to FerlaxOwner", &out), 1);
        QVERIFY2(out.contains("holds rows"), qPrintable(out));
        QVERIFY(!QFileInfo::exists(Home("boss") + "/ferlax-demo"));
        QCOMPARE(Docs(Superuser()), 12);
        QCOMPARE(Tool("anna", "alias Elsewhere --postgresql 'host=localhost port=1 dbname=ferlax "
                              "sslmode=verify-full'"),
                 0);
        QCOMPARE(Tool("anna", "copy Elsewhere ~/copies/first", &out), 1);
        QVERIFY2(out.contains("нет связи с сервером каталога"), qPrintable(out));
        QVERIFY(!QFileInfo::exists(Home("anna") + "/copies"));
    }

    // The server is checked: a connection string that names it by another name than its
    // certificate's is refused, so is one without the authority's certificate or with another in
    // its place, and so is one without encryption.
    void serverChecked_data() {
        QTest::addColumn<QString>("connInfo");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another name") << "host=127.0.0.1 port=%1 dbname=ferlax sslmode=verify-full"
                                      << "сертификат сервера выписан на другое имя";
        QTest::newRow("no root certificate")
            << "host=localhost port=%1 dbname=ferlax sslmode=verify-full "
               "sslrootcert=/nonexistent/root.crt"
            << "нет сертификата центра сертификации";
        QTest::newRow("another root certificate")
            << "host=localhost port=%1 dbname=ferlax sslmode=verify-full sslrootcert=%2/server.crt"
            << "сертификат сервера не подписан центром сертификации";
        QTest::newRow("no encryption") << "host=localhost port=%1 dbname=ferlax sslmode=disable"
                                       << "только с шифрованием";
    }
    void serverChecked() {
        QFETCH(QString, connInfo);
        QFETCH(QString, reason);
        QVERIFY(FSetUp);
        connInfo.replace("%1", QString::number(Pg.Port)).replace("%2", Pg.Data());
        QCOMPARE(Tool("anna", "alias Checked --postgresql '" + connInfo + "'"), 0);
        QString out;
        QCOMPARE(Tool("anna", "check Checked", &out), 1);
        QVERIFY2(out.contains(reason), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TTeamSetupTest)
#include "tst_TeamSetup.moc"
