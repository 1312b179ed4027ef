#include "jobs/clip/font_list.h"

#include "tool/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace yz {

namespace {

struct FontSetDeleter {
    void operator()(FcFontSet *set) const { FcFontSetDestroy(set); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// Languages whose family name the list prefers, best first: a font that names itself in
// Chinese is shown by that name (文泉驿微米黑 rather than WenQuanYi Micro Hei).
int languageRank(const QString &lang) {
    static const QStringList preferred = {QStringLiteral("zh-cn"), QStringLiteral("zh-sg"),
                                          QStringLiteral("zh-tw"), QStringLiteral("zh-hk"),
                                          QStringLiteral("zh-mo")};
    const int index = preferred.indexOf(lang.toLower());
    if (index >= 0)
        return index;
    return lang.startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? int(preferred.size()) : -1;
}

// The family to show for one face: the best Chinese name, else the first (fontconfig puts
// the English or default name first).
QString faceName(FcPattern *pattern) {
    QString first;
    QString best;
    int bestRank = -1;
    FcChar8 *family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(family));
        if (i == 0)
            first = name;
        FcChar8 *lang = nullptr;
        if (FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) != FcResultMatch)
            continue;
        const int rank = languageRank(QString::fromUtf8(reinterpret_cast<const char *>(lang)));
        if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
            best = name;
            bestRank = rank;
        }
    }
    return bestRank >= 0 ? best : first;
}

int faceIndex(FcPattern *pattern) {
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return index;
}

QString firstString(FcPattern *pattern, const char *object) {
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// Whether fontconfig counts Chinese (any of zh-cn, zh-tw, zh-hk …) among the face's languages.
bool drawsChinese(FcPattern *pattern) {
    FcLangSet *langs = nullptr;
    if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch || !langs)
        return false;
    return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8 *>("zh")) != FcLangDifferentLang;
}

// Lower is better when one face comes in several files: outline formats the subtitle filter
// draws best (TrueType, OpenType) before Type 1 and bitmap fonts.
int formatRank(FcPattern *pattern, const QString &file) {
    const QString format = firstString(pattern, FC_FONTFORMAT);
    if (format == QLatin1String("TrueType") || format == QLatin1String("CFF"))
        return 0;
    static const QStringList outlines = {QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc"),
                                         QStringLiteral("otc")};
    if (outlines.contains(fileExtension(file).toLower()))
        return 0;
    return format == QLatin1String("Type 1") ? 1 : 2;
}

// Whether the face has a glyph for every Latin letter and digit.
bool drawsLatin(FcPattern *pattern) {
    FcCharSet *chars = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &chars) != FcResultMatch || !chars)
        return false;
    for (FcChar32 c = '0'; c <= 'z'; ++c) {
        const bool wanted = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (wanted && !FcCharSetHasChar(chars, c))
            return false;
    }
    return true;
}

struct Face {
    int index;
    QString name;
    QString style;
    bool chinese;
    bool latin;
    int rank;
};

// Per file, the face with the lowest index: the file's first face (named instances of a
// variable font carry higher numbers). `onlyFile` names the file when the set is one file's.
QHash<QString, Face> firstFaces(FcFontSet *set, const QString &onlyFile = QString()) {
    QHash<QString, Face> faces;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern *pattern = set->fonts[i];
        QString file = onlyFile;
        if (file.isEmpty()) {
            FcChar8 *path = nullptr;
            if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch)
                continue;
            file = QFile::decodeName(reinterpret_cast<const char *>(path));
        }
        const int index = faceIndex(pattern);
        const auto found = faces.constFind(file);
        if (found != faces.constEnd() && found->index <= index)
            continue;
        const QString name = faceName(pattern);
        if (!name.isEmpty())
            faces.insert(file, {index, name, firstString(pattern, FC_STYLE), drawsChinese(pattern),
                                drawsLatin(pattern), formatRank(pattern, file)});
    }
    return faces;
}

// One entry per face (family and style): the same face in several files, as the URW fonts come
// in OpenType and Type 1, is offered once, from its best-ranked file (the first path on a tie).
void appendEntries(QList<FontEntry> &entries, const QHash<QString, Face> &faces) {
    QHash<QString, QString> bestFile; // face key -> file
    for (auto it = faces.constBegin(); it != faces.constEnd(); ++it) {
        const QString key = it->name + u'\n' + it->style;
        const auto taken = bestFile.constFind(key);
        if (taken != bestFile.constEnd()) {
            const Face &other = faces[*taken];
            if (other.rank < it->rank || (other.rank == it->rank && *taken < it.key()))
                continue;
        }
        bestFile.insert(key, it.key());
    }
    for (const QString &file : std::as_const(bestFile)) {
        const Face &face = faces[file];
        entries.append({face.name + u'(' + fileTitle(file) + u')', file, face.chinese, face.latin});
    }
}

// Fonts that can draw Chinese come first: subtitles are mostly Chinese, and when the saved font
// is missing the first entry is the one chosen, which should then be able to draw them. Among
// those, the ones that draw Latin letters and digits too lead: a Chinese face without them (Droid
// Sans Fallback) would draw "Hello 2024" as empty boxes.
void sortEntries(QList<FontEntry> &entries) {
    std::sort(entries.begin(), entries.end(), [](const FontEntry &a, const FontEntry &b) {
        if (a.chinese != b.chinese)
            return a.chinese;
        if (a.latin != b.latin)
            return a.latin;
        const int byEntry = a.entry.compare(b.entry, Qt::CaseInsensitive);
        return byEntry != 0 ? byEntry < 0 : a.file < b.file;
    });
}

