// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the exchange and backup tests: the real ferlax-db, files written by the test, and
// the tables' rows as text.

#include "catalog/exchange/Exchange.h"
#include "support/TestSupport.h"
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>

// Runs ferlax-db as a separate process and turns tables, files and exchange trees into strings or
// hashes that a test can compare whole. TableRows keeps the IDs and Render leaves them out, so
// Render can match trees whose numbering differs.
struct TToolRun {
    int Code = -1;
    QString Out;
    QString Err;
};

inline TToolRun RunTool(const QStringList& args, int waitMs = 120000) {
    QProcess p;
    p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"), args);
    // This is also false when the tool could not be started, so that case gives the same result as
    // a timeout.
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        // Waits for the killed process to end before p is destroyed.
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    // After a crash exitCode() means nothing, so Code becomes -1, but the output is still
    // returned.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Replaces what the file held; a short write counts as failure.
inline bool WriteBytes(const QString& file, const QByteArray& data) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray FileHash(const QString& file) {
    QFile f(file);
    // An unreadable file gives an empty array, while an empty file gives a 32-byte hash.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every row of both tables of a folder, IDs included.
inline QStringList TableRows(const QString& dbDir) {
    QStringList out;
    for (const TGroupRow& g : TestRows::Groups(dbDir))
        out << QStringLiteral("G %1 %2 %3").arg(g.ID).arg(g.Parent).arg(g.Name);
    // The three texts go into one arg() call, so a name containing "%4" is not filled in by a
    // later one.
    for (const TDocRow& d : TestRows::Docs(dbDir))
        out << QStringLiteral("D %1 %2 %3|%4|%5")
                   .arg(d.ID)
                   .arg(d.GroupID)
                   .arg(d.Name, d.Path, d.Notes);
    return out;
}

// The tree below a node (-1: the top) as indented lines; no IDs.
inline QStringList Render(const Exchange::TTree& tree, int node, int depth = 0) {
    QStringList out;
    const QString indent(depth * 2, QLatin1Char(' '));
    // Parent and Group are indexes into tree.Groups, which is why g itself is passed down as the
    // next node.
    for (int g = 0; g < tree.Groups.size(); ++g)
        if (tree.Groups[g].Parent == node) {
            out << indent + QStringLiteral("[") + tree.Groups[g].Name + QStringLiteral("]");
            out += Render(tree, g, depth + 1);
        }
    for (const Exchange::TShortcutEntry& s : tree.Shortcuts)
        if (s.Group == node)
            out << indent + s.Name + QLatin1Char('|') + s.Path + QLatin1Char('|') + s.Notes;
    return out;
}

inline int GroupIndex(const Exchange::TTree& tree, const QString& name) {
    for (int g = 0; g < tree.Groups.size(); ++g)
        if (tree.Groups[g].Name == name)
            return g;
    // Not -1, which stands for the top of the tree.
    return -2;
}
