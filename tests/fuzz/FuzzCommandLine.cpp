// SPDX-License-Identifier: GPL-3.0-or-later
// The file-name edit's command-line splitting over arbitrary text: items never hold a double
// quote, the first item is the first of the split, and every valid file name survives being
// shown (quoted where needed) and split again.
#include "shortcuts/FilenameEdit.h"
#include <cstdint>
#include <cstdlib>

namespace {
void Check(const QString& text) {
    const QStringList items = TFilenameEdit::SplitCommandLine(text);
    for (const QString& item : items)
        if (item.contains(QLatin1Char('"')))
            std::abort();
    if (TFilenameEdit::FirstCommandLineItem(text) != items.value(0))
        std::abort();
    if (!text.isEmpty() && !text.contains(QLatin1Char('"')) &&
        TFilenameEdit::IsValidFileName(text) &&
        TFilenameEdit::FirstCommandLineItem(TFilenameEdit::QuotedFileName(text)) != text)
        std::abort(); // a name the edit shows does not come back as the same name
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Check(QString::fromUtf8(bytes));
    // Raw UTF-16 as well: lone and paired surrogates, control characters.
    Check(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2));
    return 0;
}
