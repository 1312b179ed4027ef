/*
 * Draws a subtitle the chosen font cannot fully render by running a separate text-painter program,
 * reads back its measurements, and builds the overlay that places the picture where the subtitle
 * filter would draw the text. makeSubtitlePicture ties the steps together: it resolves the painter
 * with textPainterPath, builds its arguments with textPictureLine, runs it, parses the report with
 * readTextPicture and stamps the result with subtitlePictureKey. The painter override is shared
 * state, and a mutex serializes its reads and writes.
 */
#include "jobs/clip/subtitle_picture.h"

#include "jobs/clip/clip_values.h"
#include "jobs/clip/font_list.h"
#include "tool/path_helpers.h"
#include "tool/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cmath>

namespace yz {

namespace {

#ifdef Q_OS_WIN
const QString kPainterName = QStringLiteral("yanzhou-draw-text.exe");
#else
const QString kPainterName = QStringLiteral("yanzhou-draw-text");
#endif

QMutex &painterLock() {
    static QMutex m;
    return m;
}

QString &painterOverride() {
    static QString program;
    return program;
}

// What is subtracted from a position to place the picture: "-6", "+3", or nothing for 0.
QString less(int origin) {
    // The overlay's x is the filter's x minus originX, so origin 6 gives "-6" and origin -3 gives
    // "+3"; the picture shifts so that its text origin lands where the text would start.
    if (origin == 0)
        return {};
    return origin > 0 ? u'-' + QString::number(origin) : u'+' + QString::number(-origin);
}

// The painter's last words when it failed: the last line it printed.
QString lastLine(const QString &output) {
    // Any run of CR and LF splits, so Windows line endings and carriage-return progress leave no
    // empty entries; the loop then walks from the last line back.
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        // Qt's own notes on the environment say nothing about the text.
        if (!line.isEmpty() && !line.startsWith(QLatin1String("QStandardPaths:")))
            return line;
    }
    return {};
}

} // namespace

QString textPainterPath() {
    {
        QMutexLocker locker(&painterLock());
        if (!painterOverride().isEmpty())
            return painterOverride();
    }
    // Without a QCoreApplication the folder stays empty, and the installed-folder lookup below is
    // skipped.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    const QString beside = joinPath(folder, kPainterName);
    if (QFileInfo(beside).isFile())
        return beside;
#ifdef YANZHOU_HELPERDIR_FROM_BINDIR
    // An installed program: bin/yanzhou-cli finds libexec/yanzhou/yanzhou-draw-text.
    const QString installed = QDir::cleanPath(
        joinPath(joinPath(folder, QStringLiteral(YANZHOU_HELPERDIR_FROM_BINDIR)), kPainterName));
    if (!folder.isEmpty() && QFileInfo(installed).isFile())
        return installed;
#endif
    // When neither file exists, the path beside the program is still returned, so a failed run
    // names that location in its message.
    return beside;
}

void setTextPainterPath(const QString &program) {
    QMutexLocker locker(&painterLock());
    painterOverride() = program;
}

int subtitlePixelSize(const QString &fontSize) {
    double size = 0;
    // Text that is not a number, and sizes below 1, fall back to 35 pixels; trunc drops the
    // fraction, so "28.9" gives 28.
    if (!readDecimal(fontSize.trimmed(), &size) || size < 1)
        return 35;
    return static_cast<int>(std::trunc(size));
}

QString subtitlePictureKey(const SubtitleStyle &style, const QString &fontFile) {
    // Speed, direction and the bottom margin stay out of the key because the overlay applies them;
    // two styles differing only in those give the same key.
    return QStringList{fontFile, QString::number(subtitlePixelSize(style.fontSize)), hexColour(style.colour),
                       style.shadow.trimmed(), style.text}
        .join(u'\n');
}

ArgLine textPictureLine(const SubtitleStyle &style, const QString &fontFile, const QString &out) {
    ArgLine line;
    line.opts(QStringLiteral("--font")).path(fontFile);
    line.opts(QStringLiteral("--size")).arg(QString::number(subtitlePixelSize(style.fontSize)));
    line.opts(QStringLiteral("--colour")).arg(hexColour(style.colour));
    line.opts(QStringLiteral("--shadow")).arg(style.shadow.trimmed());
    // An empty `out` makes this a measuring run that writes no file.
    if (!out.isEmpty())
        line.opts(QStringLiteral("--out")).path(out);
    // After "--" a text that begins with a dash is still the text.
    return line.opts(QStringLiteral("--")).arg(style.text);
}

std::optional<SubtitlePicture> readTextPicture(const QString &output) {
    static const QRegularExpression report(
        QStringLiteral("^text-picture text-width=(-?\\d+) line-height=(-?\\d+) origin-x=(-?\\d+) "
                       "origin-y=(-?\\d+)\\s*$"),
        QRegularExpression::MultilineOption);
    // MultilineOption lets ^ and $ anchor on any line, so the report is found among other output;
    // without it, the run yields nothing even if it exited successfully.
    const QRegularExpressionMatch m = report.match(output);
    if (!m.hasMatch())
        return std::nullopt;
    SubtitlePicture picture;
    picture.textWidth = m.captured(1).toInt();
    picture.lineHeight = m.captured(2).toInt();
    picture.originX = m.captured(3).toInt();
    picture.originY = m.captured(4).toInt();
    return picture;
}

