#include "jobs/merge/merge_lines.h"

#include "tool/path_helpers.h"

#include <QSaveFile>

namespace yz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The video options every encoded piece shares. The colour range is set outright: ranges left
// unspecified in one piece and "tv" in another give different stream headers, and a stream
// copy keeps only the first piece's headers.
QString videoFormatOptions(const PieceFormat &format) {
    return QStringLiteral("-pix_fmt %1 -color_range tv -r %2").arg(format.pixelFormat, format.frameRate);
}

// Plain PCM in the work files: a compressed track carries its encoder's priming before the
// first sample and pads its last frame, so every join would move the audio against the video
// and let two pieces' sound overlap. The final conversion encodes it for the container.
QString audioFormatOptions(const PieceFormat &format) {
    return QStringLiteral("-c:a pcm_s16le -ar %1 -ac %2").arg(format.sampleRate).arg(format.channels);
}

} // namespace

QString evenSizeFilter() {
    return QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
}

QString squarePixelsFilter() {
    // The small addition keeps a width the aspect makes whole (720 x 64/45 = 1024) from falling
    // a pixel short by rounding.
    return QStringLiteral("scale=trunc(iw*sar/2+0.001)*2:trunc(ih/2)*2,setsar=1");
}

QString fitFilter(QSize size) {
    const QString w = QString::number(size.width());
    const QString h = QString::number(size.height());
    return QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease:force_divisible_by=2,"
                          "pad=%1:%2:(ow-iw)/2:(oh-ih)/2,setsar=1:1")
        .arg(w, h);
}

QSize evenSize(QSize size) {
    return QSize(size.width() / 2 * 2, size.height() / 2 * 2);
}

QString normalisedPath(const QString &work, int n) {
    return work + QString::number(n) + QStringLiteral(".mkv");
}

QString scaledPath(const QString &work, int n) {
    return work + QString::number(n) + QStringLiteral("a.mkv");
}

QString fileListPath(const QString &work) {
    return work + QStringLiteral("filelist.txt");
}

QString listOutputPath(const QString &work) {
    return work + QStringLiteral("output.mkv");
}

QString pairListPath(const QString &secondWork) {
    return secondWork + QStringLiteral("list.txt");
}

