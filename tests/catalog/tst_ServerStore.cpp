// SPDX-License-Identifier: GPL-3.0-or-later
// The server engine against a real PostgreSQL server the test starts: aliases that keep no
// password, logins and layouts that fail, the server's own messages, rows locked by another
// program, batches, the server stopping during a command, and ferlax-db on a server alias.

#include "catalog/files/IniFile.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/ServerConnection.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "support/StoreErrors.h"
#include "testbed/PgServer.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {
QString ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int Id(TTable& t) {
    return t.FieldByName(QStringLiteral("ID")).AsInteger();
}
} // namespace

class TServerStoreTest : public QObject {
    Q_OBJECT
    TPgServer Pg;
    int FSchemas = 0;

    // A fresh schema with the two tables, reached through the alias "Team".
    QString NewCatalogue(bool tables = true) {
        const QString schema = QStringLiteral("team%1").arg(++FSchemas);
        if (!Pg.Exec("ferlax_test", QStringLiteral("CREATE SCHEMA ") + schema +
                                        QStringLiteral(" AUTHORIZATION keeper")))
            qFatal("%s", qPrintable(Pg.Error));
        const QString connInfo = Pg.ConnInfo() + QStringLiteral(" options=-csearch_path=") + schema;
        if (tables)
            Catalog::CreateServerTables(connInfo, QStringLiteral("Team"));
        UseAlias(connInfo);
        return connInfo;
    }
    void UseAlias(const QString& connInfo) {
        TSession::Default().Reset();
        TSession::Default().Start(400);
        TSession::Default().SetBusyTimeout(300);
        TSession::Default().AddAlias(QStringLiteral("Team"), QStringLiteral("POSTGRESQL"),
                                     {QStringLiteral("CONNINFO=") + connInfo});
    }
    std::unique_ptr<TTable> Open(const char* table) {
        auto t = std::make_unique<TTable>();
        t->DatabaseName = QStringLiteral("team");
        t->TableName = QString::fromLatin1(table);
        t->Open();
        return t;
    }
    QStringList Docs(const QString& connInfo) {
        return Pg.Query(connInfo, QStringLiteral("SELECT \"ID\", \"GroupID\", \"Name\" FROM "
                                                 "\"Docs\" ORDER BY \"ID\""));
    }
    static int Tool(const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"), args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(Pg.Start(), qPrintable(Pg.Error)); }
    void cleanupTestCase() { Pg.Stop(); }

    // A connection string with a password (or one that cannot be read) is refused and the
    // engine's configuration keeps what it had.
    void aliasKeepsNoPassword_data() {
        QTest::addColumn<QString>("connInfo");
        QTest::addColumn<QString>("message");
        QTest::newRow("keyword") << "host=/tmp dbname=a password=s3cret"
                                 << "holds a password";
        QTest::newRow("URI") << "postgresql://keeper:s3cret@localhost/a"
                             << "holds a password";
        QTest::newRow("URI query") << "postgresql:///a?host=/tmp&password=s3cret"
                                   << "holds a password";
        QTest::newRow("unreadable") << "host='/tmp dbname=a"
                                    << "cannot be read";
        QTest::newRow("unknown keyword") << "hots=/tmp"
                                         << "cannot be read";
        // parse errors that would quote a piece of the password
        QTest::newRow("password with a space") << "host=/tmp dbname=a password=my s3cret"
                                               << "cannot be read";
        QTest::newRow("URI bad escape") << "postgresql://keeper:s3cret%zz@localhost/a"
                                        << "cannot be read";
        QTest::newRow("URI bad query") << "postgresql:///a?password&s3cret"
                                       << "cannot be read";
    }
    void aliasKeepsNoPassword() {
        QFETCH(QString, connInfo);
        QFETCH(QString, message);
        QVERIFY(Tool({"alias", "Kept", "--postgresql", "host=/srv dbname=kept"}) == 0);
        const QString before = ReadAll(TSession::ConfigFile());
        QString out;
        QCOMPARE(Tool({"alias", "Team", "--postgresql", connInfo}, &out), 1);
        QVERIFY2(out.contains(message), qPrintable(out));
        QVERIFY2(!out.contains("s3cret"), qPrintable(out));
        QCOMPARE(ReadAll(TSession::ConfigFile()), before);
        QVERIFY(!before.contains("s3cret"));
    }

    // A password written into the engine's configuration by hand is never shown: neither by
    // the alias list nor by the refusal to open it.
    void handWrittenPasswordNeverShown() {
        QFile ini(TSession::ConfigFile());
        const auto removed = qScopeGuard([&] { ini.remove(); });
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Plain]\nTYPE=POSTGRESQL\nCONNINFO=host=/srv dbname=plain\n"
                  "[Keyword]\nTYPE=POSTGRESQL\nCONNINFO=host=/srv password=s3cret dbname=k\n"
                  "[Uri]\nTYPE=POSTGRESQL\nCONNINFO=postgresql://keeper:s3cret@db/a\n"
                  "[Broken]\nTYPE=POSTGRESQL\nCONNINFO=host=/srv password=my s3cret\n");
        ini.close();
        QString out;
        QCOMPARE(Tool({"aliases"}, &out), 0);
        QVERIFY2(!out.contains("s3cret"), qPrintable(out));
        QVERIFY2(out.contains("Plain=postgresql:host=/srv dbname=plain"), qPrintable(out));
        const QStringList keyword =
            out.section("Keyword=postgresql:", 1).section('\n', 0, 0).split(' ');
        QCOMPARE(QSet<QString>(keyword.begin(), keyword.end()),
                 (QSet<QString>{"host=/srv", "password=(hidden)", "dbname=k"}));
        QVERIFY2(out.contains("Uri=postgresql:") && out.contains("user=keeper"), qPrintable(out));
        QVERIFY2(out.contains("Broken=postgresql:(a connection string that cannot be read"),
                 qPrintable(out));
        TSession::Default().Reset();
        TSession::Default().Start(400);
        for (const char* alias : {"Keyword", "Uri", "Broken"}) {
            TTable t;
            t.DatabaseName = QLatin1String(alias);
            t.TableName = "Docs.db";
            const QString refusal = RefusalOf([&] { t.Open(); }, alias);
            QVERIFY2(!refusal.contains("s3cret"), qPrintable(refusal));
        }
    }

    // The alias is kept in the engine's configuration and opens the tables; the password
    // comes from the password file.
    void aliasOpensThroughPasswordFile() {
        const QString connInfo = NewCatalogue();
        const QString schema = QStringLiteral("team%1").arg(FSchemas);
        const QString keeper =
            Pg.ConnInfo(QStringLiteral("ferlax_test"), QStringLiteral("keeper")) +
            QStringLiteral(" options=-csearch_path=") + schema;
        QVERIFY(
            Pg.Exec("ferlax_test", "GRANT ALL ON ALL TABLES IN SCHEMA " + schema + " TO keeper"));
        QCOMPARE(Tool({"alias", "Shared", "--postgresql", keeper}), 0);
        TIniFile ini(TSession::ConfigFile());
        QCOMPARE(ini.ReadString("Shared", "TYPE", ""), QString("POSTGRESQL"));
        QCOMPARE(ini.ReadString("Shared", "CONNINFO", ""), keeper);
        QString out;
        QCOMPARE(Tool({"aliases"}, &out), 0);
        QVERIFY2(out.contains("Shared=postgresql:" + keeper), qPrintable(out));

        QTemporaryDir home;
        const QString passFile = home.path() + "/pgpass";
        auto openWith = [&](const QByteArray& password) {
            QFile f(passFile);
            f.open(QIODevice::WriteOnly);
            f.write("*:*:*:keeper:" + password + "\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            qputenv("PGPASSFILE", QFile::encodeName(passFile));
            TSession::Default().Reset();
            TSession::Default().Start(400);
            TTable t;
            t.DatabaseName = "Shared";
            t.TableName = "Docs.db";
            t.Open();
            t.Append();
            t.FieldByName("Name").SetAsString("через пароль");
            t.Post();
            return Id(t);
        };
        const QString refusal =
            RefusalOf([&] { openWith("wrong-secret"); }, "opened with a wrong password");
        QVERIFY2(refusal.contains("password authentication failed"), qPrintable(refusal));
        QVERIFY(!refusal.contains("wrong-secret"));
        QCOMPARE(openWith("right-secret"), 1);
        qunsetenv("PGPASSFILE");
        QCOMPARE(Docs(connInfo), QStringList{"1::через пароль"});
    }

    // What cannot be opened says why and leaves the table closed.
    void openFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << "socket"
                                   << "нет связи с сервером каталога";
        QTest::newRow("no database") << "database"
                                     << "does not exist";
        QTest::newRow("no table") << "table"
                                  << "no table \"Docs\"";
        QTest::newRow("ID not generated") << "plain id"
                                          << "identity";
        QTest::newRow("a view") << "view"
                                << "is not a table";
        // the tables are data, as in table files: code that runs with their writes is refused
        QTest::newRow("a trigger") << "trigger"
                                   << "has the trigger \"stamp\"";
        QTest::newRow("a rule") << "rule"
                                << "has the rule \"elsewhere\"";
    }
    void openFailures() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        const QString connInfo = NewCatalogue(false);
        const QString schema = QStringLiteral("team%1").arg(FSchemas);
        if (setup == "socket")
            UseAlias("host=/nonexistent-folder dbname=ferlax_test user=ferlax");
        else if (setup == "database")
            UseAlias(Pg.ConnInfo("no_such_database"));
        else if (setup == "plain id")
            QVERIFY(Pg.Exec("ferlax_test", "CREATE TABLE " + schema +
                                               ".\"Docs\" (\"ID\" INTEGER PRIMARY KEY, "
                                               "\"Name\" VARCHAR(30))"));
        else if (setup == "view")
            QVERIFY(Pg.Exec("ferlax_test",
                            "CREATE VIEW " + schema + ".\"Docs\" AS SELECT 1 AS \"ID\""));
        if (setup == "trigger" || setup == "rule")
            Catalog::CreateServerTables(connInfo, "Team");
        if (setup == "trigger")
            QVERIFY2(
                Pg.Exec("ferlax_test", "CREATE FUNCTION " + schema +
                                           ".stamp() RETURNS trigger LANGUAGE plpgsql AS "
                                           "'BEGIN NEW.\"Notes\" := now()::text; RETURN NEW; END'; "
                                           "CREATE TRIGGER stamp BEFORE INSERT ON " +
                                           schema + ".\"Docs\" FOR EACH ROW EXECUTE FUNCTION " +
                                           schema + ".stamp()"),
                qPrintable(Pg.Error));
        if (setup == "rule")
            QVERIFY2(Pg.Exec("ferlax_test", "CREATE RULE elsewhere AS ON DELETE TO " + schema +
                                                ".\"Docs\" DO INSTEAD NOTHING"),
                     qPrintable(Pg.Error));
        TTable t;
        t.DatabaseName = "Team";
        t.TableName = "Docs.db";
        const QString refusal = RefusalOf([&] { t.Open(); }, "opened");
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        QVERIFY(!t.Active());
        QString out;
        if (setup != "socket" && setup != "database") {
            QCOMPARE(Tool({"alias", "Checked", "--postgresql", connInfo}), 0);
            QCOMPARE(Tool({"check", "Checked"}, &out), 1);
            QVERIFY2(out.contains("Checked/Docs"), qPrintable(out));
        }
    }

    // The server's refusal reaches the caller with its own words; the row stays in editing.
    void serverMessageAndRowKeptInEditing() {
        const QString connInfo = NewCatalogue(false);
        const QString schema = QStringLiteral("team%1").arg(FSchemas);
        QVERIFY(Pg.Exec("ferlax_test", "CREATE TABLE " + schema +
                                           ".strict (\"ID\" INTEGER GENERATED ALWAYS AS "
                                           "IDENTITY PRIMARY KEY, \"Name\" VARCHAR(10) NOT NULL)"));
        auto t = Open("strict.db");
        QCOMPARE(t->FieldByName("Name").Size(), 10);
        t->Append();
        const QString refusal = RefusalOf([&] { t->Post(); });
        QVERIFY2(refusal.contains("violates not-null constraint"), qPrintable(refusal));
        QCOMPARE(t->State(), TDataSetState::Insert);
        t->FieldByName("Name").SetAsString("Ok'; DROP TABLE strict; --");
        t->Post();
        QCOMPARE(t->RecordCount(), 1);
        QCOMPARE(t->FieldByName("Name").AsString(), QString("Ok'; DROP "));
    }

    // A row another program holds locked: the write waits the busy timeout, fails with the
    // usual message, and succeeds once the lock is gone.
    void lockedRowIsBusy() {
        const QString connInfo = NewCatalogue();
        auto t = Open("Docs.db");
        t->Append();
        t->FieldByName("Name").SetAsString("a");
        t->Post();
        Server::TConnection other(connInfo, "other");
        other.Begin();
        other.Exec("UPDATE \"Docs\" SET \"Name\" = 'held' WHERE \"ID\" = 1");
        t->Edit();
        t->FieldByName("Name").SetAsString("mine");
        const QString refusal = RefusalOf([&] { t->Post(); });
        QVERIFY2(refusal.startsWith("Каталог занят другой программой"), qPrintable(refusal));
        QCOMPARE(t->State(), TDataSetState::Edit);
        other.Rollback();
        t->Post();
        QCOMPARE(Docs(connInfo), QStringList{"1::mine"});
    }

    // A batch is stored whole by Commit, dropped whole by Rollback; a refused row inside it
    // leaves the others.
    void batches() {
        const QString connInfo = NewCatalogue();
        auto t = Open("Docs.db");
        t->StartTransaction();
        for (const char* name : {"one", "two"}) {
            t->Append();
            t->FieldByName("Name").SetAsString(QLatin1String(name));
            t->Post();
        }
        QCOMPARE(Docs(connInfo), QStringList{});
        t->Rollback();
        QCOMPARE(Docs(connInfo), QStringList{});
        t->StartTransaction();
        t->Append();
        t->FieldByName("Name").SetAsString("three");
        t->Post();
        QVERIFY(Pg.Exec("ferlax_test", "SELECT 1")); // other connections see nothing yet
        t->Append();
        t->FieldByName("GroupID").SetAsInteger(1);
        t->Post();
        t->Commit();
        QCOMPARE(Docs(connInfo).size(), 2);
        // IDs drawn inside the dropped batch are never given again
        QVERIFY(Docs(connInfo).first().startsWith("3:"));
    }

    // The server stopping during work: the command fails with a clear message, nothing of it
    // is written, and the next command after the server is back works on the same table.
    void serverStopsAndComesBack() {
        const QString connInfo = NewCatalogue();
        auto t = Open("Docs.db");
        t->Append();
        t->FieldByName("Name").SetAsString("before");
        t->Post();
        QVERIFY2(Pg.Halt(), qPrintable(Pg.Error));
        t->Append();
        t->FieldByName("Name").SetAsString("lost");
        const QString refusal = RefusalOf([&] { t->Post(); });
        QVERIFY2(refusal.contains("связь с сервером каталога прервалась") ||
                     refusal.contains("нет связи с сервером каталога"),
                 qPrintable(refusal));
        QCOMPARE(t->State(), TDataSetState::Insert);
        QVERIFY2(Pg.Resume(), qPrintable(Pg.Error));
        t->Post();
        // a restart between two commands goes unnoticed
        QVERIFY2(Pg.Halt(), qPrintable(Pg.Error));
        QVERIFY2(Pg.Resume(), qPrintable(Pg.Error));
        QCOMPARE(t->RecordCount(), 2);
        // a batch broken by the stop is not stored in part
        t->StartTransaction();
        t->Append();
        t->FieldByName("Name").SetAsString("batch 1");
        t->Post();
        QVERIFY2(Pg.Halt(), qPrintable(Pg.Error));
        QVERIFY2(Pg.Resume(), qPrintable(Pg.Error));
        t->Append();
        t->FieldByName("Name").SetAsString("batch 2");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Post());
        t->CancelQuietly();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Commit());
        QVERIFY(!t->InTransaction());
        // (a server stopped at once gives IDs after a gap, never one given before)
        const QStringList rows = Docs(connInfo);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], QString("1::before"));
        QVERIFY2(rows[1].endsWith("::lost") && rows[1].section(':', 0, 0).toInt() > 1,
                 qPrintable(rows[1]));
        t->First();
        QCOMPARE(t->RecordCount(), 2);
    }

    // A server that stops answering (SIGSTOP) during a command or a connect: the wait ends at
    // its deadline with the lost-connection message, the statement is cancelled, and once the
    // server answers again the next command works.
    void hungServerMeetsDeadline_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("message");
        QTest::newRow("read") << "read"
                              << "Команда не выполнена, ничего из неё не записано";
        QTest::newRow("write") << "write"
                               << "если сервер успел её записать";
        QTest::newRow("batch") << "batch"
                               << "Команда не выполнена, ничего из неё не записано";
        QTest::newRow("connect") << "connect"
                                 << "нет связи с сервером каталога: сервер не ответил за 2 с";
    }
    void hungServerMeetsDeadline() {
        QFETCH(QString, when);
        QFETCH(QString, message);
        const QString connInfo = NewCatalogue();
        UseAlias(connInfo + " connect_timeout=2");
        auto t = Open("Docs.db");
        t->Append();
        t->FieldByName("Name").SetAsString("kept");
        t->Post();
        if (when == "batch")
            t->StartTransaction();
        std::unique_ptr<TTable> other;
        QVERIFY2(Pg.Freeze(), qPrintable(Pg.Error));
        auto thaw = qScopeGuard([&] { Pg.Thaw(); });
        QElapsedTimer clock;
        clock.start();
        const QString refusal = RefusalOf([&] {
            if (when == "read")
                t->RecordCount();
            else if (when == "connect")
                other = Open("Group.db");
            else {
                t->Append();
                t->FieldByName("Name").SetAsString("while hung");
                t->Post();
            }
        });
        const qint64 waited = clock.elapsed();
        QVERIFY2(refusal.contains(QString::fromUtf8(when == "connect"
                                                        ? "нет связи с сервером каталога"
                                                        : "связь с сервером каталога прервалась")),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        // the bound: the deadline (a loaded machine may add a little), never the hang
        const int deadline = when == "connect" ? 2000 : Server::TConnection::StatementTimeoutMs();
        QVERIFY2(waited >= deadline - 50 && waited < deadline + 10000,
                 qPrintable(QString::number(waited)));
        qInfo("%s: waited %lld ms for a deadline of %d ms", qPrintable(when), waited, deadline);
        thaw.dismiss();
        QVERIFY2(Pg.Thaw(), qPrintable(Pg.Error));
        if (when == "write" || when == "batch")
            t->CancelQuietly();
        if (when == "batch")
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Commit());
        t->Append();
        t->FieldByName("Name").SetAsString("after");
        t->Post();
        QCOMPARE(Docs(connInfo).filter("after").size(), 1);
        QVERIFY(Docs(connInfo).contains("1::kept"));
        if (when == "batch")
            QVERIFY(Docs(connInfo).filter(QStringLiteral("while hung")).isEmpty());
        QVERIFY(Open("Group.db")->Active());
    }

    // A member who may only read the catalogue: the reads work, every write is refused in
    // Russian and changes nothing.
    void readOnlyMemberRefusedInRussian() {
        const QString connInfo = NewCatalogue();
        const QString schema = QStringLiteral("team%1").arg(FSchemas);
        QVERIFY(
            Pg.Exec("ferlax_test", "INSERT INTO " + schema + ".\"Docs\" (\"Name\") VALUES ('a')"));
        QVERIFY(Pg.Exec("ferlax_test", "DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE "
                                       "rolname = 'reader') THEN CREATE ROLE reader LOGIN; END IF; "
                                       "END$$; GRANT USAGE ON SCHEMA " +
                                           schema +
                                           " TO reader; "
                                           "GRANT SELECT ON ALL TABLES IN SCHEMA " +
                                           schema + " TO reader"));
        UseAlias(QString(connInfo).replace("user=ferlax", "user=reader"));
        auto t = Open("Docs.db");
        QCOMPARE(t->RecordCount(), 1);
        t->Edit();
        t->FieldByName("Name").SetAsString("b");
        const QString refusal = RefusalOf([&] { t->Post(); });
        QVERIFY2(refusal.contains("у учётной записи нет прав на это действие с таблицами каталога"),
                 qPrintable(refusal));
        t->CancelQuietly();
        QVERIFY(RefusalOf([&] { t->Delete(); }).contains("нет прав"));
        QCOMPARE(Docs(connInfo), QStringList{"1::a"});
    }

    // The layout changing under a running program (another field type): its prepared
    // statements are prepared again and the reads, writes and batches go on.
    void alterDuringRun() {
        const QString connInfo = NewCatalogue();
        auto t = Open("Docs.db");
        for (const char* name : {"one", "two"}) {
            t->Append();
            t->FieldByName("Name").SetAsString(QLatin1String(name));
            t->Post();
        }
        t->First();
        QVERIFY(t->Locate("Name", "two"));
        const QString schema = QStringLiteral("team%1").arg(FSchemas);
        QVERIFY2(
            Pg.Exec("ferlax_test", "ALTER TABLE " + schema + ".\"Docs\" ALTER \"Name\" TYPE text"),
            qPrintable(Pg.Error));
        t->First();
        QCOMPARE(t->FieldByName("Name").AsString(), QString("one"));
        QVERIFY(t->Locate("Name", "two"));
        QCOMPARE(t->RecordCount(), 2);
        t->Edit();
        t->FieldByName("Name").SetAsString("два");
        t->Post();
        QVERIFY2(Pg.Exec("ferlax_test",
                         "ALTER TABLE " + schema + ".\"Docs\" ALTER \"Name\" TYPE varchar(40)"),
                 qPrintable(Pg.Error));
        t->StartTransaction();
        t->Append();
        t->FieldByName("Name").SetAsString("three");
        t->Post();
        t->Commit();
        t->First();
        QCOMPARE(Docs(connInfo), (QStringList{"1::one", "2::два", "3::three"}));
    }

    // ferlax-db makes and checks the tables through a server alias.
    void toolCreatesAndChecks() {
        const QString connInfo = NewCatalogue(false);
        QCOMPARE(Tool({"alias", "Made", "--postgresql", connInfo}), 0);
        QString out;
        QCOMPARE(Tool({"check", "Made"}, &out), 1);
        QVERIFY2(out.contains("no table"), qPrintable(out));
        QCOMPARE(Tool({"create", "Made"}, &out), 0);
        QCOMPARE(Tool({"check", "Made"}, &out), 0);
        QVERIFY2(out.contains("Made: both tables are sound"), qPrintable(out));
        QCOMPARE(Tool({"create", "Made"}, &out), 1);
        QVERIFY2(out.contains("already exists"), qPrintable(out));

        // a demonstration catalogue on the server, its files in the working folder
        const QString demo = NewCatalogue(false);
        QCOMPARE(Tool({"alias", "Shown", "--postgresql", demo}), 0);
        QTemporaryDir work;
        QVERIFY2(Tool({"demo", work.path(), "--groups", "5", "--docs", "20", "--to", "Shown"},
                      &out) == 0,
                 qPrintable(out));
        QCOMPARE(Tool({"check", "Shown"}, &out), 0);
        QCOMPARE(Pg.Query(demo, "SELECT (SELECT count(*) FROM \"Group\"), count(*) FROM \"Docs\""),
                 QStringList{"5:20"});
        QVERIFY(!QFileInfo::exists(work.path() + "/DB"));
        const QString path =
            Pg.Query(demo, "SELECT \"Path\" FROM \"Docs\" WHERE \"Path\" <> '' LIMIT 1").value(0);
        QVERIFY2(path.startsWith(work.path() + "/files/") && QFileInfo::exists(path),
                 qPrintable(path));
    }

    // folder -> server -> folder keeps every row and ID, and no ID the source gave is given
    // again; a target with rows, and a source value the target cannot hold, change nothing.
    void copyRoundTrip() {
        QTemporaryDir work;
        const QString first = work.path() + "/first", back = work.path() + "/back";
        Catalog::CreateTables(first);
        {
            SQLite::Database db((first + "/Group.db").toStdString(), SQLite::OPEN_READWRITE);
            db.exec("INSERT INTO \"Group\"(Parent, Name) VALUES (0, 'Верх'), (1, 'Низ'), (0, 'x')");
            db.exec("DELETE FROM \"Group\" WHERE ID = 3"); // the sequence stays at 3
            SQLite::Database docs((first + "/Docs.db").toStdString(), SQLite::OPEN_READWRITE);
            docs.exec("INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES (2, 'Отчёт', "
                      "'/srv/отчёт.odt', NULL), (-1, 'Смета', '/srv/s.ods', 'заметка' || char(9) "
                      "|| 'с \\ и' || char(10, 13) || 'строкой')");
        }
        const QString connInfo = NewCatalogue(false);
        QCOMPARE(Tool({"alias", "Copied", "--postgresql", connInfo}), 0);
        QString out;
        QCOMPARE(Tool({"copy", first, "Copied"}, &out), 0);
        QVERIFY2(out.contains("2 groups, 2 shortcuts"), qPrintable(out));
        QCOMPARE(
            Pg.Query(connInfo, "SELECT \"ID\", \"Parent\", \"Name\" FROM \"Group\" ORDER BY 1"),
            (QStringList{"1:0:Верх", "2:1:Низ"}));
        QCOMPARE(Tool({"check", "Copied"}, &out), 0);
        // a second copy into the filled catalogue is refused
        QCOMPARE(Tool({"copy", first, "Copied"}, &out), 1);
        QVERIFY2(out.contains("holds rows"), qPrintable(out));

        QVERIFY2(Tool({"copy", "Copied", back}, &out) == 0, qPrintable(out));
        QCOMPARE(Tool({"check", back}, &out), 0);
        for (const char* table : {"Group", "Docs"}) {
            const std::string sql = std::string("SELECT * FROM \"") + table + "\" ORDER BY ID";
            auto dump = [&](const QString& dir) {
                SQLite::Database db(
                    (dir + QLatin1Char('/') + QLatin1String(table) + QLatin1String(".db"))
                        .toStdString(),
                    SQLite::OPEN_READONLY);
                SQLite::Statement st(db, sql);
                QStringList rows;
                while (st.executeStep()) {
                    QStringList f;
                    for (int i = 0; i < st.getColumnCount(); ++i)
                        f << (st.getColumn(i).isNull()
                                  ? "NULL"
                                  : QString::fromStdString(st.getColumn(i).getString()));
                    rows << f.join('|');
                }
                return rows;
            };
            QCOMPARE(dump(back), dump(first));
        }
        // the IDs go on after the highest one ever given, on the server and in the folder
        UseAlias(connInfo);
        auto t = Open("Group.db");
        t->Append();
        t->Post();
        QCOMPARE(Id(*t), 4);
        TTable b;
        b.DatabaseName = back;
        b.TableName = "Group.db";
        b.Open();
        b.Append();
        b.Post();
        QCOMPARE(Id(b), 4);

        // a Parent the server cannot hold: nothing is made on the server
        {
            SQLite::Database db((first + "/Group.db").toStdString(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE \"Group\" SET Parent = 'abc' WHERE ID = 2");
        }
        const QString empty = NewCatalogue(false);
        QCOMPARE(Tool({"alias", "Empty", "--postgresql", empty}), 0);
        QCOMPARE(Tool({"copy", first, "Empty"}, &out), 1);
        QVERIFY2(out.contains("no whole number"), qPrintable(out));
        QCOMPARE(Tool({"check", "Empty"}, &out), 1);
        QVERIFY2(out.contains("no table"), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TServerStoreTest)
#include "tst_ServerStore.moc"
