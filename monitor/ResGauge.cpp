#include "app/Main.h"

// Not built yet.
void TfmMain::CreateResGauge() {}
void TfmMain::PlaceResGauge() {}
void TfmMain::SetResGaugeVisible(bool) {}
void TfmMain::ResourceStep() {}
void TfmMain::pmResourcesSystemClick(QObject*) {}
