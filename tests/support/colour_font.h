#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace yz::test {

/// Writes a colour bitmap font made as the distribution's colour emoji font is (PNG glyphs in
/// CBDT/CBLC tables, no outlines): each character a disc of its own colour (0xRRGGBB), named
/// `family`. Returns whether the file was written.
bool writeColourFont(const QString &path, const QString &family,
                     const QList<QPair<char32_t, quint32>> &glyphs);

/// Writes `folder`/fonts.conf: the system's font configuration with the fonts of `folder` added,
/// its cache written there (first of the cache folders, so no system cache takes it). Returns its path, for
/// FONTCONFIG_FILE (read once, before a program's first use of fontconfig).
QString writeFontConfigWith(const QString &folder);

} // namespace yz::test
