#include "app/Main.h"

// Not built yet.
void TfmMain::LoadGroupTree() {}
void TfmMain::TreeViewChange(QObject*, TTreeNode*) {}
void TfmMain::sbFolderZoomInClick(QObject*) {}
void TfmMain::sbFolderZoomOutClick(QObject*) {}
