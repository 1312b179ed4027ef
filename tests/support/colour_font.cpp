/*
 * Builds in memory a small OpenType font whose glyphs are PNG pictures kept in CBDT/CBLC tables
 * with no outlines, and writes a fontconfig file that adds a folder's fonts to the system's. Bytes
 * gathers big-endian fields; discPng draws each glyph as a PNG through pngChunk and crc32;
 * writeColourFont fills one Bytes per table, sorts the tables by tag and lays out the table
 * directory with tableChecksum and padded offsets. Glyph ids follow the order of the given list:
 * the character at index i maps to glyph i + 1 in cmap, its picture is the i-th image in CBDT and
 * the i-th offset in CBLC.
 */
#include "support/colour_font.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace yz::test {

namespace {

// Big-endian fields, as every table of a font file has them.
struct Bytes {
    // The bytes written so far; table and chunk lengths are read from its size.
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v) {
        u8(quint8(v >> 8));
        u8(quint8(v & 0xFF));
    }
    // Signed values go out as two's complement, so -200 becomes the bytes 0xFF 0x38.
    void i16(qint16 v) { u16(quint16(v)); }
    void u32(quint32 v) {
        u16(quint16(v >> 16));
        u16(quint16(v & 0xFFFF));
    }
    void raw(const QByteArray &bytes) { data.append(bytes); }
};

// The CRC-32 that PNG chunks carry, reckoned bit by bit without a lookup table; starting from all
// ones and inverting the result are both part of that checksum.
quint32 crc32(const QByteArray &bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        c ^= quint8(b);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void pngChunk(Bytes &png, const char *type, const QByteArray &body) {
    // The length counts only the body, while the CRC covers the four type letters and the body
    // together.
    png.u32(quint32(body.size()));
    const QByteArray typed = QByteArray(type, 4) + body;
    png.raw(typed);
    png.u32(crc32(typed));
}

// A side x side RGBA PNG: a disc of one colour on transparency.
QByteArray discPng(int side, quint32 rgb) {
    QByteArray rows;
    const double r = side / 2.0;
    for (int y = 0; y < side; ++y) {
        rows.append(char(0)); // no filter
        for (int x = 0; x < side; ++x) {
            // A pixel is opaque when its centre lies at least half a pixel inside the circle's
            // edge: for side 64 (r = 32), pixel (0, 31) has its centre 31.504 from the middle and
            // stays clear, while pixel (1, 31) at 30.504 is filled.
            const bool inside = std::hypot(x + 0.5 - r, y + 0.5 - r) <= r - 0.5;
            // The colour is written even for transparent pixels; only alpha tells them apart.
            rows.append(char((rgb >> 16) & 0xFF));
            rows.append(char((rgb >> 8) & 0xFF));
            rows.append(char(rgb & 0xFF));
            rows.append(char(inside ? 0xFF : 0));
        }
    }
    Bytes png;
    png.raw(QByteArray("\x89PNG\r\n\x1a\n", 8));
    Bytes header;
    header.u32(quint32(side));
    header.u32(quint32(side));
    for (const quint8 v : {8, 6, 0, 0, 0}) // 8 bits, RGBA, deflate, no filter, no interlace
        header.u8(v);
    pngChunk(png, "IHDR", header.data);
    pngChunk(png, "IDAT", qCompress(rows).mid(4)); // the zlib stream without Qt's length prefix
    pngChunk(png, "IEND", QByteArray());
    return png.data;
}

// Sums the table as big-endian 32-bit words after padding it with zeros to a multiple of four; the
// sum wraps modulo 2^32 through unsigned overflow.
quint32 tableChecksum(QByteArray table) {
    while (table.size() % 4)
        table.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4)
        sum += qFromBigEndian<quint32>(table.constData() + i);
    return sum;
}

} // namespace

