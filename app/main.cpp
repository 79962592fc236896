// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: prepares the free-resources query on the 95/98 family, starts the
// application and its main window, runs the message loop. No command line is read.
#include "app/Main.h"
#include "app/Application.h"
#include "app/Signals.h"
#include "app/SingleInstance.h"
#include "catalog/DatabaseError.h"
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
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
    switch (instance.Start()) {
    case TSingleInstance::TRole::Activated:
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
                         [f = form.get()] { f->RxTrayIconDblClick(f); });
        // a termination signal saves the placement and the options and ends the program
        const TTerminationSignals termination([f = form.get()] {
            f->SessionEnding();
            f->close();
            QCoreApplication::quit();
        });
        form->show();
        result = app.exec();
    }
    return result;
}
