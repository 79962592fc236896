// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A throw-away XDG desktop for the tests of the real GIO layer: its own data, configuration and
// MIME folders in a temporary folder, applications whose program is a script that records its
// arguments, and the default applications of mimeapps.list.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class TTestDesktop {
public:
    TTestDesktop();
    bool IsValid() const { return FRoot.isValid(); }
    // The desktop's folder, with its links resolved (GIO reports paths that way).
    QString Root() const { return T; }

    // Writes a file below the desktop (folders made as needed); false when it cannot.
    static bool Write(const QString& path, const QByteArray& text, bool executable = false);
    // A MIME package (its <mime-type> elements) and the database made from it.
    bool AddMimeTypes(const QString& name, const QByteArray& types);
    // An application's desktop entry, by its id ("ferlax-first.desktop").
    bool AddApplication(const QString& id, const QByteArray& entry);
    // The index of the types the applications open, as a package installation makes it.
    bool IndexApplications();
    // mimeapps.list: "type=application.desktop" lines of [Default Applications].
    bool SetDefaults(const QByteArray& lines);

    // The environment that makes this the desktop; withSystemData keeps /usr/share after it.
    QProcessEnvironment Environment(bool withSystemData) const;
    // The same, set in this process.
    void Apply(bool withSystemData) const;

private:
    QTemporaryDir FRoot;
    QString T;
};
