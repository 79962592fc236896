#include "platform/Platform.h"

// Not built yet.
std::shared_ptr<IFreeResources> CreateHostResources() { return nullptr; }
