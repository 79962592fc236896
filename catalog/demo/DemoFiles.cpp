// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/demo/DemoFiles.h"
#include <QtEndian>
#include <array>

namespace DemoFiles {
namespace {
// Builds small sample files of many formats in memory, without an archive or image library. Put16
// and Put32 write little-endian numbers and Put32BE big-endian ones; the binary builders rest on
// these. Zip carries the OpenDocument and Office Open XML files, while Gzip and Png wrap their
// data with Stored and add checksums. All puts the results in a fixed list of names and contents,
// where a name ending in a slash stands for a folder. No clock or random number is used, so
// repeated calls give the same bytes.
void Put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff)).append(char(v >> 8));
}
// The low half goes first: 0x04034b50 becomes the bytes 50 4B 03 04, the start of a ZIP entry.
void Put32(QByteArray& out, quint32 v) {
    Put16(out, quint16(v & 0xffff));
    Put16(out, quint16(v >> 16));
}
// Most significant byte first, as PNG, the zlib checksum and MP4 boxes need it: 24 becomes 00 00
// 00 18.
void Put32BE(QByteArray& out, quint32 v) {
    for (int shift : {24, 16, 8, 0})
        out.append(char((v >> shift) & 0xff));
}

// Deflate data made of stored blocks: valid for every inflater, no compression needed.
QByteArray Stored(const QByteArray& data) {
    QByteArray out;
    qsizetype pos = 0;
    // Runs at least once, as empty data still needs a final block: 01 00 00 FF FF.
    do {
        // The length field has 16 bits, so longer data is split: 70000 bytes give a block of 65535
        // and a last one of 4465.
        const qsizetype n = qMin<qsizetype>(65535, data.size() - pos);
        // Bit 0 marks the last block; zeros in the next two bits mean "stored". The remaining bits
        // are padding up to the byte boundary at which the length must start.
        out.append(char(pos + n >= data.size() ? 1 : 0));
        Put16(out, quint16(n));
        // The length is repeated with its bits inverted, which an inflater compares: 5 is followed
        // by 0xFFFA.
        Put16(out, quint16(~n));
        out.append(data.mid(pos, n));
        pos += n;
    } while (pos < data.size());
    return out;
}

