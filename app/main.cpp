// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: reads the command line (--help, --version), prepares the free-resources
// query on the 95/98 family, starts the application and its main window, runs the message loop.
#include "app/Main.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Signals.h"
#include "app/SingleInstance.h"
#include "catalog/store/DatabaseError.h"
#include <QDir>
#include <cstdio>

namespace {
// Writes TEXT to FILE; a failed write (a full disk, a closed pipe) is an error.
bool WriteAll(std::FILE* file, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size()) &&
           std::fflush(file) == 0;
}
} // namespace

int main(int argc, char** argv) {
    // The command line is read before any display is needed: --help works without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine commandLine = TCommandLine::Parse(arguments);
    switch (commandLine.Action()) {
    case TCommandLine::TAction::Run:
        break;
    case TCommandLine::TAction::Error:
        WriteAll(stderr, commandLine.Text());
        return commandLine.ExitCode();
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version:
        if (!WriteAll(stdout, commandLine.Text())) {
            std::fprintf(stderr, "ferlax: cannot write to the standard output\n");
            return 1;
        }
        return 0;
    }

    TPlatformServices platform = TPlatformServices::Real();
    // The query's preparation runs before the application exists; a failure shows an error
    // box and ends the program.
    if (platform.Family && platform.Family->IsWin9x() && platform.Resources) {
        try {
            platform.Resources->PrepareThunk();
        } catch (const EPlatformError& e) {
            QApplication failed(argc, argv);
            if (platform.Messages)
                platform.Messages->Error(e.Message());
            return 1;
        }
    }

    TApplication app(argc, argv);
    app.SetMessages(platform.Messages);
    // One program per working folder: a second start brings the running window to the front.
    TSingleInstance instance(QDir::currentPath());
    using TRequest = TCommandLine::TRequest;
    TSingleInstance::TRequest request;
    if (commandLine.Request() == TRequest::QuickOpen)
        request.Kind = TSingleInstance::TRequest::TKind::QuickOpen;
    if (commandLine.Request() == TRequest::Open)
        request = {TSingleInstance::TRequest::TKind::Open, commandLine.OpenId()};
    switch (instance.Start(request)) {
    case TSingleInstance::TRole::Activated:
        if (commandLine.Request() == TRequest::Open && !instance.Found()) {
            std::fprintf(stderr, "ferlax: the catalogue holds no shortcut with the ID %d\n",
                         int(commandLine.OpenId()));
            return 1;
        }
        return 0;
    case TSingleInstance::TRole::NoAnswer:
        std::fprintf(stderr, "ferlax: the program already runs in this folder and does not "
                             "answer\n");
        return 1;
    case TSingleInstance::TRole::Primary:
        break;
    }
    int result = 0;
    {
        std::unique_ptr<TfmMain> form;
        try {
            form = std::make_unique<TfmMain>(platform);
        } catch (const EDatabaseError& e) {
            app.ShowErrorReport(e.Message());
            return 1;
        } catch (const std::exception& e) {
            app.ShowErrorReport(QString::fromUtf8(e.what()));
            return 1;
        }
        if (form->CatalogueFailed())
            return 0;
        QObject::connect(&instance, &TSingleInstance::ActivationRequested, form.get(),
                         [f = form.get()] { f->BringToFront(); });
        QObject::connect(&instance, &TSingleInstance::QuickOpenRequested, form.get(),
                         [f = form.get()] { f->QuickOpen(); });
        instance.SetOpenHandler([f = form.get()](qint32 id) { return f->OpenShortcutById(id); });
        // a termination signal saves the placement and the options and ends the program
        const TTerminationSignals termination([f = form.get()] {
            f->SessionEnding();
            f->close();
            QCoreApplication::quit();
        });
        if (commandLine.Request() == TRequest::None) {
            form->show();
        } else {
            // asked for the box or a shortcut: the program starts in the tray, its window hidden
            form->StartInTray();
            if (commandLine.Request() == TRequest::QuickOpen) {
                form->QuickOpen();
            } else if (!form->OpenShortcutById(commandLine.OpenId())) {
                std::fprintf(stderr, "ferlax: the catalogue holds no shortcut with the ID %d\n",
                             int(commandLine.OpenId()));
                return 1;
            }
        }
        result = app.exec();
    }
    return result;
}