bool writeColourFont(const QString &path, const QString &family,
                     const QList<QPair<char32_t, quint32>> &glyphs) {
    const int ppem = 64; // the one strike's size; the glyphs are scaled from it
    const quint16 upem = 1024;
    // Glyph ids run from 1 to glyphs.size(), so every table that counts glyphs (hhea, maxp, hmtx)
    // counts one more than the list.
    const auto numGlyphs = quint16(glyphs.size() + 1); // glyph 0 stays empty
    QList<QPair<QByteArray, QByteArray>> tables;

    Bytes head;
    for (const quint32 v : {0x00010000u, 0x00010000u, 0u, 0x5F0F3CF5u})
        head.u32(v);
    head.u16(0x000B);
    head.u16(upem);
    for (int i = 0; i < 4; ++i) // created, modified
        head.u32(0);
    for (const qint16 v : {qint16(0), qint16(-200), qint16(upem), qint16(upem - 200)})
        head.i16(v);
    for (const quint16 v : {0, 8, 2, 0, 0}) // style, smallest size, direction, loca, glyph format
        head.u16(v);
    tables.append({"head", head.data});

    Bytes hhea;
    hhea.u32(0x00010000);
    for (const qint16 v : {qint16(upem - 200), qint16(-200), qint16(0)})
        hhea.i16(v);
    hhea.u16(upem);
    for (const int v : {0, 0, int(upem), 1, 0, 0, 0, 0, 0, 0, 0})
        hhea.i16(qint16(v));
    hhea.u16(numGlyphs);
    tables.append({"hhea", hhea.data});

    Bytes maxp; // version 0.5: no outlines
    maxp.u32(0x00005000);
    maxp.u16(numGlyphs);
    tables.append({"maxp", maxp.data});

    Bytes hmtx;
    // Every glyph, the empty one included, gets the same advance of one em and no left bearing.
    for (int i = 0; i < numGlyphs; ++i) {
        hmtx.u16(upem);
        hmtx.i16(0);
    }
    tables.append({"hmtx", hmtx.data});

    // Characters beyond the basic plane need a format 12 map, for Unicode (0,4) and Windows (3,10).
    Bytes map;
    map.u16(12);
    map.u16(0);
    // The subtable's length is its 16-byte header plus 12 bytes a group; three characters give 52.
    map.u32(quint32(16 + 12 * glyphs.size()));
    map.u32(0);
    map.u32(quint32(glyphs.size()));
    // One group per character, start and end the same code point, mapped to glyph i + 1.
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        map.u32(glyphs[i].first);
        map.u32(glyphs[i].first);
        map.u32(quint32(i + 1));
    }
    Bytes cmap;
    // Both encoding records point at offset 20, just past the 4-byte header and the two 8-byte
    // records, so they share one subtable.
    for (const quint16 v : {0, 2, 0, 4})
        cmap.u16(v);
    cmap.u32(20);
    cmap.u16(3);
    cmap.u16(10);
    cmap.u32(20);
    cmap.raw(map.data);
    tables.append({"cmap", cmap.data});

    // The last entry drops blanks from the family, so a family "Test Colour" is written there as
    // "TestColour".
    const QList<QPair<quint16, QString>> names = {
        {1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, QString(family).remove(u' ')}};
    Bytes name;
    Bytes strings;
    name.u16(0);
    name.u16(quint16(names.size()));
    // Strings start after the 6-byte header and 12 bytes for each record; each record's offset is
    // counted from that start.
    name.u16(quint16(6 + 12 * names.size()));
    for (const auto &[id, text] : names) {
        Bytes utf16;
        // Each QChar is one UTF-16 unit written big-endian, so a character outside the basic plane
        // goes out as its surrogate pair, and the record's length is in bytes.
        for (const QChar c : text)
            utf16.u16(c.unicode());
        for (const quint16 v : {quint16(3), quint16(1), quint16(0x409), id, quint16(utf16.data.size()),
                                quint16(strings.data.size())})
            name.u16(v);
        strings.raw(utf16.data);
    }
    name.raw(strings.data);
    tables.append({"name", name.data});

    Bytes post; // version 3: no glyph names
    post.u32(0x00030000);
    for (int i = 0; i < 7; ++i)
        post.u32(0);
    tables.append({"post", post.data});

    Bytes os2; // version 4
    for (const quint16 v : {quint16(4), upem, quint16(400), quint16(5), quint16(0)})
        os2.u16(v);
    for (int i = 0; i < 11; ++i) // sub- and superscript, strikeout, family class
        os2.i16(0);
    for (int i = 0; i < 10; ++i) // PANOSE
        os2.u8(0);
    for (int i = 0; i < 4; ++i) // Unicode ranges
        os2.u32(0);
    os2.raw("NONE");
    for (const quint16 v : {quint16(0x40), quint16(0xFFFF), quint16(0xFFFF), quint16(upem - 200),
                            quint16(-200), quint16(0), quint16(upem - 200), quint16(200)})
        os2.u16(v);
    for (int i = 0; i < 2; ++i) // code page ranges
        os2.u32(0);
    for (int i = 0; i < 5; ++i) // x height, cap height, default and break characters, context
        os2.u16(0);
    tables.append({"OS/2", os2.data});

    // The glyphs: small metrics, the PNG's length, the PNG (image format 17).
    Bytes cbdt;
    cbdt.u16(3);
    cbdt.u16(0);
    QList<quint32> offsets;
    for (const auto &glyph : glyphs) {
        // Offsets are measured from the start of CBDT, its 4-byte header included, so the first
        // glyph's is 4.
        offsets.append(quint32(cbdt.data.size()));
        const QByteArray png = discPng(ppem, glyph.second);
        // 64 * 4 / 5 truncates to 51, the same bearing above the baseline that CBLC's line metrics
        // use as ascender.
        for (const int v : {ppem, ppem, 0, ppem * 4 / 5, ppem}) // height, width, bearings, advance
            cbdt.u8(quint8(v));
        cbdt.u32(quint32(png.size()));
        cbdt.raw(png);
    }
    // A last offset past the final image lets the format 1 index give each glyph's size as the
    // difference of neighbouring offsets, so n glyphs need n + 1 entries.
    offsets.append(quint32(cbdt.data.size()));
    tables.append({"CBDT", cbdt.data});

    // One strike with one index subtable (format 1) over glyphs 1 to n.
    Bytes cblc;
    cblc.u16(3);
    cblc.u16(0);
    cblc.u32(1);
    // The index subtable: an 8-byte header and n + 1 four-byte offsets.
    const auto subtableSize = quint32(8 + 4 * (glyphs.size() + 1));
    // The subtable array starts after the 8-byte CBLC header and the 48-byte size record written
    // below; the indexed size adds the array's single 8-byte entry to the subtable.
    for (const quint32 v : {8u + 48u, 8u + subtableSize, 1u, 0u})
        cblc.u32(v);
    for (int direction = 0; direction < 2; ++direction) {
        // Ascender 51, descender -64 / 5 = -12 by truncation, widest glyph 64, the rest zero;
        // written the same for horizontal and vertical lines.
        for (const int v : {ppem * 4 / 5, -ppem / 5, ppem, 0, 0, 0, 0, 0, 0, 0, 0, 0})
            cblc.u8(quint8(qint8(v)));
    }
    cblc.u16(1);
    cblc.u16(quint16(glyphs.size()));
    for (const int v : {ppem, ppem, 32, 1}) // sizes, 32 bits a pixel, horizontal
        cblc.u8(quint8(v));
    cblc.u16(1);
    cblc.u16(quint16(glyphs.size()));
    // Offset of the subtable from the start of the subtable array, which holds just this 8-byte
    // entry.
    cblc.u32(8);
    cblc.u16(1);
    cblc.u16(17);
    cblc.u32(0);
    for (const quint32 offset : offsets)
        cblc.u32(offset);
    tables.append({"CBLC", cblc.data});

    // The table directory lists tags in ascending byte order, which puts the upper-case tags
    // (CBDT, CBLC, OS/2) before the lower-case ones.
    std::sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto count = quint16(tables.size());
    quint16 range = 1;
    quint16 selector = 0;
    // Largest power of two not above the table count: the ten tables here give range 8 and
    // selector 3, hence a search range of 128 and a range shift of 32.
    while (range * 2 <= count) {
        range *= 2;
        ++selector;
    }
    Bytes font;
    font.u32(0x00010000);
    for (const quint16 v : {count, quint16(range * 16), selector, quint16(count * 16 - range * 16)})
        font.u16(v);
    // The first table follows the 12-byte header and one 16-byte record per table.
    auto offset = quint32(12 + 16 * count);
    QByteArray body;
    for (const auto &[tag, table] : tables) {
        font.raw(tag);
        font.u32(tableChecksum(table));
        font.u32(offset);
        font.u32(quint32(table.size()));
        // Each table starts on a four-byte boundary; the recorded length stays the unpadded one,
        // while the next offset moves past the padding.
        QByteArray padded = table;
        while (padded.size() % 4)
            padded.append('\0');
        body += padded;
        offset += quint32(padded.size());
    }
    font.raw(body);
    QFile file(path);
    // False when the file cannot be opened or fewer bytes were written than built.
    return file.open(QIODevice::WriteOnly) && file.write(font.data) == font.data.size();
}

QString writeFontConfigWith(const QString &folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("fonts.conf"));
    // The folder's path is made absolute and escaped for XML, so a relative path or one holding &
    // or < still reads as intended.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                       "<fontconfig>\n"
                       "  <cachedir>%1/cache</cachedir>\n"
                       "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                       "  <dir>%1</dir>\n"
                       "</fontconfig>\n")
            .arg(QDir(folder).absolutePath().toHtmlEscaped());
    QFile file(path);
    // An empty path tells the caller the file could not be written.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return {};
    return path;
}

} // namespace yz::test