// b adds up the successive values of a, so the order of the bytes counts too. For the single byte
// 97 both become 98 and the result is 0x00620062. The quint8 cast matters where char is signed:
// bytes from 0x80 up would otherwise be subtracted.
quint32 Adler32(const QByteArray& data) {
    quint32 a = 1, b = 0;
    for (char c : data) {
        a = (a + quint8(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The CRC of Ogg pages (polynomial 0x04C11DB7, not reflected).
quint32 OggCrc(const QByteArray& data) {
    // Starts at zero, takes the highest bit first and is not inverted at the end, so Crc32 below
    // cannot stand in for it.
    quint32 crc = 0;
    for (char c : data) {
        crc ^= quint32(quint8(c)) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The length counts the data alone, while the CRC covers the type and the data. The type must have
// four characters. IEND passes no data and gets length 0.
void PngChunk(QByteArray& out, const char* type, const QByteArray& data) {
    Put32BE(out, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    Put32BE(out, Crc32(body));
}

// An archive of one file: a header of 512 bytes, the data filled up to a multiple of 512, and two
// zero blocks as the end mark.
QByteArray Tar(const QString& name, const QByteArray& data) {
    QByteArray header(512, '\0');
    // At most 99 bytes, so that a zero byte always ends the name in its field of 100.
    const QByteArray n = name.toUtf8().left(99);
    header.replace(0, n.size(), n);
    // Writes octal digits with leading zeros and leaves the last byte of the field as the zero
    // already there. The size 7 in a field of 12 becomes "00000000007". A number too long for the
    // field would keep only its low digits.
    auto field = [&](int at, int width, quint64 value) {
        const QByteArray digits =
            QByteArray::number(value, 8).rightJustified(width - 1, '0').right(width - 1);
        header.replace(at, width - 1, digits);
    };
    field(100, 8, 0644);
    field(108, 8, 0);
    field(116, 8, 0);
    field(124, 12, quint64(data.size()));
    field(136, 12, 1704067200); // 2024-01-01
    header[156] = '0';
    // The length is given because the zero byte after "ustar" belongs to the field.
    header.replace(257, 6, QByteArray("ustar\0", 6));
    header.replace(263, 2, "00");
    // The checksum is taken with its own field filled with spaces, so this comes after all the
    // other fields and before the sum.
    header.replace(148, 8, QByteArray(8, ' '));
    quint32 sum = 0;
    for (char c : header)
        sum += quint8(c);
    // Six octal digits and a zero byte; the eighth byte keeps its space. The largest possible sum,
    // 512 * 255 = 130560, is 377000 in octal and still fits.
    header.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    QByteArray out = header + data;
    // The outer remainder avoids a needless block: 7 bytes get 505 of padding, 512 bytes get none.
    out.append(QByteArray((512 - data.size() % 512) % 512, '\0'));
    out.append(QByteArray(1024, '\0'));
    return out;
}

// The text goes between parentheses without escaping, so it must not hold a backslash or an
// unpaired parenthesis.
QByteArray Pdf(const QByteArray& text) {
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QByteArray stream = "BT /F1 18 Tf 72 720 Td (" + text + ") Tj ET";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, because the cross-reference table lists where each
        // one begins. Object numbers start at 1, and the references such as "2 0 R" above rely on
        // this order.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list and is counted too, so five objects give 6. An entry
    // must be exactly 20 bytes, line end included, since readers find it by multiplication; hence
    // the space before the newline.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// The body is put in unchanged, so it must be well-formed XML and use only the office, text and
// table prefixes declared here.
QByteArray OpenDocument(const char* mime, const QByteArray& body) {
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n <manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"" +
        QByteArray(mime) +
        "\"/>\n <manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"/>\n</manifest:manifest>\n";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "office:version=\"1.2\"><office:body>" +
        body + "</office:body></office:document-content>\n";
    // The mimetype entry must be first and uncompressed, so that the type can be recognised from
    // the start of the file. Zip keeps the order and compresses nothing. The manifest has to name
    // the same type, so both take it from mime.
    return Zip({{"mimetype", QByteArray(mime)},
                {"META-INF/manifest.xml", manifest},
                {"content.xml", content}});
}

// Gives a workbook with one cell or a document with one paragraph. A reader starts at _rels/.rels,
// which names the main part, and [Content_Types].xml gives the type of each part. Moving or adding
// a part means changing these lists too.
QByteArray OfficeOpenXml(bool sheet) {
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"" +
        QByteArray(sheet ? "xl/workbook.xml" : "word/document.xml") + "\"/></Relationships>";
    if (!sheet) {
        const QByteArray types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
        const QByteArray doc =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:body><w:p><w:r><w:t>" +
            QString::fromUtf8("Договор поставки").toUtf8() +
            "</w:t></w:r></w:p></w:body></w:document>";
        return Zip(
            {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", doc}});
    }
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
    const QByteArray book =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // Resolves the r:id of the sheet in the workbook: rId1 must be the same in both. The target is
    // relative to the xl folder.
    const QByteArray bookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const QByteArray data =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>42</v></c></row></sheetData></worksheet>";
    return Zip({{"[Content_Types].xml", types},
                {"_rels/.rels", rels},
                {"xl/workbook.xml", book},
                {"xl/_rels/workbook.xml.rels", bookRels},
                {"xl/worksheets/sheet1.xml", data}});
}

QByteArray Mp3() {
    // An empty ID3v2.3 tag, its size zero. The length is passed because the zero bytes would
    // otherwise end the literal.
    QByteArray out("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, mono: 417-byte frames of silence.
    for (int i = 0; i < 20; ++i) {
        // A frame takes 144 * 128000 / 44100 = 417.96 bytes, which is 417 without the padding
        // byte. Any other length would put the next header where a player does not look for it.
        // Twenty frames last about half a second.
        QByteArray frame(417, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90);
        frame[3] = char(0xC4);
        out.append(frame);
    }
    return out;
}

QByteArray Ogg() {
    // The first page of an Ogg Vorbis stream: the identification header.
    QByteArray id("\x01vorbis", 7);
    Put32(id, 0);      // version
    id.append('\x01'); // channels
    Put32(id, 44100);
    // Maximum, nominal and minimum bit rate in this order; zero leaves the first and last unset.
    Put32(id, 0);
    Put32(id, 64000);
    Put32(id, 0);
    id.append(char(0xB8)); // block sizes 256 / 2048
    id.append('\x01');     // framing
    // The zero is the stream version, and 2 marks the first page of a stream.
    QByteArray page("OggS\x00\x02", 6);
    page.append(QByteArray(8, '\0')); // granule position
    Put32(page, 0x46524c58);          // serial
    Put32(page, 0);                   // sequence
    Put32(page, 0);                   // CRC, filled below
    // One segment with its length, 30 bytes here. A length below 255 also tells the reader that
    // the packet ends there.
    page.append('\x01').append(char(id.size()));
    page.append(id);
    // The CRC covers the whole page with its own field still zero, so nothing may change
    // afterwards. The field lies at 22, after 6 + 8 + 4 + 4 bytes.
    const quint32 crc = OggCrc(page);
    QByteArray le;
    Put32(le, crc);
    page.replace(22, 4, le);
    return page;
}

// A box size includes its own eight-byte header: ftyp has 8 + 4 + 4 + 8 = 24 bytes, and free has 8
// + 8 = 16. Only the file type is declared; there is no track.
QByteArray Mp4() {
    QByteArray out;
    Put32BE(out, 24);
    out.append("ftypisom");
    Put32BE(out, 0x200);
    out.append("isommp41");
    Put32BE(out, 16);
    out.append("free");
    out.append(QByteArray(8, '\0'));
    return out;
}

// The segment length 0x0010 counts its own two bytes but not the marker before it. There is no
// image data between the two markers.
QByteArray Jpeg() {
    // Start of image, a JFIF marker segment and the end of image.
    QByteArray out("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    out.append("\xFF\xD9", 2);
    return out;
}

QByteArray U(const char* text) {
    return QByteArray(text);
}
} // namespace

// The common CRC-32 of ZIP, gzip and PNG: reflected, started with all ones and inverted at the
// end. "123456789" gives 0xCBF43926 and empty data gives 0. The table is built at the first call,
// and C++ makes that initialization safe between threads.
quint32 Crc32(const QByteArray& data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data)
        crc = table[(crc ^ quint8(c)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Writes each entry twice: a local header with the data, and a record in the central directory,
// which is gathered apart and appended at the end. Entries keep the order given. Sizes and offsets
// have 32 bits and the count 16, so neither 4 GB nor 65535 entries may be exceeded.
QByteArray Zip(const QList<std::pair<QString, QByteArray>>& entries) {
    QByteArray out, central;
    // The DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below:
    // 44, 1 and 1 make 0x5821.
    const quint16 date = quint16(((2024 - 1980) << 9) | (1 << 5) | 1);
    for (const auto& [name, data] : entries) {
        const QByteArray n = name.toUtf8();
        const quint32 crc = Crc32(data);
        // Taken before the local header is written, because the central record must point to its
        // first byte.
        const quint32 offset = quint32(out.size());
        Put32(out, 0x04034b50);
        // Version 2.0 needed, the flag for UTF-8 names, method 0 for stored, then time and date.
        for (quint16 v : {quint16(20), quint16(0x0800), quint16(0), quint16(0), date})
            Put16(out, v);
        Put32(out, crc);
        // Compressed and original size are equal, as the data is stored.
        Put32(out, quint32(data.size()));
        Put32(out, quint32(data.size()));
        Put16(out, quint16(n.size()));
        Put16(out, 0);
        out.append(n).append(data);
        Put32(central, 0x02014b50);
        // One value more than in the local header: the version that made the entry comes first.
        for (quint16 v : {quint16(20), quint16(20), quint16(0x0800), quint16(0), quint16(0), date})
            Put16(central, v);
        Put32(central, crc);
        Put32(central, quint32(data.size()));
        Put32(central, quint32(data.size()));
        for (quint16 v : {quint16(n.size()), quint16(0), quint16(0), quint16(0), quint16(0)})
            Put16(central, v);
        Put32(central, 0);
        Put32(central, offset);
        central.append(n);
    }
    // Must be read before the directory is appended, as this is where it will begin.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint16(entries.size()));
    Put16(out, quint16(entries.size()));
    Put32(out, quint32(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

// The header says deflate with no optional fields, and its time is zero. The CRC and the size at
// the end are of the original data, not of the blocks from Stored.
QByteArray Gzip(const QByteArray& data) {
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out.append(Stored(data));
    Put32(out, Crc32(data));
    Put32(out, quint32(data.size()));
    return out;
}

QByteArray Png(int width, int height) {
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with a filter byte, so 32 by 24 pixels give 24 * (1 + 96) = 2328 bytes.
        raw.append('\0'); // no filter
        // Red grows from left to right and green downwards, both from 0 to 255; blue stays at 160.
        // qMax avoids a division by zero for a single column or row.
        for (int x = 0; x < width; ++x)
            raw.append(char(x * 255 / qMax(1, width - 1)))
                .append(char(y * 255 / qMax(1, height - 1)))
                .append(char(160));
    }
    // Read as one number, 0x7801 is a multiple of 31, which zlib demands of its header. The
    // Adler-32 that follows the blocks is over the raw rows and big-endian.
    QByteArray zlib("\x78\x01", 2);
    zlib.append(Stored(raw));
    Put32BE(zlib, Adler32(raw));
    QByteArray ihdr;
    Put32BE(ihdr, quint32(width));
    Put32BE(ihdr, quint32(height));
    // Eight bits per channel, colour type 2 for RGB, the standard compression and filter methods,
    // no interlacing.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    PngChunk(out, "IHDR", ihdr);
    PngChunk(out, "IDAT", zlib);
    PngChunk(out, "IEND", QByteArray());
    return out;
}

// CreateDemo picks targets by their index here, so adding, removing or moving an entry changes
// which files a given seed links to. The folder at the end has no content of its own.
QList<TDemoFile> All() {
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    // The amounts use a decimal comma, so the columns are separated by semicolons.
    const QByteArray csv = QString::fromUtf8("Дата;Сумма;Получатель\n2024-01-15;1200,50;ООО "
                                             "\"Ромашка\"\n2024-02-01;830,00;ИП Иванов\n")
                               .toUtf8();
    return {
        {u("Заметки.txt"), u("Список дел на неделю:\n- позвонить в банк\n- отчёт\n").toUtf8()},
        {u("Счёт-фактура.pdf"), Pdf("Invoice 2024-017")},
        {u("Отчёт за квартал.odt"),
         OpenDocument("application/vnd.oasis.opendocument.text",
                      "<office:text><text:p>" + u("Отчёт за квартал").toUtf8() +
                          "</text:p></office:text>")},
        {u("Договор поставки.docx"), OfficeOpenXml(false)},
        {u("Бюджет.xlsx"), OfficeOpenXml(true)},
        {u("Смета.ods"),
         OpenDocument("application/vnd.oasis.opendocument.spreadsheet",
                      "<office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-row>"
                      "<table:table-cell><text:p>42</text:p></table:table-cell>"
                      "</table:table-row></table:table></office:spreadsheet>")},
        {u("Схема проезда.png"), Png(32, 24)},
        {u("Фото с отпуска.jpg"), Jpeg()},
        {u("Логотип.svg"),
         U("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "width=\"32\" height=\"32\"><circle cx=\"16\" cy=\"16\" r=\"14\" "
           "fill=\"#3a7\"/></svg>\n")},
        {u("Страница.html"), u("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                               "<title>Страница</title></head><body><p>Привет!</p></body></html>\n")
                                 .toUtf8()},
        {u("Мелодия.mp3"), Mp3()},
        {u("Запись.ogg"), Ogg()},
        {u("Видео.mp4"), Mp4()},
        {u("Архив.zip"), Zip({{"readme.txt", "Archived notes\n"}})},
        {u("Резервная копия.tar.gz"), Gzip(Tar(QStringLiteral("backup.txt"), "backup\n"))},
        {u("Выписка.csv"), csv},
        {u("Настройки.json"), U("{\n  \"theme\": \"dark\",\n  \"size\": 12\n}\n")},
        {u("Каталог.xml"), U("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog><item "
                             "id=\"1\"/></catalog>\n")},
        {u("расчёт.py"), U("#!/usr/bin/env python3\nprint(sum(range(10)))\n")},
        {u("запуск.sh"), U("#!/bin/sh\necho ready\n")},
        {u("Документы/"), QByteArray()},
    };
}
} // namespace DemoFiles
