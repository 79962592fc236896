#include "app/Main.h"

// Not built yet.
void TfmMain::sbDocMoveClick(QObject*) {}
bool TfmMain::WMDropFiles(const QMimeData*) { return false; }
