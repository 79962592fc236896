#include "app/Main.h"

// Not built yet.
void TfmMain::sbFolderAddClick(QObject*) {}
void TfmMain::sbFolderDelClick(QObject*) {}
