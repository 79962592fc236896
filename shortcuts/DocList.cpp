#include "app/Main.h"

// Not built yet.
void TfmMain::LoadDocList() {}
void TfmMain::ListViewChange(QObject*, TListItem*) {}
void TfmMain::sbCompShow1Click(QObject*) {}
void TfmMain::ListViewDblClick(QObject*) {}
