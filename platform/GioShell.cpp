// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManager.h"
#include "platform/IconProvider.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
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

// Starts the program with the document as one URI in an argument vector, never through a
// shell; the program runs in workDir and is looked up with the anchored PATH, which it inherits.
bool Launch(GAppInfo* app, GFile* file, const QString& workDir) {
    TGCharPtr uri(g_file_get_uri(file));
    GList uris{};
    uris.data = uri.get();
    const QByteArray nativeDir = QFile::encodeName(workDir);
    GError* rawError = nullptr;
    gboolean launched = FALSE;
    if (G_IS_DESKTOP_APP_INFO(app)) {
        TObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
        if (qEnvironmentVariableIsSet("PATH"))
            g_app_launch_context_setenv(context.get(), "PATH", AnchoredSearchPath().constData());
        launched = g_desktop_app_info_launch_uris_as_manager(
            G_DESKTOP_APP_INFO(app), &uris, context.get(),
            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_SEARCH_PATH_FROM_ENVP),
            nativeDir.isEmpty() ? nullptr : &EnterWorkDir, const_cast<char*>(nativeDir.constData()),
            nullptr, nullptr, &rawError);
    } else {
        launched = g_app_info_launch_uris(app, &uris, nullptr, &rawError);
    }
    TErrorPtr error(rawError);
    return launched;
}

// The file at path when something exists there (stat follows symbolic links: a link whose
// target is gone names nothing).
TObjectPtr<GFile> ExistingFile(const QString& path) {
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info {};
    if (nativePath.isEmpty() || ::stat(nativePath.constData(), &info) != 0)
        return nullptr;
    return TObjectPtr<GFile>(g_file_new_for_path(nativePath.constData()));
}

QIcon IconOf(GAppInfo* app) {
    GIcon* icon = g_app_info_get_icon(app); // owned by the application
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (; names && *names; ++names) {
            const QString name = QString::fromUtf8(*names);
            if (QIcon::hasThemeIcon(name))
                return QIcon::fromTheme(name);
        }
    } else if (G_IS_FILE_ICON(icon)) {
        TGCharPtr path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        if (path)
            return QIcon(QFile::decodeName(path.get()));
    }
    return {};
}

TAppChoice ChoiceOf(GAppInfo* app) {
    const char* id = g_app_info_get_id(app);
    return TAppChoice{id ? QString::fromUtf8(id) : QString(),
                      QString::fromUtf8(g_app_info_get_display_name(app)), IconOf(app)};
}

// Frees a GList of GAppInfo references.
struct TAppListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using TAppListPtr = std::unique_ptr<GList, TAppListFree>;

class TGioShell : public IShell {
public:
    TOpenResult Open(const QString& path, const QString& workDir) override;
    QIcon AssociatedIcon(const QString& path) override;
    TOpenResult OpenUrl(const QString& url) override;
    QList<TAppChoice> AppsFor(const QString& path) override;
    QList<TAppChoice> AllApps() override;
    TOpenResult OpenWith(const QString& appId, const QString& path,
                         const QString& workDir) override;
    void ShowInFolder(const QString& path, const QString& folder) override;

private:
    std::optional<TIconProvider> FIcons; // built on first use, when the application exists
};

TOpenResult TGioShell::Open(const QString& path, const QString& workDir) {
    const TObjectPtr<GFile> file = ExistingFile(path);
    if (!file)
        return TOpenResult::FileNotFound;
    GError* rawError = nullptr;
    TObjectPtr<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &rawError));
    TErrorPtr error(rawError);
    if (!app) {
        if (!error || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
            return TOpenResult::NoAssociation;
        return TOpenResult::Failed;
    }
    return Launch(app.get(), file.get(), workDir) ? TOpenResult::Opened : TOpenResult::Failed;
}

QList<TAppChoice> TGioShell::AppsFor(const QString& path) {
    QList<TAppChoice> apps;
    const TObjectPtr<GFile> file = ExistingFile(path);
    if (!file)
        return apps;
    GError* rawError = nullptr;
    TObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, &rawError));
    TErrorPtr error(rawError);
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (!type)
        return apps;
    TObjectPtr<GAppInfo> preferred(g_app_info_get_default_for_type(type, FALSE));
    if (preferred)
        apps << ChoiceOf(preferred.get());
    const TAppListPtr all(g_app_info_get_all_for_type(type));
    for (GList* item = all.get(); item; item = item->next) {
        auto* app = static_cast<GAppInfo*>(item->data);
        if (preferred && g_app_info_equal(app, preferred.get()))
            continue;
        apps << ChoiceOf(app);
    }
    return apps;
}

QList<TAppChoice> TGioShell::AllApps() {
    QList<TAppChoice> apps;
    const TAppListPtr all(g_app_info_get_all());
    for (GList* item = all.get(); item; item = item->next) {
        auto* app = static_cast<GAppInfo*>(item->data);
        if (g_app_info_should_show(app))
            apps << ChoiceOf(app);
    }
    std::sort(apps.begin(), apps.end(), [](const TAppChoice& a, const TAppChoice& b) {
        return QString::localeAwareCompare(a.Name, b.Name) < 0;
    });
    return apps;
}

TOpenResult TGioShell::OpenWith(const QString& appId, const QString& path, const QString& workDir) {
    const TObjectPtr<GFile> file = ExistingFile(path);
    if (!file)
        return TOpenResult::FileNotFound;
    // only an application the desktop registers: the ID names a desktop entry, never a program
    TObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new(appId.toUtf8().constData()));
    if (!app)
        return TOpenResult::Failed;
    return Launch(G_APP_INFO(app.get()), file.get(), workDir) ? TOpenResult::Opened
                                                              : TOpenResult::Failed;
}

void TGioShell::ShowInFolder(const QString& path, const QString& folder) {
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    ShowItemsInFileManager(uri, [folder] {
        if (const TObjectPtr<GFile> dir = ExistingFile(folder)) {
            GError* rawError = nullptr;
            TObjectPtr<GAppInfo> app(g_file_query_default_handler(dir.get(), nullptr, &rawError));
            TErrorPtr error(rawError);
            if (app)
                Launch(app.get(), dir.get(), folder);
        }
    });
}

QIcon TGioShell::AssociatedIcon(const QString& path) {
    if (!FIcons)
        FIcons.emplace();
    return FIcons->AssociatedIcon(path);
}

TOpenResult TGioShell::OpenUrl(const QString& url) {
    const QByteArray uri = url.toUtf8();
    const TGCharPtr scheme(g_uri_parse_scheme(uri.constData()));
    if (!scheme)
        return TOpenResult::Failed;
    // the handler of the scheme asked first: a launch without one fails with a generic error
    // that cannot be told from a handler that did not start
    TObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.get()));
    if (!handler)
        return TOpenResult::NoAssociation;
    GError* rawError = nullptr;
    const gboolean started = g_app_info_launch_default_for_uri(uri.constData(), nullptr, &rawError);
    TErrorPtr error(rawError);
    return started ? TOpenResult::Opened : TOpenResult::Failed;
}

} // namespace

std::shared_ptr<IShell> CreateGioShell() {
    return std::make_shared<TGioShell>();
}
