#include "app/Main.h"

// Not built yet.
void TfmMain::OpenCatalogue() {}