ArgLine normaliseLine(const QString &source, const QString &work, int n,
                      const std::optional<PieceFormat> &format, PieceAudio audio) {
    ArgLine line;
    line.opts(QStringLiteral("-i")).path(shortForm(source));
    if (format && audio == PieceAudio::Silent)
        line.opts(QStringLiteral("-f lavfi -i"))
            .arg(QStringLiteral("anullsrc=channel_layout=%1:sample_rate=%2")
                     .arg(format->channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
                     .arg(format->sampleRate));
    // Even sides, which 4:2:0 H.264 needs (a 321x241 recording loses a pixel per side); the
    // tool has turned a rotated picture upright before.
    if (format)
        line.opts(QStringLiteral("-vf")).arg(squarePixelsFilter());
    line.opts(QStringLiteral("-vcodec h264"));
    if (format) {
        line.opts(videoFormatOptions(*format));
        switch (audio) {
        case PieceAudio::Keep:
            line.opts(QStringLiteral("-map 0:v:0 -map 0:a:0")).opts(audioFormatOptions(*format));
            break;
        case PieceAudio::Silent:
            // The silent source never ends: the piece ends with the video.
            line.opts(QStringLiteral("-map 0:v:0 -map 1:a:0"))
                .opts(audioFormatOptions(*format))
                .opts(QStringLiteral("-shortest"));
            break;
        case PieceAudio::None:
            line.opts(QStringLiteral("-map 0:v:0 -an"));
            break;
        }
    }
    return line.opts(QStringLiteral("-y")).path(normalisedPath(shortForm(work), n));
}

ArgLine scaleLine(const QString &work, int n, QSize size, const std::optional<PieceFormat> &format) {
    const QString folder = shortForm(work);
    return scaleFileLine(normalisedPath(folder, n), size, format, scaledPath(folder, n));
}

ArgLine scaleFileLine(const QString &input, QSize size, const std::optional<PieceFormat> &format,
                      const QString &output) {
    ArgLine line;
    line.opts(QStringLiteral("-i")).path(input);
    // The classic line stretches the picture to the size; a run fits it inside, keeping its
    // shape, and fills the rest with black.
    if (format)
        line.opts(QStringLiteral("-vf")).arg(fitFilter(size));
    else
        line.opts(QStringLiteral("-vf scale=%1:%2,setsar=1:1").arg(size.width()).arg(size.height()));
    if (format)
        line.opts(QStringLiteral("-vcodec h264"))
            .opts(videoFormatOptions(*format))
            .opts(QStringLiteral("-c:a copy"));
    return line.opts(QStringLiteral("-y")).path(output);
}

ArgLine joinListLine(const QString &work) {
    const QString folder = shortForm(work);
    return ArgLine()
        .opts(QStringLiteral("-f concat -safe 0 -i"))
        .path(fileListPath(folder))
        .opts(QStringLiteral("-c copy"))
        .path(listOutputPath(folder));
}

ArgLine joinPairLine(const QString &secondWork, const QString &joined) {
    return joinFilesLine(pairListPath(shortForm(secondWork)), shortForm(joined));
}

ArgLine joinFilesLine(const QString &list, const QString &joined) {
    return ArgLine()
        .opts(QStringLiteral("-f concat -safe 0 -i"))
        .path(list)
        .opts(QStringLiteral("-c copy"))
        .path(joined);
}

ArgLine finalLine(const QString &joined, const QString &output, const QString &format) {
    ArgLine line;
    line.opts(QStringLiteral("-i")).path(shortForm(joined)).opts(QStringLiteral("-vcodec copy"));
    // The WMV container (ASF) takes H.264 only in its start-code form; copied as it comes out
    // of the work file, the video would not decode.
    if (format.compare(QStringLiteral("wmv"), Qt::CaseInsensitive) == 0)
        line.opts(QStringLiteral("-bsf:v h264_mp4toannexb"));
    return line.opts(QStringLiteral("-y")).path(shortForm(output));
}

ArgLine copyJoinLine(const QString &list, const QString &joined) {
    return ArgLine()
        .opts(QStringLiteral("-f concat -safe 0 -i"))
        .path(list)
        .opts(QStringLiteral("-map 0:v:0 -map 0:a:0? -c copy -y"))
        .path(joined);
}

namespace {

// A copied join as the target's container takes it: the picture always copied, the sound
// copied where the container holds it as it is, encoded to its own sound codec otherwise.
ArgLine &addCopyCodecs(ArgLine &line, const QString &format, const QString &audioCodec) {
    const bool wmv = format.compare(QStringLiteral("wmv"), Qt::CaseInsensitive) == 0;
    const bool soundFits =
        audioCodec.isEmpty() ||
        (!wmv && (audioCodec == QLatin1String("aac") || audioCodec == QLatin1String("mp3")));
    line.opts(soundFits ? QStringLiteral("-c copy") : QStringLiteral("-vcodec copy"));
    if (wmv)
        line.opts(QStringLiteral("-bsf:v h264_mp4toannexb"));
    return line;
}

} // namespace

ArgLine copyFinalLine(const QString &joined, const QString &output, const QString &format,
                      const QString &audioCodec) {
    ArgLine line;
    line.opts(QStringLiteral("-i")).path(shortForm(joined));
    return addCopyCodecs(line, format, audioCodec).opts(QStringLiteral("-y")).path(shortForm(output));
}

ArgLine copyStraightLine(const QString &list, const QString &output, const QString &format,
                         const QString &audioCodec) {
    ArgLine line;
    line.opts(QStringLiteral("-f concat -safe 0 -i"))
        .path(list)
        .opts(QStringLiteral("-map 0:v:0 -map 0:a:0?"));
    return addCopyCodecs(line, format, audioCodec).opts(QStringLiteral("-y")).path(output);
}

bool joinsStraight(const QString &format) {
    // Where the container keeps the parts' clock as it is, the join is checked in the output
    // itself. A transport stream starts its clock late and cannot be cut at key frames; FLV and
    // ASF count whole milliseconds from a late start and read a few hundredths long: their
    // joins are checked in a work file, then packaged.
    static const QStringList exact{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv")};
    return exact.contains(format, Qt::CaseInsensitive);
}

bool holdsRotation(const QString &format) {
    return format.compare(QStringLiteral("mp4"), Qt::CaseInsensitive) == 0 ||
           format.compare(QStringLiteral("mov"), Qt::CaseInsensitive) == 0;
}

QString concatEntry(const QString &path) {
    QString escaped = path;
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("file '") + escaped + u'\'';
}

QString fileListText(const QStringList &paths) {
    QString text;
    for (const QString &path : paths)
        text += concatEntry(shortForm(path)) + kCrLf;
    return text;
}

QString pairListText(const QString &firstPart, const QString &secondPart) {
    return concatEntry(shortForm(firstPart)) + kCrLf + concatEntry(shortForm(secondPart));
}

bool writeListFile(const QString &path, const QString &text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString mergeOutputName(const QString &folder, int i, int j, const QString &title, const QString &format) {
    return joinPath(folder, QStringLiteral("%1_%2_%3.%4").arg(i).arg(j).arg(title, format));
}

} // namespace yz
