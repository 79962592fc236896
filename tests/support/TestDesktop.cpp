// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestDesktop.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// True only when the program ends by itself with exit code 0 within 60 seconds. A program that
// cannot be started fails the wait, so a missing tool gives false.
bool Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
} // namespace

TTestDesktop::TTestDesktop() {
    if (FRoot.isValid())
        T = QFileInfo(FRoot.path()).canonicalFilePath();
    QDir().mkpath(T + QStringLiteral("/etc"));
    QDir().mkpath(T + QStringLiteral("/config"));
    QDir().mkpath(T + QStringLiteral("/data/applications"));
}

bool TTestDesktop::Write(const QString& path, const QByteArray& text, bool executable) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    const bool written = file.write(text) == text.size();
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return written;
}

bool TTestDesktop::AddMimeTypes(const QString& name, const QByteArray& types) {
    const QByteArray package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
        types + "</mime-info>\n";
    // The package has to be on disk before the database is rebuilt from the whole share/mime
    // folder; a failed write skips the rebuild.
    return Write(T + QStringLiteral("/share/mime/packages/") + name + QStringLiteral(".xml"),
                 package) &&
           Run(QStringLiteral("update-mime-database"), {T + QStringLiteral("/share/mime")});
}

bool TTestDesktop::AddApplication(const QString& id, const QByteArray& entry) {
    return Write(T + QStringLiteral("/data/applications/") + id, entry);
}

bool TTestDesktop::IndexApplications() {
    // Covers the entries present now: one added later is missing from the index until the next
    // call.
    return Run(QStringLiteral("update-desktop-database"),
               {T + QStringLiteral("/data/applications")});
}

bool TTestDesktop::SetDefaults(const QByteArray& lines) {
    // The file is truncated, so lines must hold the whole list of defaults; a second call replaces
    // the first.
    return Write(T + QStringLiteral("/config/mimeapps.list"), "[Default Applications]\n" + lines);
}

QProcessEnvironment TTestDesktop::Environment(bool withSystemData) const {
    // Starting from the process's own environment keeps PATH and the rest for programs run with
    // it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), T + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), T + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), T + QStringLiteral("/etc"));
    // The desktop's own folder comes first and so wins: with T "/tmp/x" the value is
    // "/tmp/x/share:/usr/share", or "/tmp/x/share" alone.
    env.insert(
        QStringLiteral("XDG_DATA_DIRS"),
        T + (withSystemData ? QStringLiteral("/share:/usr/share") : QStringLiteral("/share")));
    // If it were set, a list for that desktop, such as gnome-mimeapps.list, would take precedence
    // over mimeapps.list.
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return env;
}

void TTestDesktop::Apply(bool withSystemData) const {
    // GLib caches these folders when they are first asked for, so call this before the process
    // first uses GIO.
    const QProcessEnvironment env = Environment(withSystemData);
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qputenv(name, env.value(QLatin1String(name)).toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
}