SubtitlePictureResult makeSubtitlePicture(const SubtitleStyle &style, const QString &fontFile,
                                          const QString &out, ToolRunGroup *group) {
    return makeSubtitlePicture(style, fontFile, out,
                               [group](const QString &program, const ArgLine &line, QString *output) {
                                   return runToolJoined(program, line, {}, output, group);
                               });
}

SubtitlePictureResult makeSubtitlePicture(const SubtitleStyle &style, const QString &fontFile,
                                          const QString &out, const ToolRun &run) {
    SubtitlePictureResult made;
    const QString program = textPainterPath();
    QString output;
    const ToolResult result = run(program, textPictureLine(style, fontFile, out), &output);
    const std::optional<SubtitlePicture> read = readTextPicture(output);
    // A file counts only when it has a nonzero size, and QFileInfo reports 0 for a missing file; a
    // measuring run (empty `out`) skips this check.
    if (result.succeeded() && read && (out.isEmpty() || QFileInfo(out).size() > 0)) {
        made.picture = *read;
        made.picture.file = out;
        made.picture.key = subtitlePictureKey(style, fontFile);
        return made;
    }
    // A missing program is reported first. Next comes the painter's last line, but only when the
    // run failed and printed something. A run that succeeded without a readable report falls
    // through to the general message.
    if (result.end == ToolResult::End::Missing)
        made.problem = QStringLiteral("找不到绘制字幕的程序“%1”。").arg(program);
    else if (const QString said = lastLine(output); !said.isEmpty() && !result.succeeded())
        made.problem = QStringLiteral("无法绘制字幕：%1").arg(said);
    else
        made.problem = QStringLiteral("无法绘制字幕。");
    return made;
}

bool subtitleNeedsPicture(const ClipOptions &options) {
    // Subtitles must be on and a font file set; a non-empty result from missingGlyphs means at
    // least one character has no glyph in that font.
    return options.subtitle && !options.fontFile.isEmpty() &&
           !missingGlyphs(options.fontFile, options.subtitleText).isEmpty();
}

QString overlayFormat(const QString &pixelFormat) {
    // "yuv420p10le", "yuvj422p", "nv12", "gbrp", "rgb24" …: the sampling, then the depth.
    static const QRegularExpression deep(QStringLiteral("(p(9|1[0-6])(le|be)?$)|(^p01[026])"));
    const QString f = pixelFormat.trimmed().toLower();
    const bool high = deep.match(f).hasMatch();
    // The 4:2:2 and 4:4:4 checks come before the 4:2:0 test; 4:4:4 returns "yuv444" whatever its
    // depth. An 8-bit 4:2:0 or unrecognised format returns empty.
    if (f.startsWith(QLatin1String("yuv422")) || f.startsWith(QLatin1String("yuvj422")))
        return high ? QStringLiteral("yuv422p10") : QStringLiteral("yuv422");
    if (f.startsWith(QLatin1String("yuv444")) || f.startsWith(QLatin1String("yuvj444")))
        return QStringLiteral("yuv444");
    if (f.startsWith(QLatin1String("gbr")) || f.startsWith(QLatin1String("rgb")) ||
        f.startsWith(QLatin1String("bgr")) || f.startsWith(QLatin1String("argb")) ||
        f.startsWith(QLatin1String("abgr")))
        return QStringLiteral("rgb");
    if (high && (f.startsWith(QLatin1String("yuv420")) || f.startsWith(QLatin1String("p010")) ||
                 f.startsWith(QLatin1String("p016"))))
        return QStringLiteral("yuv420p10");
    return {};
}

QString subtitleOverlayFilter(const SubtitleStyle &style, const SubtitlePicture &picture,
                              const QString &pixelFormat) {
    const QString tw = QString::number(picture.textWidth);
    // The comma is escaped so that the graph parser keeps it inside mod(). The position wraps once
    // the text has travelled W+tw pixels: with W=1920, tw=300 and speed 2, it wraps at n=1111,
    // since 2*1110=2220.
    const QString motion = style.speed + QStringLiteral("*(n-1)\\,W+") + tw;
    // Moving left, x runs from W down to -tw; any other direction runs from -tw up to W.
    const QString x = style.direction == QStringLiteral("向左")
                          ? QString(QStringLiteral("(W-mod(") + motion + QStringLiteral("))"))
                          : QString(QStringLiteral("(mod(") + motion + QStringLiteral(")-") + tw + u')');
    const QString format = overlayFormat(pixelFormat);
    // H-line_h-bottom is the top of the text line, leaving the line's bottom `bottom` pixels above
    // the frame's edge; less(originY) then lifts the picture so its line top lands there. The
    // format is appended only when non-empty.
    return QStringLiteral("overlay=x=") + x + less(picture.originX) + QStringLiteral(":y=H-") +
           QString::number(picture.lineHeight) + u'-' + style.bottom + less(picture.originY) +
           (format.isEmpty() ? QString() : QStringLiteral(":format=") + format);
}

} // namespace yz
