#include "jobs/clip/clip_lines.h"

#include "tool/path_helpers.h"

#include <cmath>

namespace yz {

namespace {

ArgLine input(const QString &in) {
    return ArgLine().opts(QStringLiteral("-i")).path(in);
}

// " -i "<in>" -vf <filter> -y "<out>"" with the filter as one argument shown as it is.
ArgLine videoFilterLine(const QString &in, const QString &filter, const QString &out) {
    return input(in).opts(QStringLiteral("-vf")).arg(filter).opts(QStringLiteral("-y")).path(out);
}

// The same with a -filter_complex graph, shown in double quotes.
ArgLine complexFilterLine(const QString &in, const QString &graph, const QString &out) {
    return input(in).opts(QStringLiteral("-filter_complex")).path(graph).opts(QStringLiteral("-y")).path(out);
}

} // namespace

BlurGeometry blurGeometry(int width, int height, double percent) {
    BlurGeometry g;
    g.innerWidth = static_cast<int>(std::trunc(width * percent / 100.0));
    g.innerHeight = static_cast<int>(std::trunc(height * percent / 100.0));
    g.x = (width - g.innerWidth) / 2.0;
    g.y = (height - g.innerHeight) / 2.0;
    return g;
}

QString subtitleXExpression(const QString &direction, const QString &speed) {
    if (direction == QStringLiteral("向左"))
        return QStringLiteral("x=(w-mod(") + speed + QStringLiteral("*n\\,w+tw))");
    return QStringLiteral("x=(mod(") + speed + QStringLiteral("*n\\,w+tw)-tw)");
}

QString drawtextFilter(const SubtitleStyle &style) {
    return QStringLiteral("drawtext=fontfile=") + filterValue(style.fontFile) + QStringLiteral(": text='") +
           drawtextText(style.text) + QStringLiteral("': y=h-line_h-") + style.bottom + u':' +
           subtitleXExpression(style.direction, style.speed) + QStringLiteral(":fontsize=") + style.fontSize +
           QStringLiteral(":fontcolor=#") + hexColour(style.colour) + QStringLiteral(":shadowy=") +
           style.shadow;
}

ArgLine remuxLine(const QString &source, const QString &work) {
    // The work file is Matroska, which refuses a packet without a timestamp: AVI files with
    // B-frames and DVD VOBs lack them on many packets, so the tool makes them up (a file that
    // has them all is copied as it is).
    return ArgLine()
        .opts(QStringLiteral("-fflags +genpts"))
        .opts(QStringLiteral("-i"))
        .path(source)
        .opts(QStringLiteral("-vcodec copy -y"))
        .path(work);
}

ArgLine uprightRemuxLine(const QString &source, const QString &work) {
    // The tool turns the picture by its display matrix while it decodes; the sides are kept
    // even for 4:2:0 H.264.
    return input(source)
        .opts(QStringLiteral("-vcodec h264 -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 -y"))
        .path(work);
}

ArgLine saveLine(const QString &current, const QString &fps, const QString &target, bool startCodes) {
    ArgLine line = input(current);
    if (!fps.isEmpty())
        line.opts(QStringLiteral("-r")).arg(fps);
    line.opts(QStringLiteral("-vcodec copy"));
    if (startCodes)
        line.opts(QStringLiteral("-bsf:v h264_mp4toannexb"));
    return line.opts(QStringLiteral("-y")).path(target);
}

// A stream copy cannot cut exactly here: seeking in the Matroska work files lands on the key
// frame before the one asked for, a cut after the input starts with pictures that cannot be
// decoded, and a copied end runs on by the frames the decoder holds back. So the range is
// encoded again, from the exact frame on, as every other edit does. Subtitle tracks are left
// out: a cue that began before the cut keeps its old time, below zero after the seek, and the
// container then shifts every track to make it fit, so that the picture starts late and the
// video lasts the cut-off part longer.
ArgLine trimLine(const QString &in, const TrimPlan &trim, const QString &out) {
    return ArgLine()
        .opts(QStringLiteral("-ss"))
        .arg(secondsText(trim.start))
        .opts(QStringLiteral("-i"))
        .path(in)
        .opts(QStringLiteral("-t"))
        .arg(secondsText(trim.length))
        .opts(QStringLiteral("-sn -y"))
        .path(out);
}

// A stream copy keeps every frame and its time, whatever -r says: the picture is encoded again
// at the new rate, so that the video has it.
ArgLine frameRateLine(const QString &in, const QString &fps, const QString &out) {
    return input(in).opts(QStringLiteral("-r")).arg(fps).opts(QStringLiteral("-y")).path(out);
}

// The filters of the fixed edits as the tool receives them. Two of them were always written
// with double quotes inside the argument (lutyuv="u=128:v=128"); the command line took those
// quotes away before the tool saw the value, so the value here is without them.
ArgLine fixedEditLine(ClipEdit edit, const QString &in, const QString &out) {
    switch (edit) {
    case ClipEdit::Sharpen:
        return videoFilterLine(in, QStringLiteral("unsharp=luma_msize_x=7:luma_msize_y=7:luma_amount=2.5"),
                               out);
    case ClipEdit::RemoveColour:
        return videoFilterLine(in, QStringLiteral("lutyuv=u=128:v=128"), out);
    case ClipEdit::RemoveSound:
        return input(in).opts(QStringLiteral("-vcodec copy -an -y")).path(out);
    case ClipEdit::FlickerHalo:
        return videoFilterLine(in, QStringLiteral("vignette='PI/4+random(1)*PI/50':eval=frame"), out);
    case ClipEdit::HFlip:
        return videoFilterLine(in, QStringLiteral("hflip"), out);
    case ClipEdit::VFlip:
        return videoFilterLine(in, QStringLiteral("vflip"), out);
    case ClipEdit::RotateCw:
        return videoFilterLine(in, QStringLiteral("transpose=1"), out);
    case ClipEdit::RotateCcw:
        return videoFilterLine(in, QStringLiteral("transpose=2"), out);
    case ClipEdit::FadeIn:
        return videoFilterLine(in, QStringLiteral("fade=in:0:90"), out);
    case ClipEdit::ColourCycle:
        return videoFilterLine(in, QStringLiteral("hue=H=2*PI*t:s=sin(2*PI*t)+1"), out);
    case ClipEdit::Halo:
        return videoFilterLine(in, QStringLiteral("vignette=PI/4"), out);
    default:
        return {};
    }
}

ArgLine subtitleLine(const QString &in, const SubtitleStyle &style, const QString &out) {
    return input(in)
        .opts(QStringLiteral("-vf"))
        .path(drawtextFilter(style))
        .opts(QStringLiteral("-y"))
        .path(out);
}

ArgLine subtitlePictureLine(const QString &in, const QString &picture, const QString &overlay,
                            const QString &out) {
    return input(in)
        .opts(QStringLiteral("-i"))
        .path(picture)
        .opts(QStringLiteral("-filter_complex"))
        .path(QStringLiteral("[0:v][1:v]") + overlay)
        .opts(QStringLiteral("-y"))
        .path(out);
}

QString audioWorkFile(const QString &workFolder, const QString &audioPath, int row) {
    const QString extension = fileExtension(fileTitle(audioPath, true));
    const QString stem = row > 0 ? QStringLiteral("audio-%1").arg(row) : QStringLiteral("audio");
    return joinPath(workFolder, stem + (extension.isEmpty() ? QStringLiteral(".mka") : extension));
}

ArgLine audioCutLine(const QString &audio, const QString &length, const QString &audioWork) {
    return input(audio)
        .opts(QStringLiteral("-vn -acodec copy -ss 00:00:00 -t"))
        .arg(length)
        .opts(QStringLiteral("-y"))
        .path(audioWork);
}

ArgLine audioReplaceLine(const QString &in, const QString &audioWork, const QString &out) {
    return input(in).opts(QStringLiteral("-i")).path(audioWork).opts(QStringLiteral("-y")).path(out);
}

ArgLine audioLowerLine(const QString &audio, const QString &audioWork) {
    return input(audio).opts(QStringLiteral("-af volume=-10dB -y")).path(audioWork);
}

QString audioMixFilter() {
    return QStringLiteral("[0:a] pan=stereo|c0=1*c0|c1=1*c1 [a1], [1:a] pan=stereo|c0=1*c0|c1=1*c1 "
                          "[a2],[a1][a2]amix=duration=first,adelay=0|0,pan=stereo|c0<c0+c1|c1<c2+c3,"
                          "pan=mono|c0=c0+c1[a]");
}

ArgLine audioOverSilenceLine(const QString &in, const QString &audioWork, const QString &out) {
    return input(in)
        .opts(QStringLiteral("-i"))
        .path(audioWork)
        .opts(QStringLiteral("-filter_complex"))
        .path(QStringLiteral("[1:a]apad[a]"))
        .opts(QStringLiteral("-map 0:v -map"))
        .path(QStringLiteral("[a]"))
        .opts(QStringLiteral("-c:v copy -c:a aac -shortest -y"))
        .path(out);
}

ArgLine audioMixLine(const QString &in, const QString &audioWork, const QString &out) {
    return input(in)
        .opts(QStringLiteral("-i"))
        .path(audioWork)
        .opts(QStringLiteral("-filter_complex"))
        .path(audioMixFilter())
        .opts(QStringLiteral("-map"))
        .path(QStringLiteral("[a]"))
        .opts(QStringLiteral("-map 0:v -c:v copy -c:a aac -y"))
        .path(out);
}

ArgLine delogoLine(const QString &in, const QString &x, const QString &y, const QString &width,
                   const QString &height, const QString &out) {
    return complexFilterLine(in,
                             QStringLiteral("delogo=x=") + x + QStringLiteral(":y=") + y +
                                 QStringLiteral(":w=") + width + QStringLiteral(":h=") + height +
                                 QStringLiteral(":show=0"),
                             out);
}

bool isAnimatedWatermark(const QString &image) {
    return fileExtension(image) == QLatin1String(".gif");
}

ArgLine animatedWatermarkLine(const QString &in, const QString &image, const QString &x, const QString &y,
                              const QString &out) {
    return input(in)
        .opts(QStringLiteral("-ignore_loop 0 -i"))
        .path(image)
        .opts(QStringLiteral("-filter_complex"))
        .path(QStringLiteral("[0:v][1:v]overlay=") + x + u':' + y + QStringLiteral(":shortest=1"))
        .opts(QStringLiteral("-y"))
        .path(out);
}

ArgLine stillWatermarkLine(const QString &in, const QString &image, const QString &x, const QString &y,
                           const QString &out) {
    return input(in)
        .opts(QStringLiteral("-i"))
        .path(image)
        .opts(QStringLiteral("-filter_complex"))
        .path(QStringLiteral("overlay=") + x + u':' + y)
        .opts(QStringLiteral("-y"))
        .path(out);
}

ArgLine topBottomLine(const QString &in, const QString &top, const QString &bottom, const QString &out) {
    return input(in)
        .opts(QStringLiteral("-i"))
        .path(top)
        .opts(QStringLiteral("-i"))
        .path(bottom)
        .opts(QStringLiteral("-filter_complex"))
        .path(QStringLiteral("overlay=0:0,overlay=0:main_h-overlay_h+8"))
        .opts(QStringLiteral("-y"))
        .path(out);
}

// Inside the filter's options a colon would end the value: "setsar=16:9" sets the ratio 16 with
// a limit of 9 and shows the picture nine times as wide. As a quotient the ratio stays whole.
QString sampleAspect(const QString &ratio) {
    QString quotient = ratio;
    return quotient.replace(u':', u'/');
}

QString evenSide(const QString &side) {
    bool ok = false;
    const int value = side.trimmed().toInt(&ok);
    if (!ok)
        return side;
    if (value == -1)
        return QStringLiteral("-2");
    if (value > 2 && value % 2 != 0)
        return QString::number(value - 1);
    return side;
}

ArgLine resizeLine(const QString &in, const QString &width, const QString &height, const QString &ratio,
                   const QString &out) {
    return videoFilterLine(in,
                           QStringLiteral("scale=") + evenSide(width) + u':' + evenSide(height) +
                               QStringLiteral(",setsar=") + sampleAspect(ratio),
                           out);
}

ArgLine blurBorderLine(const QString &in, int width, int height, double percent, bool withAudio,
                       const QString &out) {
    const BlurGeometry g = blurGeometry(width, height, percent);
    QString graph = QStringLiteral("[0:v]avgblur=sizeX=64:sizeY=0,scale=%1x%2[out1];[0:v]scale=%3x%4[out2];"
                                   "[out1][out2]overlay=x=%5:y=%6 [outo]")
                        .arg(width)
                        .arg(height)
                        .arg(g.innerWidth)
                        .arg(g.innerHeight)
                        .arg(decimalText(g.x), decimalText(g.y));
    if (withAudio)
        graph += QStringLiteral(";[0:a]atempo=1.0[outa]");
    ArgLine line = input(in).opts(QStringLiteral("-filter_complex")).path(graph);
    line.opts(QStringLiteral("-map")).path(QStringLiteral("[outo]"));
    if (withAudio)
        line.opts(QStringLiteral("-map")).path(QStringLiteral("[outa]"));
    return line.opts(QStringLiteral("-y")).path(out);
}

SubtitleStyle subtitleStyle(const ClipOptions &o, const QString &fontName) {
    SubtitleStyle style;
    style.fontFile = fontName;
    style.text = o.subtitleText;
    style.fontSize = o.fontSize.trimmed();
    style.colour = o.colour;
    style.direction = o.direction;
    style.shadow = o.shadow.trimmed();
    style.bottom = o.bottom.trimmed();
    style.speed = o.speed.trimmed();
    return style;
}

} // namespace yz
