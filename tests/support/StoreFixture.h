// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogue for the store's tests, reached through an alias: a folder of real SQLite files,
// or, in a test program that runs a server (Server()), the two tables in a schema of their
// own on a real PostgreSQL server.

#include "catalog/store/Catalog.h"
#include "catalog/store/ServerConnection.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "testbed/PgServer.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <vector>

class TStoreFixture {
public:
    // The server the fixtures of this test program use; none: SQLite files.
    static TPgServer*& Server() {
        static TPgServer* server = nullptr;
        return server;
    }

    TStoreFixture() {
        if (TPgServer* server = Server()) {
            static int schemas = 0;
            Schema = QStringLiteral("store%1").arg(++schemas);
            if (!server->Exec("ferlax_test", QStringLiteral("CREATE SCHEMA ") + Schema))
                throw EDatabaseError(server->Error);
            ConnInfo = server->ConnInfo() + QStringLiteral(" options=-csearch_path=") + Schema;
            Catalog::CreateServerTables(ConnInfo, QStringLiteral("Store"));
            TSession::Default().Reset();
            TSession::Default().Start(400);
            TSession::Default().SetBusyTimeout(300);
            TSession::Default().AddAlias(QStringLiteral("Store"), QStringLiteral("POSTGRESQL"),
                                         {QStringLiteral("CONNINFO=") + ConnInfo});
            return;
        }
        Catalog::CreateTables(Dir.path());
        TSession::Default().Reset();
        TSession::Default().Start(400);
        TSession::Default().SetBusyTimeout(300); // a write refused by a lock fails fast
        TSession::Default().AddAlias(QStringLiteral("Store"), QStringLiteral("SQLITE"),
                                     {QStringLiteral("PATH=") + Dir.path()});
    }
    QTemporaryDir Dir;
    QString Schema;   // on a server
    QString ConnInfo; // on a server

    std::string File(const char* name) const {
        return (Dir.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }
    // Rows written behind the store's back, in one transaction.
    void AddDocs(const std::vector<std::pair<int, QString>>& rows) {
        if (Server()) {
            Server::TConnection c(ConnInfo, QStringLiteral("fixture"));
            c.Begin();
            for (const auto& [group, name] : rows)
                c.Exec("INSERT INTO \"Docs\" (\"GroupID\", \"Name\", \"Path\", \"Notes\") "
                       "VALUES ($1, $2, $3, $4)",
                       {std::to_string(group), name.toStdString(), ("/tmp/" + name).toStdString(),
                        ("notes of " + name).toStdString()});
            c.Commit();
            return;
        }
        SQLite::Database db(File("Docs.db"), SQLite::OPEN_READWRITE);
        SQLite::Transaction tr(db);
        SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(?,?,?,?)");
        for (const auto& [group, name] : rows) {
            st.bind(1, group);
            st.bind(2, name.toStdString());
            st.bind(3, ("/tmp/" + name).toStdString());
            st.bind(4, ("notes of " + name).toStdString());
            st.exec();
            st.reset();
        }
        tr.commit();
    }
    // What a separate connection sees: "ID:GroupID:Name" per row, in ID order.
    QStringList StoredDocs() const {
        if (Server()) {
            Server::TConnection c(ConnInfo, QStringLiteral("fixture"));
            const Server::TResult r =
                c.Exec("SELECT \"ID\", \"GroupID\", \"Name\" FROM \"Docs\" ORDER BY \"ID\"");
            QStringList out;
            for (int i = 0; i < r.Rows(); ++i)
                out << QStringLiteral("%1:%2:%3")
                           .arg(r.Int(i, 0))
                           .arg(r.Int(i, 1))
                           .arg(r.Text(i, 2));
            return out;
        }
        SQLite::Database db(File("Docs.db"), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT ID, GroupID, Name FROM Docs ORDER BY ID");
        QStringList out;
        while (st.executeStep())
            out << QStringLiteral("%1:%2:%3")
                       .arg(st.getColumn(0).getInt())
                       .arg(st.getColumn(1).getInt())
                       .arg(QString::fromStdString(st.getColumn(2).getString()));
        return out;
    }
    std::unique_ptr<TTable> Open(const char* table) {
        auto t = std::make_unique<TTable>();
        t->DatabaseName = QStringLiteral("store"); // alias names ignore case
        t->TableName = QString::fromLatin1(table);
        t->Open();
        return t;
    }
};

// A case about table files alone (their locks, journals, kinds of file).
#define FILES_ONLY()                                                                               \
    do {                                                                                           \
        if (TStoreFixture::Server())                                                               \
            QSKIP("a property of the table files");                                                \
    } while (false)

// The IDs of the visible rows, visited with First/Next.
inline QList<int> VisitIds(TTable& t) {
    QList<int> ids;
    for (t.First(); !t.Eof(); t.Next())
        ids << t.FieldByName(QStringLiteral("ID")).AsInteger();
    return ids;
}

inline int CurrentId(TTable& t) {
    return t.FieldByName(QStringLiteral("ID")).AsInteger();
}
