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

/// The family and style of a font file's first face by the names the font gives first (its
/// default, mostly English names: "WenQuanYi Micro Hei", "Regular"); empty when it is no font.
struct FontFaceName {
    QString family;
    QString style;
};
FontFaceName firstFaceName(const QString &file);

/// For the characters of `text` the font file's first face has no glyph for, the families of
/// installed fonts that have them: for each character the family fontconfig ranks first among
/// the fonts that have it (a colour face first for an emoji), each family once, in the order
/// the characters need them.
QStringList fallbackFamilies(const QString &file, const QString &text);

/// The characters among `characters` that no installed font has a glyph for, in their order.
/// Characters that show nothing by themselves (blanks, joiners, variation selectors) are not
/// counted.
QStringList charactersNoFontHas(const QStringList &characters);

/// Index of the first entry whose text begins with `prefix`, case ignored; -1 when none.
int findFontEntry(const QList<FontEntry> &fonts, const QString &prefix);

} // namespace yz
