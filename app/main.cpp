#include "app/Main.h"
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TfmMain form(TPlatformServices{});
    form.show();
    return app.exec();
}
