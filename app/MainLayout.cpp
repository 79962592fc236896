#include "app/Main.h"

// Not built yet.
void TfmMain::CreateControls() {}
void TfmMain::CreateMenus() {}
void TfmMain::CreateTray() {}