// The faces of one file; none when it is no font.
FontSetPtr scanFile(const QString &file) {
    FontSetPtr set(FcFontSetCreate());
    const QByteArray name = QFile::encodeName(file);
    FcFileScan(set.get(), nullptr, nullptr, nullptr, reinterpret_cast<const FcChar8 *>(name.constData()),
               FcTrue);
    return set;
}

// The characters of `text` the set's first face has no glyph for (see missingGlyphs()).
QStringList missingIn(FcFontSet *set, const QString &text) {
    FcCharSet *chars = nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        // The file's first face: the one the subtitle filter opens.
        if (faceIndex(set->fonts[i]) == 0) {
            FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars);
            break;
        }
    }
    QStringList missing;
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control || missing.contains(character))
            continue;
        if (!chars || !FcCharSetHasChar(chars, c))
            missing.append(character);
    }
    return missing;
}

// Characters a colour emoji font is looked for first: the pictographs and the older symbols
// that emoji took over (weather, hearts, check marks, stars, clocks).
bool emojiLike(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
           (c >= 0x2300 && c <= 0x23FF);
}

// Characters that show nothing by themselves: they join, select or space others.
bool invisible(char32_t c) {
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control ||
           QChar::category(c) == QChar::Other_Format || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// Finds for a character the installed face fontconfig ranks first among those with a glyph for
// it (a colour face ranked first for an emoji), as a stand-in for the family `near` where one
// is given (its configured fallbacks lead). A face found for one character serves the next
// ones it has, so a word of another script costs one search, not one a letter.
class FaceFinder final {
public:
    explicit FaceFinder(const QString &near = QString()) : m_near(near) {}
    ~FaceFinder() {
        for (const Found &found : std::as_const(m_found))
            FcCharSetDestroy(found.chars);
    }
    FaceFinder(const FaceFinder &) = delete;
    FaceFinder &operator=(const FaceFinder &) = delete;

    /// The family of the face for `c`; empty when no installed font has a glyph for it.
    QString familyFor(char32_t c, bool colour) {
        for (const Found &found : std::as_const(m_found)) {
            if (FcCharSetHasChar(found.chars, c) && (found.colour || !colour))
                return found.family;
        }
        FcPattern *pattern = FcPatternCreate();
        if (!m_near.isEmpty())
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8 *>(m_near.toUtf8().constData()));
        FcCharSet *wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
        if (colour)
            FcPatternAddBool(pattern, FC_COLOR, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        const FontSetPtr sorted(FcFontSort(nullptr, pattern, FcFalse, nullptr, &result));
        FcPatternDestroy(pattern);
        for (int i = 0; sorted && i < sorted->nfont; ++i) {
            FcCharSet *has = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has ||
                !FcCharSetHasChar(has, c))
                continue;
            const QString family = firstString(sorted->fonts[i], FC_FAMILY);
            if (family.isEmpty())
                continue;
            FcBool isColour = FcFalse;
            FcPatternGetBool(sorted->fonts[i], FC_COLOR, 0, &isColour);
            m_found.append({family, FcCharSetCopy(has), isColour == FcTrue});
            return family;
        }
        return {};
    }

private:
    struct Found {
        QString family;
        FcCharSet *chars;
        bool colour;
    };
    const QString m_near;
    QList<Found> m_found;
};

} // namespace

QList<FontEntry> listFonts() {
    FcPattern *all = FcPatternCreate();
    FcObjectSet *wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_LANG,
                                           FC_CHARSET, FC_FONTFORMAT, nullptr);
    const FontSetPtr set(FcFontList(nullptr, all, wanted));
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(all);
    QList<FontEntry> entries;
    appendEntries(entries, firstFaces(set.get()));
    sortEntries(entries);
    return entries;
}

QList<FontEntry> listFonts(const QString &folder) {
    QHash<QString, Face> faces;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : files) {
        const QString file = QDir::toNativeSeparators(info.absoluteFilePath());
        faces.insert(firstFaces(scanFile(file).get(), file));
    }
    QList<FontEntry> entries;
    appendEntries(entries, faces);
    sortEntries(entries);
    return entries;
}

QString fontFaceName(const QString &file) {
    const QHash<QString, Face> faces = firstFaces(scanFile(file).get(), file);
    return faces.isEmpty() ? QString() : faces.constBegin()->name;
}

QStringList missingGlyphs(const QString &file, const QString &text) {
    return missingIn(scanFile(file).get(), text);
}

FontFaceName firstFaceName(const QString &file) {
    const FontSetPtr set = scanFile(file);
    for (int i = 0; set && i < set->nfont; ++i) {
        if (faceIndex(set->fonts[i]) == 0)
            return {firstString(set->fonts[i], FC_FAMILY), firstString(set->fonts[i], FC_STYLE)};
    }
    return {};
}

QStringList fallbackFamilies(const QString &file, const QString &text) {
    QStringList families;
    FaceFinder finder(firstFaceName(file).family);
    for (const QString &character : missingGlyphs(file, text)) {
        const char32_t c = character.toUcs4().value(0);
        const QString family = finder.familyFor(c, emojiLike(c));
        if (!family.isEmpty() && !families.contains(family))
            families.append(family);
    }
    return families;
}

QStringList charactersNoFontHas(const QStringList &characters) {
    QStringList none;
    FaceFinder finder;
    for (const QString &character : characters) {
        const QList<uint> codes = character.toUcs4();
        if (codes.size() != 1 || invisible(codes.first()))
            continue;
        if (finder.familyFor(codes.first(), false).isEmpty())
            none.append(character);
    }
    return none;
}

int findFontEntry(const QList<FontEntry> &fonts, const QString &prefix) {
    QStringList entries;
    entries.reserve(fonts.size());
    for (const FontEntry &font : fonts)
        entries.append(font.entry);
    return indexStartingWith(entries, prefix);
}

} // namespace yz
