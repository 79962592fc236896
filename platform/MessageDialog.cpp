#include "platform/Platform.h"

// Not built yet.
std::shared_ptr<IMessageDialog> CreateMessageDialog() { return nullptr; }
