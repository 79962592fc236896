// SPDX-License-Identifier: GPL-3.0-or-later
// The platform family of this desktop: neither Windows family, named by its kernel.
#include "platform/Platform.h"
#include <QSysInfo>

namespace {

class THostFamily : public IPlatformFamily {
public:
    TPlatformFamilyKind Family() const override {
        const QString kernel = QSysInfo::kernelType();
        if (kernel == QLatin1String("winnt"))
            return TPlatformFamilyKind::Nt;
        return TPlatformFamilyKind::Other;
    }
    QString Name() const override {
        QString name = QSysInfo::kernelType(); // "linux", "freebsd", "darwin"...
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        return name;
    }
};

} // namespace

std::shared_ptr<IPlatformFamily> CreateHostFamily() {
    return std::make_shared<THostFamily>();
}
