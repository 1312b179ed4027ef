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

struct Face {
    int index;
    QString name;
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
            faces.insert(file, {index, name});
    }
    return faces;
}

void appendEntries(QList<FontEntry> &entries, const QHash<QString, Face> &faces) {
    for (auto it = faces.constBegin(); it != faces.constEnd(); ++it)
        entries.append({it->name + u'(' + fileTitle(it.key()) + u')', it.key()});
}

// Fonts named in Chinese (CJK) characters come first: subtitles are mostly Chinese, and when the saved font
// is missing the first entry is the one chosen, which should then be able to draw them.
bool chineseNamed(const FontEntry &font) {
    return !font.entry.isEmpty() && font.entry.at(0).unicode() >= 0x2E80;
}

void sortEntries(QList<FontEntry> &entries) {
    std::sort(entries.begin(), entries.end(), [](const FontEntry &a, const FontEntry &b) {
        if (chineseNamed(a) != chineseNamed(b))
            return chineseNamed(a);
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

} // namespace

QList<FontEntry> listFonts() {
    FcPattern *all = FcPatternCreate();
    FcObjectSet *wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FAMILYLANG, nullptr);
    const FontSetPtr set(FcFontList(nullptr, all, wanted));
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(all);
    QList<FontEntry> entries;
    appendEntries(entries, firstFaces(set.get()));
    sortEntries(entries);
    return entries;
}

QList<FontEntry> listFonts(const QString &folder) {
    QList<FontEntry> entries;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : files) {
        const QString file = QDir::toNativeSeparators(info.absoluteFilePath());
        appendEntries(entries, firstFaces(scanFile(file).get(), file));
    }
    sortEntries(entries);
    return entries;
}

QString fontFaceName(const QString &file) {
    const QHash<QString, Face> faces = firstFaces(scanFile(file).get(), file);
    return faces.isEmpty() ? QString() : faces.constBegin()->name;
}

int findFontEntry(const QList<FontEntry> &fonts, const QString &prefix) {
    QStringList entries;
    entries.reserve(fonts.size());
    for (const FontEntry &font : fonts)
        entries.append(font.entry);
    return indexStartingWith(entries, prefix);
}

} // namespace yz
