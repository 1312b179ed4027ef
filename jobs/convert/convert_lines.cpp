/*
 * Builds the conversion tool's argument lines and names their outputs. convertLine asks
 * convertLineKind for the form of line, then hands off to the matching builder. convertTarget
 * builds an output path and lengthens its name with "_new" until it clashes with neither the
 * source nor any taken path.
 */
#include "jobs/convert/convert_lines.h"

#include "tool/path_helpers.h"

namespace yz {

namespace {

// Appended to the title for outputs beside their source, and again on every clash.
const QString kNewSuffix = QStringLiteral("_new");

// A folder typed the Windows way keeps its backslashes; everything else joins with '/'.
QString inFolder(const QString &folder, const QString &name) {
    // A folder that already ends in a separator takes the name directly, so no separator is
    // doubled.
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    // "C:\out" gives "C:\out\clip", while "C:\out/x" (mixed) or "/out" joins with '/'.
    const bool windowsStyle = folder.contains(u'\\') && !folder.contains(u'/');
    return folder + (windowsStyle ? u'\\' : u'/') + name;
}

} // namespace

bool needsGeneratedTimestamps(const QString &format) {
    return format.compare(QStringLiteral("mkv"), Qt::CaseInsensitive) == 0;
}

ConvertLineKind convertLineKind(const QString &source, const QString &format) {
    const QString f = format.toLower();
    const QString ext = fileExtension(source).toLower();
    // TS is tested first, so an MP3 source converted to TS still gets the video copy, not a forced
    // format.
    if (f == QLatin1String("ts") || ext == QLatin1String(".ts"))
        return ConvertLineKind::VideoCopy;
    // A WMV or MP3 source is forced into the format even when the target is a video container.
    if (f == QLatin1String("mp3") || ext == QLatin1String(".mp3") || ext == QLatin1String(".wmv"))
        return ConvertLineKind::ForcedFormat;
    return ConvertLineKind::StreamCopy;
}

ArgLine videoCopyLine(const QString &source, const QString &output, bool genpts) {
    ArgLine line;
    // The flag must come before "-i" to act on the input.
    if (genpts)
        line.opts(QStringLiteral("-fflags +genpts"));
    return line.opts(QStringLiteral("-i"))
        .path(shortForm(source))
        .opts(QStringLiteral("-vcodec copy -y"))
        .path(shortForm(output));
}

ArgLine forcedFormatLine(const QString &source, const QString &format, const QString &output) {
    return ArgLine()
        .opts(QStringLiteral("-i"))
        .path(shortForm(source))
        .opts(QStringLiteral("-f"))
        .arg(format)
        .path(shortForm(output));
}

ArgLine streamCopyLine(const QString &source, const QString &output, bool aacHeaderFilter, bool genpts) {
    ArgLine line;
    line.opts(QStringLiteral("-threads 0"));
    if (genpts)
        line.opts(QStringLiteral("-fflags +genpts"));
    return line.opts(QStringLiteral("-i"))
        .path(shortForm(source))
        .opts(aacHeaderFilter ? QStringLiteral("-c copy -y -bsf:a aac_adtstoasc")
                              : QStringLiteral("-c copy -y"))
        .path(shortForm(output));
}

ArgLine convertLine(const QString &source, const QString &format, const QString &output,
                    bool aacHeaderFilter) {
    // Computed for every kind, but the forced-format line ignores it.
    const bool genpts = needsGeneratedTimestamps(format);
    switch (convertLineKind(source, format)) {
    case ConvertLineKind::VideoCopy:
        return videoCopyLine(source, output, genpts);
    case ConvertLineKind::ForcedFormat:
        return forcedFormatLine(source, format, output);
    case ConvertLineKind::StreamCopy:
        break;
    }
    return streamCopyLine(source, output, aacHeaderFilter, genpts);
}

QString convertTarget(const QString &source, const ConvertOptions &options, const PathSet &taken) {
    const QString title = fileTitle(source);
    QString base =
        options.beside ? parentFolder(source) + title + kNewSuffix : inFolder(options.folder, title);
    QString target = base + u'.' + options.format;
    // With base "a_new" and "a_new.mp4" taken, this tries "a_new_new.mp4". Each pass lengthens the
    // name, so the loop ends on a finite set.
    while (samePath(target, source) || taken.contains(target)) {
        base += kNewSuffix;
        target = base + u'.' + options.format;
    }
    return target;
}

// Copies the list into a set on each call, so batches should keep one PathSet.
QString convertTarget(const QString &source, const ConvertOptions &options, const QStringList &taken) {
    PathSet set;
    for (const QString &path : taken)
        set.insert(path);
    return convertTarget(source, options, set);
}

} // namespace yz
