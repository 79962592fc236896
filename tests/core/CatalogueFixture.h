// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh catalogue for the typed catalogue's tests, over SQLite files or (CATALOGUE_ON_SERVER)
// over a schema of its own on a PostgreSQL server the test started; rows are written and read
// behind the store's back with SQL both engines understand.

#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "core/Catalogue.h"
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#ifdef CATALOGUE_ON_SERVER
#include "testbed/PgServer.h"
#else
#include "support/Rows.h"
#endif

// One fresh catalogue: groups a (1), b (2, under a), c (3); shortcuts x (1) and y (2) in a, z
// (3) in c, r (4) kept at the root. Rows are written and read behind the store's back with SQL
// that both engines understand.
class TStore {
public:
#ifdef CATALOGUE_ON_SERVER
    TStore(TPgServer& pg, int number) : FPg(pg) {
        const QString schema = QStringLiteral("cat%1").arg(number);
        if (!pg.Exec("ferlax_test", QStringLiteral("CREATE SCHEMA ") + schema))
            qFatal("%s", qPrintable(pg.Error));
        FConnInfo = pg.ConnInfo() + QStringLiteral(" options=-csearch_path=") + schema;
        Catalog::CreateServerTables(FConnInfo, QStringLiteral("Test"));
        Start(QStringLiteral("POSTGRESQL"), QStringLiteral("CONNINFO=") + FConnInfo);
        Fill();
    }
    void Exec(const char*, const QString& sql) {
        if (!FPg.Exec("ferlax_test", QStringLiteral("SET search_path = ") +
                                         FConnInfo.section(QLatin1Char('='), -1) +
                                         QStringLiteral("; ") + sql))
            qFatal("%s", qPrintable(FPg.Error));
    }
    QStringList Rows(const char*, const QString& sql) {
        return FPg.Query(FConnInfo, sql);
    }
#else
    TStore() {
        Catalog::CreateTables(FDir.path());
        Start(QStringLiteral("SQLITE"), QStringLiteral("PATH=") + FDir.path());
        Fill();
    }
    std::string File(const char* table) const {
        return TestRows::FileOf(FDir.path(), QString::fromLatin1(table));
    }
    void Exec(const char* table, const QString& sql) {
        TestRows::Exec(File(table), sql.toStdString());
    }
    QStringList Rows(const char* table, const QString& sql) {
        return TestRows::Rows(File(table), sql.toUtf8().constData());
    }
#endif
    // "ID:GroupID:Name:Path" of every shortcut; "ID:Parent:Name" of every group.
    QStringList Docs() {
        return Rows("Docs", QStringLiteral("SELECT \"ID\", \"GroupID\", \"Name\", \"Path\" FROM "
                                           "\"Docs\" ORDER BY \"ID\""));
    }
    QStringList Groups() {
        return Rows("Group", QStringLiteral("SELECT \"ID\", \"Parent\", \"Name\" FROM \"Group\" "
                                            "ORDER BY \"ID\""));
    }
    TTable& Table(bool groups) {
        return groups ? *FGroups : *FShortcuts;
    }
    TCatalogue& Catalogue() {
        return *FCatalogue;
    }

private:
#ifdef CATALOGUE_ON_SERVER
    TPgServer& FPg;
    QString FConnInfo;
#else
    QTemporaryDir FDir;
#endif
    std::unique_ptr<TTable> FGroups, FShortcuts;
    std::unique_ptr<TCatalogue> FCatalogue;

    void Start(const QString& driver, const QString& param) {
        TSession::Default().Reset();
        TSession::Default().Start(400);
        TSession::Default().SetBusyTimeout(200); // a write refused by a lock fails fast
        TSession::Default().AddAlias(QStringLiteral("Test"), driver, {param});
    }
    void Fill() {
        Exec("Group", "INSERT INTO \"Group\"(\"Parent\", \"Name\") VALUES (0, 'a')");
        Exec("Group", "INSERT INTO \"Group\"(\"Parent\", \"Name\") VALUES (1, 'b')");
        Exec("Group", "INSERT INTO \"Group\"(\"Parent\", \"Name\") VALUES (0, 'c')");
        for (const char* row : {"1, 'x', '/x', 'nx'", "1, 'y', '/y', 'ny'", "3, 'z', '/z', ''",
                                "-1, 'r', '/r', 'nr'"})
            Exec("Docs", QStringLiteral("INSERT INTO \"Docs\"(\"GroupID\", \"Name\", \"Path\", "
                                        "\"Notes\") VALUES (%1)")
                             .arg(QLatin1String(row)));
        for (auto* table : {&FGroups, &FShortcuts}) {
            *table = std::make_unique<TTable>();
            (*table)->DatabaseName = QStringLiteral("Test");
            (*table)->TableName =
                table == &FGroups ? QStringLiteral("Group.db") : QStringLiteral("Docs.db");
            (*table)->Open();
        }
        FCatalogue = std::make_unique<TCatalogue>(*FGroups, *FShortcuts);
        FCatalogue->CheckColumns();
    }
};
