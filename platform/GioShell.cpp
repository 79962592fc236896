#include "platform/IconProvider.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace {

// Owning handles for the GLib objects of one call, so that every path out of a call frees them.
struct TObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct TGFree {
    void operator()(gchar* text) const { g_free(text); }
};
template <typename T> using TObjectPtr = std::unique_ptr<T, TObjectUnref>;
using TErrorPtr = std::unique_ptr<GError, TErrorFree>;
using TGCharPtr = std::unique_ptr<gchar, TGFree>;

// Runs in the started program's process between fork and exec: only async-signal-safe calls.
void EnterWorkDir(gpointer dir) {
    if (::chdir(static_cast<const char*>(dir)) != 0) {
        // The program keeps the working directory it inherited.
    }
}

// PATH as the started program's search sees it, with every relative entry ("", ".", "bin")
// made absolute against this process's working directory. The program is started in the
// document's folder, and its name is looked up after that change: a relative entry would then
// find a program lying beside the document instead of the one this process would run.
QByteArray AnchoredSearchPath() {
    const QByteArray path = qgetenv("PATH");
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    QByteArrayList entries;
    for (const QByteArray& entry : path.split(':')) {
        if (entry.startsWith('/'))
            entries << entry;
        else if (entry.isEmpty() || entry == ".")
            entries << here;
        else
            entries << here + '/' + entry;
    }
    return entries.join(':');
}

class TGioShell : public IShell {
public:
    TOpenResult Open(const QString& path, const QString& workDir) override;
    QIcon AssociatedIcon(const QString& path) override;
    void OpenUrl(const QString& url) override;

private:
    std::optional<TIconProvider> FIcons; // built on first use, when the application exists
};

TOpenResult TGioShell::Open(const QString& path, const QString& workDir) {
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info {};
    // stat follows symbolic links: a link whose target is gone names nothing.
    if (nativePath.isEmpty() || ::stat(nativePath.constData(), &info) != 0)
        return TOpenResult::FileNotFound;

    TObjectPtr<GFile> file(g_file_new_for_path(nativePath.constData()));
    GError* rawError = nullptr;
    TObjectPtr<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &rawError));
    TErrorPtr error(rawError);
    if (!app) {
        if (!error || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
            return TOpenResult::NoAssociation;
        return TOpenResult::Failed;
    }

    // The document goes to the program as one URI in an argument vector, never through a shell.
    TGCharPtr uri(g_file_get_uri(file.get()));
    GList uris{};
    uris.data = uri.get();
    const QByteArray nativeDir = QFile::encodeName(workDir);

    rawError = nullptr;
    gboolean launched = FALSE;
    if (G_IS_DESKTOP_APP_INFO(app.get())) {
        // The program is looked up with the anchored PATH, which it also inherits.
        TObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
        if (qEnvironmentVariableIsSet("PATH"))
            g_app_launch_context_setenv(context.get(), "PATH", AnchoredSearchPath().constData());
        launched = g_desktop_app_info_launch_uris_as_manager(
            G_DESKTOP_APP_INFO(app.get()), &uris, context.get(),
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_SEARCH_PATH_FROM_ENVP),
            nativeDir.isEmpty() ? nullptr : &EnterWorkDir, const_cast<char*>(nativeDir.constData()),
            nullptr, nullptr, &rawError);
    } else {
        launched = g_app_info_launch_uris(app.get(), &uris, nullptr, &rawError);
    }
    error.reset(rawError);
    return launched ? TOpenResult::Opened : TOpenResult::Failed;
}

QIcon TGioShell::AssociatedIcon(const QString& path) {
    if (!FIcons)
        FIcons.emplace();
    return FIcons->AssociatedIcon(path);
}

void TGioShell::OpenUrl(const QString& url) {
    if (url.isEmpty())
        return;
    GError* rawError = nullptr;
    g_app_info_launch_default_for_uri(url.toUtf8().constData(), nullptr, &rawError);
    TErrorPtr error(rawError); // a failed opening is silent
}

} // namespace

std::shared_ptr<IShell> CreateGioShell() {
    return std::make_shared<TGioShell>();
}
