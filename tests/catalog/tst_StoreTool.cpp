// SPDX-License-Identifier: GPL-3.0-or-later
// The engine session's aliases and the catalogue tool ferlax-db, run as the real binary.

#include "support/StoreFixture.h"
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the real ferlax-db binary and the in-process alias session, then judges them by exit codes,
// captured output and the files left on disk. Tool() starts the binary found through
// FERLAX_BIN_DIR and returns a TRun; tests that need raw argument bytes or a special stdout start
// it themselves. Many checks go round the tool, opening the tables with SQLite or comparing file
// bytes. The tests share two things, the file at TSession::ConfigFile() and the
// TSession::Default() object, so init() clears both before each test function and data row.
class ToolTest : public QObject {
    Q_OBJECT
private:
    // Code is the tool's own exit code, or -1 when it crashed, failed to start or ran out of time.
    // A real exit code is not negative, so the two cannot be confused.
    struct TRun {
        int Code;
        QString Out;
        QString Err;
    };
    // The child inherits this process's environment. An empty workDir leaves it in the test's
    // current folder; badArguments() passes an empty folder instead, to catch stray files.
    static TRun Tool(const QStringList& args, const QString& workDir = QString()) {
        QProcess p;
        if (!workDir.isEmpty())
            p.setWorkingDirectory(workDir);
        p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + "/ferlax-db", args);
        // The limit is two minutes. waitForFinished() is also false when the binary could not be
        // started, so a wrong FERLAX_BIN_DIR shows up here as "did not finish".
        if (!p.waitForFinished(120000))
            return {-1, {}, "did not finish"};
        // exitCode() means nothing after a crash, so the exit status is tested first. Decoding to
        // QString can lose bytes that are invalid in the locale, which is why the tests with
        // CP1251 names do not use this helper.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // Replaces the whole config, since WriteOnly truncates. The file is closed when f goes out of
    // scope, so the text is on disk before the caller starts a session or the tool. A failed
    // QVERIFY returns from this helper but not from the calling test.
    static void WriteConfig(const QByteArray& text) {
        QDir().mkpath(QFileInfo(TSession::ConfigFile()).absolutePath());
        QFile f(TSession::ConfigFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Hidden entries are included so that a leftover dot file makes a comparison fail. QDir sorts
    // by name by default, so expected lists must be written in that order. A folder that does not
    // exist gives an empty list.
    static QStringList Listing(const QString& dir) {
        QStringList out;
        for (const QFileInfo& i :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            out << i.fileName();
        return out;
    }

private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row. Without it,
    // aliases from one test would still be in the config or the session when the next one starts.
    void init() {
        QFile::remove(TSession::ConfigFile());
        TSession::Default().Reset();
    }

    void sessionStart() {
        // No config file exists at this point, and unreadableConfigFailsStart() shows that
        // Start(400) succeeds without one, so it is the argument 399 that is refused. The session
        // must stay unstarted and still accept a later Start().
        QVERIFY(TSession::Default().Start(399) != 0);
        QVERIFY(!TSession::Default().Started());
        // The sample mixes a comment line, a key with and without spaces around "=", and a section
        // name outside ASCII. AliasPath() must give "/srv/old" without the leading space.
        WriteConfig("; kept\n[Ferlax]\nPATH=/srv/catalogue/DB\n\n[Архив]\nPATH = /srv/old\n");
        QCOMPARE(TSession::Default().Start(400), 0);
        QVERIFY(TSession::Default().IsAlias("FERLAX"));
        QVERIFY(TSession::Default().IsAlias("архив")); // case ignored outside ASCII too
        QCOMPARE(TSession::Default().AliasPath("ferlax"), QString("/srv/catalogue/DB"));
        QCOMPARE(TSession::Default().AliasPath("Архив"), QString("/srv/old"));
        // The config spells the alias "Ferlax", so this also shows that duplicates are found with
        // case ignored.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 TSession::Default().AddAlias("FERLAX", "SQLITE", {"PATH=/x"}));
        // PATH comes second here, so it has to be found by its key and not by its place in the
        // list.
        TSession::Default().AddAlias("Run", "SQLITE", {"ENABLE BCD=FALSE", "PATH=/run/db"});
        QCOMPARE(TSession::Default().AliasPath("run"), QString("/run/db"));
        // An alias added for the run is not kept.
        QVERIFY(!TSession::PersistentAliases().contains("Run"));
    }

    void unreadableConfigFailsStart() {
        // mkpath() turns the config path itself into a folder, which cannot be read as a file.
        QDir().mkpath(TSession::ConfigFile()); // a folder where the file should be
        QVERIFY(TSession::Default().Start(400) != 0);
        // The folder must go before the test ends: the QFile::remove() in init() does not delete
        // folders, so it would spoil the tests that follow. The next Start() also shows that a
        // failed start can be repeated without Reset().
        QDir().rmdir(TSession::ConfigFile());
        QCOMPARE(TSession::Default().Start(400), 0);
    }

    void createAndCheck() {
        QTemporaryDir t;
        // Neither "new" nor "DB" exists yet, so create has to make the missing parent folder as
        // well.
        const QString dir = t.path() + "/new/DB";
        TRun r = Tool({"create", dir});
        QCOMPARE(r.Code, 0);
        QCOMPARE(Listing(dir), (QStringList{"Docs.db", "Group.db"}));
        // The same check made in-process: an empty result means no faults. The next line expects
        // the binary to agree.
        QVERIFY(Catalog::Check(dir).isEmpty());
        QCOMPARE(Tool({"check", dir}).Code, 0);
        QCOMPARE(Tool({"check", t.path() + "/new"}).Code, 0); // the working folder also works

        // An existing table is never overwritten.
        const QByteArray before = [&] {
            QFile f(dir + "/Group.db");
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        r = Tool({"create", dir});
        QCOMPARE(r.Code, 1);
        // Exactly one newline means the refusal is a single line, with no second message after it.
        QVERIFY2(r.Err.contains("already exists") && r.Err.count('\n') == 1, qPrintable(r.Err));
        QFile f(dir + "/Group.db");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The refused create must also leave no temporary or journal file beside the two tables.
        QCOMPARE(Listing(dir), (QStringList{"Docs.db", "Group.db"}));
    }

    void checkFindsFaults_data() {
        // "damage" is the key that selects a branch in checkFindsFaults(); "message" is a fragment
        // that must appear in the tool's stderr. A new row needs a matching branch there, or the
        // table stays intact and check returns 0.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing table file") << "missing"
                                            << "Docs.db: missing";
        QTest::newRow("not SQLite") << "garbage"
                                    << "file is not a database";
        QTest::newRow("field missing") << "nofield"
                                       << "field Notes is missing";
        QTest::newRow("no index") << "noindex"
                                  << "no index on GroupID";
        // Just the file name is expected, so the wording of the corruption report is not fixed by
        // this test.
        QTest::newRow("corrupt page") << "corrupt"
                                      << "Docs.db";
        QTest::newRow("trigger") << "trigger"
                                 << "Docs.db: trigger \"Wipe\" on Docs";
        QTest::newRow("view") << "view"
                              << "Docs.db: view \"Named\"";
        QTest::newRow("extra index") << "index"
                                     << "Docs.db: extra index \"ByName\" on Docs";
        // Opening a FIFO for reading normally blocks until a writer appears, so check has to
        // recognise it by its file type. If it hung, Tool() would give up and return -1 instead of
        // the expected 1.
        QTest::newRow("FIFO journal") << "fifo"
                                      << "Docs.db-journal is a FIFO";
        // The link leads to /dev/zero, whose data never ends, so the type of the link's target has
        // to be looked at before any reading.
        QTest::newRow("table linked to a device") << "device"
                                                  << "Docs.db: not a table file (a device";
    }
    void checkFindsFaults() {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        // Each row gets its own fixture with two documents, so one kind of damage cannot hide or
        // cause another.
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {2, "b"}});
        const QString docs = f.Dir.path() + "/Docs.db";
        if (damage == "missing")
            QFile::remove(docs);
        else if (damage == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(docs + "-journal").constData(), 0600), 0);
        else if (damage == "device") {
            QFile::remove(docs);
            QVERIFY(QFile::link("/dev/zero", docs));
        } else if (damage == "garbage") {
            QFile out(docs);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // 8192 bytes of "x" lack the header that SQLite requires at the start of a file, so it
            // is the content that is rejected and not the size.
            out.write(QByteArray(8192, 'x'));
        } else {
            // OPEN_READWRITE without OPEN_CREATE throws if the file is absent instead of making an
            // empty one. The connection closes at the end of this branch, before the tool opens
            // the table.
            SQLite::Database db(docs.toStdString(), SQLite::OPEN_READWRITE);
            // Dropping a table drops its indexes too, so DocsGroupID is made again. That leaves
            // the absent Notes field as the fault to be found.
            if (damage == "nofield")
                db.exec("DROP TABLE Docs; CREATE TABLE Docs (ID INTEGER PRIMARY KEY "
                        "AUTOINCREMENT, GroupID INTEGER, Name VARCHAR(30), Path VARCHAR(4096));"
                        "CREATE INDEX DocsGroupID ON Docs(GroupID)");
            else if (damage == "noindex")
                db.exec("DROP INDEX DocsGroupID");
            else if (damage == "trigger")
                db.exec("CREATE TRIGGER Wipe AFTER INSERT ON Docs BEGIN DELETE FROM Docs; END");
            else if (damage == "view")
                db.exec("CREATE VIEW Named AS SELECT Name FROM Docs");
            else if (damage == "index")
                db.exec("CREATE INDEX ByName ON Docs(Name)");
            else if (damage == "corrupt") {
                // The index no longer matches its table.
                db.exec("PRAGMA writable_schema = ON");
                // writable_schema permits this direct edit of the schema. The stored index entries
                // still hold GroupID values while the definition now says Name, so a new
                // connection, such as the tool's, finds entries that do not match the rows.
                db.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX DocsGroupID ON Docs(Name)' "
                        "WHERE name = 'DocsGroupID'");
            }
        }
        const TRun r = Tool({"check", f.Dir.path()});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
    }

