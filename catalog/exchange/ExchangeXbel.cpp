// SPDX-License-Identifier: GPL-3.0-or-later
// Reading XBEL (also KDE's places) as it is parsed, through a device that bounds every token.
#include "catalog/exchange/ExchangeInput.h"
#include <QXmlStreamReader>
#include <algorithm>

namespace Exchange::Detail {
namespace {
// The device XML is read through: a block at a time, and no more than a bound past the end of
// the last token read, so that no single text or tag can take the memory.
class TBoundDevice : public QIODevice {
public:
    TBoundDevice(QIODevice& source, const TReadOptions& options)
        : FSource(source), FOptions(options) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        Rearm();
    }
    // A token was read: the next may take up to the bound again.
    void Rearm() { FLimit = FDelivered + FOptions.MaxField; }
    bool Limited() const { return FLimited; }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return FLimited || FSource.atEnd(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        // room to complete a character cut at the block's end: the XML reader takes a block
        // that decodes to nothing for the end of the file
        const qint64 n = std::min({max > 4 ? max - 3 : max, FOptions.Chunk, FLimit - FDelivered});
        if (n <= 0) {
            FLimited = !FSource.atEnd();
            return FLimited ? -1 : 0;
        }
        qint64 got = FSource.read(data, n);
        if (got > 0) {
            qint64 lead = got - 1;
            while (lead > 0 && lead > got - 4 && (uchar(data[lead]) & 0xC0) == 0x80)
                --lead;
            const uchar c = uchar(data[lead]);
            const qint64 length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (lead + length > got && lead + length <= max) {
                const qint64 more = FSource.read(data + got, lead + length - got);
                if (more > 0)
                    got += more;
            }
            FDelivered += got;
            if (FOptions.Progress)
                FOptions.Progress(FDelivered);
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& FSource;
    TReadOptions FOptions;
    qint64 FDelivered = 0;
    qint64 FLimit = 0;
    bool FLimited = false;
};

} // namespace

void ReadXbel(QIODevice& input, TSink& sink, const TReadOptions& options) {
    TBoundDevice device(input, options);
    QXmlStreamReader xml(&device);
    // Nothing is ever fetched; entity declarations are refused below, so no expansion happens.
    xml.setEntityResolver(nullptr);
    // Open folders, innermost last. A folder goes to the sink with its title, or nameless once
    // something it holds comes first (a later title then renames it).
    struct TFolder {
        int Index;
        int Parent;
        bool Pending = true;
        bool Named = false;
    };
    QVector<TFolder> folders;
    int groups = 0;
    bool root = false;
    auto fail = [&](const QString& what) {
        throw EExchangeError(QStringLiteral("not a valid XBEL file: line %1, column %2: %3")
                                 .arg(xml.lineNumber())
                                 .arg(xml.columnNumber())
                                 .arg(device.Limited() ? QStringLiteral("a text or tag longer "
                                                                        "than %1 bytes")
                                                             .arg(options.MaxField)
                                                       : what));
    };
    auto next = [&] {
        const auto token = xml.readNext();
        device.Rearm();
        return token;
    };
    auto readText = [&] {
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        device.Rearm();
        if (xml.hasError())
            fail(xml.errorString());
        return text;
    };
    auto skip = [&] { // the current element and all it holds
        for (int depth = 1; depth > 0 && !xml.hasError();) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid)
                break;
        }
    };
    auto emit = [&](TFolder& f, const QString& name) {
        if (f.Pending)
            sink.Group(f.Parent, name);
        else
            sink.Rename(f.Index, name);
        f.Pending = false;
    };
    auto held = [&] { // something inside the innermost folder comes
        if (!folders.isEmpty() && folders.last().Pending)
            emit(folders.last(), QString());
    };
    while (!xml.atEnd()) {
        const auto token = next();
        if (token == QXmlStreamReader::DTD) {
            // A bare <!DOCTYPE xbel> (KDE writes one) is harmless; declarations of entities or
            // anything else are not accepted, nor a DTD outside the file: it is never read, so
            // an entity it might declare could not be told from an undefined one.
            if (!xml.entityDeclarations().isEmpty() || !xml.notationDeclarations().isEmpty() ||
                xml.text().contains(QLatin1Char('[')) || !xml.dtdSystemId().isEmpty() ||
                !xml.dtdPublicId().isEmpty())
                fail(QStringLiteral("document type declarations are not accepted"));
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("folder") && xml.namespaceUri().isEmpty()) {
                held();
                folders.removeLast();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const bool plain = xml.namespaceUri().isEmpty();
        const auto name = xml.name();
        if (!root) {
            if (!plain || name != QLatin1String("xbel"))
                fail(QStringLiteral("the document is not <xbel>"));
            root = true;
            continue;
        }
        const int parent = folders.isEmpty() ? -1 : folders.last().Index;
        if (plain && name == QLatin1String("folder")) {
            if (folders.size() >= MaxDepth)
                fail(QStringLiteral("folders nested deeper than %1 levels").arg(MaxDepth));
            held();
            folders.append({groups++, parent});
        } else if (plain && name == QLatin1String("title") && parent >= 0 &&
                   !folders.last().Named) {
            const QString title = readText();
            if (!title.isNull()) {
                folders.last().Named = true;
                emit(folders.last(), title);
            }
        } else if (plain && name == QLatin1String("bookmark")) {
            held();
            const QString href = xml.attributes().value(QLatin1String("href")).toString();
            QString title, notes;
            bool hasTitle = false;
            bool hidden = false;
            while (xml.readNextStartElement()) {
                device.Rearm();
                if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("title")) {
                    title = readText();
                    hasTitle = true;
                } else if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("desc")) {
                    notes = readText();
                } else if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("info")) {
                    // KDE's places keep "hidden from the sidebar" in its own metadata:
                    // <metadata owner="http://www.kde.org"><IsHidden>true</IsHidden>
                    while (xml.readNextStartElement()) {
                        device.Rearm();
                        const bool kde = xml.name() == QLatin1String("metadata") &&
                                         xml.attributes().value(QLatin1String("owner")) ==
                                             QLatin1String("http://www.kde.org");
                        if (!kde) {
                            skip();
                            continue;
                        }
                        while (xml.readNextStartElement()) {
                            device.Rearm();
                            if (xml.name().compare(QLatin1String("IsHidden"),
                                                   Qt::CaseInsensitive) == 0)
                                hidden = readText().trimmed() == QLatin1String("true") || hidden;
                            else
                                skip();
                        }
                    }
                } else {
                    skip();
                }
            }
            if (xml.hasError())
                fail(xml.errorString());
            if (hidden)
                sink.SkippedHidden();
            else
                AddBookmark(sink, href, hasTitle ? &title : nullptr, notes, parent);
        } else {
            skip(); // info, metadata, separators, aliases, the xbel title
        }
    }
    if (xml.hasError())
        fail(xml.errorString());
}

} // namespace Exchange::Detail
