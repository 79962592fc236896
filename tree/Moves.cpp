#include "app/Main.h"

// Not built yet.
void TfmMain::sbFolderMoveClick(QObject*) {}
int TfmMain::OpenMoveDialog() { return 0; }
void TfmMain::TreeViewDragOver(QObject*, QObject*, int, int, TDragState, bool&) {}
void TfmMain::TreeViewDragDrop(QObject*, QObject*, int, int) {}