    // Every value of an integer field that is no 32-bit integer is named with its table, row
    // and field; the tables themselves are left as they are.
    void checkNamesForeignValues() {
        // The three documents allow a good row between two bad ones: rows 1 and 3 are damaged
        // below, and row 2 must not be reported.
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {2, "b"}, {3, "c"}});
        {
            // The inner block closes both connections before the bytes are read and the tool is
            // run.
            SQLite::Database docs(f.File("Docs.db"), SQLite::OPEN_READWRITE);
            // SQLite column types are not strict: 'x' stays text in an integer column, and
            // integers may take 64 bits. The largest 32-bit value is 2147483647, so the new ID
            // 2147483648 is one too many.
            docs.exec("UPDATE Docs SET GroupID = 'x' WHERE ID = 1;"
                      "UPDATE Docs SET GroupID = 99999999999 WHERE ID = 3;"
                      "INSERT INTO Docs(ID, GroupID, Name) VALUES(2147483648, 1, 'd')");
            SQLite::Database groups(f.File("Group.db"), SQLite::OPEN_READWRITE);
            // The rows get IDs 1, 2 and 3. Parent 1 in row 2 is valid and must not be reported;
            // 2.5 has a fraction, so it stays a real number.
            groups.exec("INSERT INTO \"Group\"(Parent, Name) VALUES('abc', 'g'), (1, 'h'),"
                        "(2.5, 'i')");
        }
        // Taken after the damage and before the check, so a later difference can come from the
        // tool alone.
        const QByteArray before = [&] {
            QFile d(f.Dir.path() + "/Docs.db"), g(f.Dir.path() + "/Group.db");
            return d.open(QIODevice::ReadOnly) && g.open(QIODevice::ReadOnly)
                       ? d.readAll() + g.readAll()
                       : QByteArray();
        }();
        const TRun r = Tool({"check", f.Dir.path()});
        QCOMPARE(r.Code, 1);
        const QString d = f.Dir.path() + "/Docs.db: table Docs, ";
        const QString g = f.Dir.path() + "/Group.db: table Group, ";
        // The whole list is compared, so an extra report fails as well as a missing one. The order
        // counts too: Group comes before Docs, and within Docs the ID field is reported before
        // GroupID, which puts row 2147483648 ahead of rows 1 and 3.
        QCOMPARE(r.Err.split('\n', Qt::SkipEmptyParts),
                 (QStringList{"ferlax-db: " + g +
                                  "row ID 1, field Parent: 'abc' is not a "
                                  "32-bit integer",
                              "ferlax-db: " + g +
                                  "row ID 3, field Parent: 2.5 is not a 32-bit "
                                  "integer",
                              "ferlax-db: " + d +
                                  "row ID 2147483648, field ID: 2147483648 is not "
                                  "a 32-bit integer",
                              "ferlax-db: " + d +
                                  "row ID 1, field GroupID: 'x' is not a 32-bit "
                                  "integer",
                              "ferlax-db: " + d +
                                  "row ID 3, field GroupID: 99999999999 is not a "
                                  "32-bit integer"}));
        QFile d2(f.Dir.path() + "/Docs.db"), g2(f.Dir.path() + "/Group.db");
        QVERIFY(d2.open(QIODevice::ReadOnly) && g2.open(QIODevice::ReadOnly));
        QCOMPARE(d2.readAll() + g2.readAll(), before);
    }

    void demoIsReproducibleAndReal() {
        QTemporaryDir t;
        // The two runs differ in nothing but the target folder, so their contents can differ only
        // through that path or through something not governed by the seed.
        const TRun r =
            Tool({"demo", t.path() + "/a", "--groups", "60", "--docs", "500", "--seed", "7"});
        QCOMPARE(r.Code, 0);
        QCOMPARE(
            Tool({"demo", t.path() + "/b", "--groups", "60", "--docs", "500", "--seed", "7"}).Code,
            0);
        QCOMPARE(Tool({"check", t.path() + "/a/DB"}).Code, 0);
        SQLite::Database a((t.path() + "/a/DB/Docs.db").toStdString(), SQLite::OPEN_READONLY);
        SQLite::Database b((t.path() + "/b/DB/Docs.db").toStdString(), SQLite::OPEN_READONLY);
        // Joins each row into one string and replaces the run's own folder by BASE, so paths under
        // "/a" and "/b" compare equal. ORDER BY ID fixes the row order, which SQL does not
        // otherwise promise.
        auto rows = [](SQLite::Database& db, const QString& base) {
            QStringList out;
            SQLite::Statement st(db, "SELECT GroupID, Name, Path, Notes FROM Docs ORDER BY ID");
            while (st.executeStep())
                out << QString::fromStdString(
                           st.getColumn(0).getString() + "|" + st.getColumn(1).getString() + "|" +
                           st.getColumn(2).getString() + "|" + st.getColumn(3).getString())
                           .replace(base, "BASE");
            return out;
        };
        const QStringList docsA = rows(a, t.path() + "/a");
        QCOMPARE(docsA.size(), 500);
        QCOMPARE(docsA, rows(b, t.path() + "/b")); // the same seed, the same catalogue

        // The fields are in the order of the SELECT in rows(): p[0] is GroupID, p[1] the name,
        // p[2] the path. A GroupID of -1 is counted as a document at the root.
        int root = 0, missing = 0, present = 0;
        for (const QString& row : docsA) {
            const QStringList p = row.split('|');
            root += p[0] == "-1";
            // SQLite does not enforce the length in VARCHAR(30), so the limit has to be tested
            // here.
            QVERIFY(p[1].size() <= 30);
            // Paths inside the demo folder now begin with BASE and no longer look absolute, hence
            // the second condition. The next line puts the real folder back so that the file can
            // be looked for.
            QVERIFY(QFileInfo(p[2]).isAbsolute() || p[2].startsWith("BASE/"));
            const QString path = QString(p[2]).replace("BASE", t.path() + "/a");
            (QFileInfo::exists(path) ? present : missing)++;
        }
        // The demo data must include documents outside any group and shortcuts to files that do
        // not exist, while more than half of the paths lead to something real.
        QVERIFY(root > 0);
        QVERIFY(missing > 0);
        QVERIFY(present > missing);
        // About twenty kinds of real files, a folder among them.
        const QStringList files = Listing(t.path() + "/a/files");
        QVERIFY(files.size() >= 20);
        QVERIFY(files.contains("Документы"));
        QCOMPARE(Listing(t.path() + "/a"), (QStringList{"DB", "files"})); // nothing left over

        // Groups nest, at most four deep, each under an existing group.
        SQLite::Database g((t.path() + "/a/DB/Group.db").toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(g, "SELECT ID, Parent FROM \"Group\"");
        QHash<int, int> parent;
        while (st.executeStep())
            parent.insert(st.getColumn(0).getInt(), st.getColumn(1).getInt());
        QCOMPARE(parent.size(), 60);
        int deepest = 0;
        for (int id : parent.keys()) {
            int depth = 1;
            // Climbs from a group to the top level, which is Parent 0. For a group 7 under 3, with
            // 3 at the top, p is 3 and depth becomes 2, then p is 0 and the loop ends. A parent
            // that is not in the table fails the QVERIFY.
            for (int p = parent[id]; p != 0; p = parent.value(p, 0)) {
                QVERIFY(parent.contains(p));
                ++depth;
            }
            deepest = qMax(deepest, depth);
        }
        // The lower bound makes sure that at least one group really is nested.
        QVERIFY(deepest >= 2 && deepest <= 4);
    }

    // A folder named in CP1251 bytes (QProcess can pass no such argument): demo and create
    // make exactly that folder, and check reads it.
    void folderNameThatIsNotUtf8() {
        QTemporaryDir t;
        const std::string base = QFile::encodeName(t.path()).toStdString();
        // These bytes are not valid UTF-8: C4 opens a two-byte sequence, but E5 cannot continue
        // one. A round trip through QString would therefore change the name.
        const std::string name = "\xC4\xE5\xEC\xEE"; // "Демо" in CP1251
        const std::string tool =
            (qEnvironmentVariable("FERLAX_BIN_DIR") + "/ferlax-db").toStdString();
        // fork() and execv() hand the argument bytes over unchanged. args is taken by value
        // because argv needs writable buffers that live until execv(). The child changes folder
        // first, so FERLAX_BIN_DIR must be an absolute path.
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), tool);
            const pid_t pid = ::fork();
            if (pid == 0) {
                std::vector<char*> argv;
                for (std::string& a : args)
                    argv.push_back(a.data());
                // execv() finds the end of the arguments by this null pointer.
                argv.push_back(nullptr);
                // _exit() leaves the child without running the test process's exit handlers or
                // flushing its copied buffers. 126 means the folder could not be entered, 127 that
                // the tool could not be started.
                if (::chdir(base.c_str()) != 0)
                    ::_exit(126);
                ::execv(tool.c_str(), argv.data());
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        // The order matters: demo makes the outer folder, and create then puts a second catalogue
        // inside it under the same bytes. The first check reaches the outer catalogue through its
        // DB folder, the second is given the inner one directly.
        QCOMPARE(run({"demo", name, "--groups", "3", "--docs", "5"}), 0);
        QCOMPARE(run({"create", base + "/" + name + "/" + name}), 0);
        QCOMPARE(run({"check", name}), 0);
        QCOMPARE(run({"check", name + "/" + name}), 0);
        std::vector<std::string> top, inner;
        for (const auto& e : std::filesystem::directory_iterator(base))
            top.push_back(e.path().filename().string());
        for (const auto& e : std::filesystem::directory_iterator(base + "/" + name))
            inner.push_back(e.path().filename().string());
        // directory_iterator promises no order. std::string compares chars as unsigned bytes, so
        // the name starting with C4 sorts after "files".
        std::sort(inner.begin(), inner.end());
        // One entry means that no second folder with a converted spelling of the name was made.
        QCOMPARE(top, std::vector<std::string>{name});
        QCOMPARE(inner, (std::vector<std::string>{"DB", "files", name}));
        SQLite::Database docs(base + "/" + name + "/DB/Docs.db", SQLite::OPEN_READONLY);
        QCOMPARE(docs.execAndGet("SELECT count(*) FROM Docs").getInt(), 5);
        // Removed by raw bytes, since the cleanup of QTemporaryDir works with QString paths. The
        // database is still open here, which does not stop a POSIX system from unlinking the file.
        std::filesystem::remove_all(base + "/" + name);
    }

    // Every command takes a folder by its bytes: the exchange and backup commands work on a
    // folder named in CP1251 as create does, and name it by its own bytes, never with U+FFFD.
    void exchangeCommandsOnFolderNameThatIsNotUtf8() {
        QTemporaryDir t;
        const std::string base = QFile::encodeName(t.path()).toStdString();
        const std::string name = "\xC4\xE5\xEC\xEE"; // "Демо" in CP1251
        // Holds raw bytes, because decoding to QString could itself bring in the U+FFFD that the
        // test looks for.
        struct TRawRun {
            int Code;
            std::string Out;
            std::string Err;
        };
        auto run = [&](std::vector<std::string> args) {
            const std::string tool =
                (qEnvironmentVariable("FERLAX_BIN_DIR") + "/ferlax-db").toStdString();
            args.insert(args.begin(), tool);
            // Each run truncates and reuses these two files. They lie beside the catalogue folder
            // and not in it, so they do not mix with its contents.
            const std::string out = base + "/.out", err = base + "/.err";
            const pid_t pid = ::fork();
            if (pid == 0) {
                std::vector<char*> argv;
                for (std::string& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                // Both streams are redirected before execv(), so the tool inherits them. Relative
                // folder arguments are resolved against base.
                if (::chdir(base.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
                    !std::freopen(err.c_str(), "w", stderr))
                    ::_exit(126);
                ::execv(tool.c_str(), argv.data());
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A file that cannot be opened reads as an empty string.
            auto slurp = [](const std::string& file) {
                QFile f(QFile::decodeName(QByteArray::fromStdString(file)));
                return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
            };
            return TRawRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
        };
        const std::string replacement = "\xEF\xBF\xBD";
        // Asks for success, no replacement character in the output and nothing at all on stderr,
        // so a mere warning fails too. A failure returns from this lambda, not from the test.
        auto check = [&](const TRawRun& r, const char* what) {
            QVERIFY2(r.Code == 0, (std::string(what) + ": " + r.Err).c_str());
            QVERIFY2(r.Out.find(replacement) == std::string::npos, r.Out.c_str());
            QVERIFY2(r.Err.empty(), r.Err.c_str());
        };
        check(run({"create", name}), "create");
        TRawRun r = run({"backup", name});
        check(r, "backup");
        // rfind() with position 0 tests for a prefix: the relative argument must be reported as a
        // full path in its own bytes.
        QVERIFY2(r.Out.rfind(base + "/" + name + "/backup/", 0) == 0, r.Out.c_str());
        // The 9 is one slash plus the eight characters of "/backup/". With a base of 6 bytes and
        // the 4-byte name, the stamp starts at 6 + 4 + 9 = 19 and is 20 characters long.
        const std::string stamp = r.Out.substr(base.size() + name.size() + 9, 20);
        r = run({"backups", name});
        check(r, "backups");
        QCOMPARE(r.Out, stamp + "  0 groups, 0 shortcuts\n");
        check(run({"export", name, name + "/out.json"}), "export");
        // Even this empty export adds a group, as the expected message says. That gives the
        // restore below something to undo.
        r = run({"import", name, name + "/out.json"});
        check(r, "import");
        QCOMPARE(r.Out, std::string("imported 0 shortcuts in 1 group, skipped 0 non-file "
                                    "bookmarks\n"));
        r = run({"restore", name, stamp});
        check(r, "restore");
        QVERIFY2(r.Out.rfind(base + "/" + name + ": backup " + stamp + " restored", 0) == 0,
                 r.Out.c_str());
        // The backup was taken before the import, so a count of 0 shows that the restore really
        // brought the old table back.
        SQLite::Database groups(base + "/" + name + "/Group.db", SQLite::OPEN_READONLY);
        QCOMPARE(groups.execAndGet("SELECT count(*) FROM \"Group\"").getInt(), 0);
        std::filesystem::remove_all(base + "/" + name);
    }

    // Output that cannot be written (a full disk) is an error, whatever the command.
    void outputThatCannotBeWritten_data() {
        // DIR stands for the fixture's folder, whose path is not known until the test runs.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("help") << QStringList{"--help"};
        QTest::newRow("aliases") << QStringList{"aliases"};
        QTest::newRow("check") << QStringList{"check", "DIR"};
        QTest::newRow("backups") << QStringList{"backups", "DIR"};
        QTest::newRow("export") << QStringList{"export", "DIR", "DIR/out.csv"};
    }
    void outputThatCannotBeWritten() {
        QFETCH(QStringList, args);
        // Gives the aliases command a line to print.
        WriteConfig("[Ferlax]\nPATH=/srv/catalogue/DB\n");
        TStoreFixture f;
        // Makes one backup so that the backups command has something to list.
        QVERIFY(Tool({"backup", f.Dir.path()}).Code == 0);
        // Replaces the text inside longer strings as well, so "DIR/out.csv" becomes a file in the
        // fixture's folder.
        args.replaceInStrings("DIR", f.Dir.path());
        QProcess p;
        // Writes to /dev/full fail with ENOSPC, as on a full disk. Tool() cannot be used here
        // because it collects stdout through a pipe.
        p.setStandardOutputFile("/dev/full");
        p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + "/ferlax-db", args);
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        // The expected reason comes from strerror(), so the test does not depend on one fixed
        // wording of the system message.
        QCOMPARE(err, QString("ferlax-db: cannot write the output: %1\n")
                          .arg(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    }

    void demoRefusesExistingCatalogue() {
        TStoreFixture f; // a folder holding Group.db and Docs.db
        QVERIFY(QDir().mkpath(f.Dir.path() + "/w/DB"));
        // One of the two tables is enough for the folder to count as a catalogue.
        QVERIFY(QFile::copy(f.Dir.path() + "/Group.db", f.Dir.path() + "/w/DB/Group.db"));
        const TRun r = Tool({"demo", f.Dir.path() + "/w"});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains("already holds a catalogue"), qPrintable(r.Err));
        // Demo must refuse before it makes anything: no "files" folder beside DB and no Docs.db in
        // it.
        QCOMPARE(Listing(f.Dir.path() + "/w"), QStringList{"DB"});
        QCOMPARE(Listing(f.Dir.path() + "/w/DB"), QStringList{"Group.db"});
    }

    void badArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"drop"};
        QTest::newRow("create without folder") << QStringList{"create"};
        QTest::newRow("create two folders") << QStringList{"create", "a", "b"};
        QTest::newRow("demo bad number") << QStringList{"demo", "x", "--docs", "many"};
        QTest::newRow("demo negative") << QStringList{"demo", "x", "--groups", "-3"};
        QTest::newRow("demo unknown option") << QStringList{"demo", "x", "--fast"};
        QTest::newRow("demo option without value") << QStringList{"demo", "x", "--seed"};
        QTest::newRow("check missing folder") << QStringList{"check", "/nonexistent/ferlax"};
        QTest::newRow("alias without path") << QStringList{"alias", "Ferlax"};
        QTest::newRow("remove unknown alias") << QStringList{"alias", "--remove", "Nobody"};
        // Aliases are kept as [name] sections, where a "]" inside the name would end it too early.
        QTest::newRow("bad alias name") << QStringList{"alias", "a]b", "/tmp"};
    }
    void badArguments() {
        QFETCH(QStringList, args);
        QTemporaryDir t;
        // Relative names such as "a" and "x" resolve in this empty folder, so anything made by
        // mistake shows up in the listing below.
        const TRun r = Tool(args, t.path());
        // Greater than zero rules out both success and the -1 that Tool() returns for a crash or a
        // timeout.
        QVERIFY(r.Code > 0);
        QCOMPARE(r.Err.count('\n'), 1); // one clear line
        QVERIFY(r.Err.startsWith("ferlax-db: "));
        QCOMPARE(Listing(t.path()), QStringList{}); // nothing made
    }

    void help() {
        const TRun r = Tool({"--help"});
        QCOMPARE(r.Code, 0);
        // Each phrase is searched for as it stands, so wrapping the help text in the middle of one
        // makes the test fail.
        for (const char* word : {"create", "demo", "check", "alias", "aliases", "export", "import",
                                 "apostrophe", "500 levels", "named bookmarks gets GTK bookmarks",
                                 "folders only", "cut and counted", "marked hidden"})
            QVERIFY(r.Out.contains(QLatin1String(word)));
    }

    void persistentAliases() {
        WriteConfig("; the engine's aliases\n[Other]\nPATH=/srv/other\n");
        QTemporaryDir t;
        QCOMPARE(Tool({"alias", "Ferlax", t.path()}).Code, 0);
        QCOMPARE(Tool({"alias", "ferlax", t.path() + "/DB"}).Code, 0); // replaces, case ignored
        TRun r = Tool({"aliases"});
        QCOMPARE(r.Code, 0);
        // The second command also changed the stored spelling to "ferlax". It is listed before
        // "Other", although plain byte order would put the capital first.
        QCOMPARE(r.Out, QString("ferlax=%1/DB\nOther=/srv/other\n").arg(t.path()));
        // What the tool keeps is what the engine reads at start.
        QCOMPARE(TSession::Default().Start(400), 0);
        QCOMPARE(TSession::Default().AliasPath("Ferlax"), t.path() + "/DB");
        // A third spelling, so removal has to ignore case too.
        QCOMPARE(Tool({"alias", "--remove", "FERLAX"}).Code, 0);
        QFile f(TSession::ConfigFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must match the starting text byte for byte: the comment and the other section
        // survive, and the removed alias leaves no blank line behind.
        QCOMPARE(f.readAll(), QByteArray("; the engine's aliases\n[Other]\nPATH=/srv/other\n"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ToolTest)
#include "tst_StoreTool.moc"
