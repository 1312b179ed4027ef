#pragma once

#include <QList>
#include <QString>

namespace yz {

/// One font offered for the scrolling subtitle.
struct FontEntry {
    QString entry;        ///< face name + "(" + file title + ")", e.g. "文泉驿微米黑(wqy-microhei)"
    QString file;         ///< the font file's full path
    bool chinese = false; ///< the face can draw Chinese (fontconfig's languages include zh)
    bool latin = false;   ///< the face has every Latin letter and digit (A-Z, a-z, 0-9)

    friend bool operator==(const FontEntry &, const FontEntry &) = default;
};

/// The fonts the system knows (through fontconfig), one entry per face: a face installed in
/// several files (OpenType, Type 1 …) is listed once, from its best-suited file. Fonts that can
/// draw Chinese come first, and among them those that also draw Latin letters and digits, so
/// that the first entry (the choice when no font was saved) draws mixed text such as
/// "Hello 频道 2024"; each group sorted by entry. A file holding several faces shows its first.
/// Blocks for as long as fontconfig takes; call it off the UI thread.
QList<FontEntry> listFonts();

/// The fonts among the files directly inside `folder`; files that are no fonts are left out.
QList<FontEntry> listFonts(const QString &folder);

/// The face name of a font file's first face, in Chinese where the font names itself so;
/// empty when the file is no font.
QString fontFaceName(const QString &file);

/// The characters of `text` the font file's first face (the face the subtitle filter draws
/// with) has no glyph for, each once, in the order they first appear; blanks and control
/// characters are not counted. Every character when the file is no font.
QStringList missingGlyphs(const QString &file, const QString &text);

/// What the subtitle filter makes of a text with a font file's first face.
struct FontFaceCheck {
    QString face;        ///< as fontFaceName(); empty when the file is no font
    QStringList missing; ///< as missingGlyphs()
};
/// fontFaceName() and missingGlyphs() from one reading of the file.
FontFaceCheck checkFontFace(const QString &file, const QString &text);

/// Index of the first entry whose text begins with `prefix`, case ignored; -1 when none.
int findFontEntry(const QList<FontEntry> &fonts, const QString &prefix);

} // namespace yz
