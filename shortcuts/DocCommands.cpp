#include "app/Main.h"

// Not built yet.
void TfmMain::sbDocAddClick(QObject*) {}
void TfmMain::sbDocDelClick(QObject*) {}
