#pragma once
// A catalogue folder of real SQLite files for the store's tests, reached through an alias.

#include "catalog/Catalog.h"
#include "catalog/Session.h"
#include "catalog/Table.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <vector>

class TStoreFixture {
public:
    TStoreFixture() {
        Catalog::CreateTables(Dir.path());
        TSession::Default().Reset();
        TSession::Default().Start(400);
        TSession::Default().SetBusyTimeout(300); // a write refused by a lock fails fast
        TSession::Default().AddAlias(QStringLiteral("Store"), QStringLiteral("SQLITE"),
                                     {QStringLiteral("PATH=") + Dir.path()});
    }
    QTemporaryDir Dir;

    std::string File(const char* name) const {
        return (Dir.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }
    // Rows written behind the store's back, in one transaction.
    void AddDocs(const std::vector<std::pair<int, QString>>& rows) {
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
