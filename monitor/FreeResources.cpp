// SPDX-License-Identifier: GPL-3.0-or-later
// The host's free-resources query. The 16-bit resource heaps and the flat thunk into them exist
// only on the Windows 95/98/ME family; on every other platform the preparation does nothing and
// the query answers 0 without loading anything.

#include "platform/Platform.h"

namespace {

class THostResources : public IFreeResources {
public:
    explicit THostResources(std::shared_ptr<IPlatformFamily> family) : FFamily(std::move(family)) {}

    void PrepareThunk() override {
        if (!OnWin9x())
            return;
        // This build has no flat thunk to prepare: a 95/98 family cannot be the host here.
        throw EPlatformError(QStringLiteral("Flat thunks only supported under Windows 95/98"));
    }

    quint16 GetFreeResources(quint16) override {
        if (!OnWin9x())
            return 0;
        throw EPlatformError(QStringLiteral("USER.exe loading failed!"));
    }

private:
    bool OnWin9x() const { return FFamily && FFamily->IsWin9x(); }
    std::shared_ptr<IPlatformFamily> FFamily;
};

} // namespace

std::shared_ptr<IFreeResources> CreateHostResources() {
    return std::make_shared<THostResources>(CreateHostFamily());
}
