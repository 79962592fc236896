#include "platform/Platform.h"

// Not built yet.
std::shared_ptr<ITaskbarHint> CreateTaskbarHint() { return nullptr; }
