#include "app/Main.h"

// Not built yet.
void TfmMain::mmAboutClick(QObject*) {}
void TfmMain::mmInternetClick(QObject*) {}
void TfmMain::mmEmailClick(QObject*) {}
