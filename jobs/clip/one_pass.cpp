#include "jobs/clip/one_pass.h"

#include "tool/path_helpers.h"

#include <QStringList>

#include <algorithm>

namespace yz {

namespace {

// The fixed edits' filters, the same text their own lines carry after -vf.
QString fixedFilter(ClipEdit edit) {
    const QStringList tokens = fixedEditLine(edit, QStringLiteral("in"), QStringLiteral("out")).tokens();
    const qsizetype at = tokens.indexOf(QStringLiteral("-vf"));
    return at >= 0 ? tokens.value(at + 1) : QString();
}

// Builds the filter graph one labelled step at a time.
class Graph {
public:
    /// A step on the picture: [current][second]filter[next], or from `first` in place of the
    /// current picture.
    void video(const QString &filter, const QString &second = QString(), const QString &first = QString()) {
        const QString next = QStringLiteral("v%1").arg(++m_count);
        m_steps.append((first.isEmpty() ? u'[' + m_video + u']' : first) + second + filter + u'[' + next +
                       u']');
        m_video = next;
        m_videoFiltered = true;
    }
    void step(const QString &text) { m_steps.append(text); }

    QString videoLabel() const { return m_video; }
    bool videoFiltered() const { return m_videoFiltered; }
    QString text() const { return m_steps.join(u';'); }
    bool isEmpty() const { return m_steps.isEmpty(); }

private:
    QStringList m_steps;
    QString m_video = QStringLiteral("0:v");
    bool m_videoFiltered = false;
    int m_count = 0;
};

} // namespace

QList<ClipEdit> onePassEdits(const ClipOptions &options, const OnePassRow &row) {
    QList<ClipEdit> edits;
    for (const ClipEdit edit : chosenEdits(options)) {
        if (edit == ClipEdit::Trim && !row.trim.runs)
            continue;
        if (edit == ClipEdit::BlurBorder && (row.frame.width() <= 0 || row.frame.height() <= 0))
            continue;
        edits.append(edit);
    }
    return edits;
}

QString onePassStatus(int edits) {
    return QStringLiteral("正在剪辑（%1 项）").arg(edits);
}

OnePassRow onePassRow(const ClipOptions &o, const QString &source, const MediaFacts &facts,
                      double listedSeconds, const QString &fontName) {
    OnePassRow row;
    row.source = source;
    row.duration = facts.duration > 0 ? facts.duration : listedSeconds;
    row.frame = facts.displaySize();
    row.hasAudio = facts.hasAudio();
    if (const StreamFacts *video = facts.video())
        row.pixelFormat = video->pixelFormat;
    double head = 0;
    double tail = 0;
    readDecimal(o.headSeconds.trimmed(), &head);
    readDecimal(o.tailSeconds.trimmed(), &tail);
    row.trim = planTrim(o.trimHead, head, o.trimTail, tail, row.duration);
    row.fontName = fontName;
    row.audio = o.mergeAudio ? shortForm(o.audioPath) : QString();
    row.topImage = o.topBottom ? shortForm(o.topImage) : QString();
    row.bottomImage = o.topBottom ? shortForm(o.bottomImage) : QString();
    return row;
}

bool onePassRunsUp(const ClipOptions &o, const OnePassRow &row) {
    for (const ClipEdit edit : onePassEdits(o, row)) {
        if (edit == ClipEdit::Subtitle || edit == ClipEdit::FadeIn || edit == ClipEdit::ColourCycle)
            return true;
        if (edit == ClipEdit::Watermark && row.animatedWatermark && isAnimatedWatermark(o.watermarkPath))
            return true;
    }
    return false;
}

namespace {

// The one line of a row, or, given an excerpt, the same inputs and graph cut to it.
ArgLine assemble(const ClipOptions &o, const OnePassRow &row, const OnePassExcerpt *excerpt,
                 const QString &out) {
    const bool frame = excerpt && excerpt->length <= 0;
    // A graph that does not depend on the frames before the moment is seeked straight to it; a
    // few seconds with an added sound run from the start as well, so the sound keeps its place.
    const bool runUp = excerpt && (onePassRunsUp(o, row) || (!frame && o.mergeAudio && !row.audio.isEmpty()));
    ArgLine inputs;
    int inputCount = 1;
    const auto addInput = [&](const QString &before, const QString &path) {
        if (!before.isEmpty())
            inputs.opts(before);
        inputs.opts(QStringLiteral("-i")).path(path);
        return QString::number(inputCount++);
    };
    // The trim seeks the source exactly: the frames before the start are decoded and dropped,
    // so the first picture is the one at the asked second.
    const double seek = (row.trim.runs ? row.trim.start : 0) + (excerpt && !runUp ? excerpt->at : 0);
    if (row.trim.runs || seek > 0)
        inputs.opts(QStringLiteral("-ss")).arg(secondsText(seek));
    inputs.opts(QStringLiteral("-i")).path(row.source);

    Graph graph;
    // The sound: the source's, none, or a graph label or input stream that replaced it.
    QString sound = row.hasAudio ? QStringLiteral("0:a") : QString();
    bool soundInGraph = false;
    QString rate;

    for (const ClipEdit edit : onePassEdits(o, row)) {
        switch (edit) {
        case ClipEdit::Trim:
            break; // the seek above and the length below
        case ClipEdit::FrameRate:
            rate = o.fps.trimmed();
            break;
        case ClipEdit::RemoveSound:
            sound.clear();
            soundInGraph = false;
            break;
        case ClipEdit::Subtitle: {
            const SubtitleStyle style = subtitleStyle(o, row.fontName);
            if (row.subtitlePicture.isValid()) {
                const QString picture = addInput(QString(), shortForm(row.subtitlePicture.file));
                graph.video(subtitleOverlayFilter(style, row.subtitlePicture, row.pixelFormat),
                            u'[' + picture + QStringLiteral(":v]"));
            } else {
                graph.video(drawtextFilter(style));
            }
            break;
        }
        case ClipEdit::MergeAudio:
            if (sound.isEmpty()) {
                // No sound left: the audio, cut to the video's length, becomes its sound.
                const double length = row.trim.runs ? row.trim.length : row.duration;
                const QString cut = length > 0 ? QStringLiteral("-t ") + secondsText(length) : QString();
                sound = addInput(cut, row.audio) + QStringLiteral(":a:0");
                soundInGraph = false;
            } else {
                // Lowered by 10 dB and mixed into the video's own sound, as the mixing line does.
                const QString audio = addInput(QString(), row.audio);
                const QString own = soundInGraph ? sound : QStringLiteral("0:a");
                if (frame) // a picture has no sound: a graph output left unused would fail the run
                    break;
                graph.step(u'[' + own + QStringLiteral("]pan=stereo|c0=1*c0|c1=1*c1[ma1];[") + audio +
                           QStringLiteral(":a]volume=-10dB,pan=stereo|c0=1*c0|c1=1*c1[ma2];[ma1][ma2]"
                                          "amix=duration=first,adelay=0|0,pan=stereo|c0<c0+c1|c1<c2+c3,"
                                          "pan=mono|c0=c0+c1[mixed]"));
                sound = QStringLiteral("mixed");
                soundInGraph = true;
            }
            break;
        case ClipEdit::Delogo:
            graph.video(QStringLiteral("delogo=x=") + o.delogoX.trimmed() + QStringLiteral(":y=") +
                        o.delogoY.trimmed() + QStringLiteral(":w=") + o.delogoWidth.trimmed() +
                        QStringLiteral(":h=") + o.delogoHeight.trimmed() + QStringLiteral(":show=0"));
            break;
        case ClipEdit::Watermark: {
            const bool animated = row.animatedWatermark && isAnimatedWatermark(o.watermarkPath);
            const QString image =
                addInput(animated ? QStringLiteral("-ignore_loop 0") : QString(), o.watermarkPath);
            graph.video(QStringLiteral("overlay=") + o.watermarkX.trimmed() + u':' + o.watermarkY.trimmed() +
                            (animated ? QStringLiteral(":shortest=1") : QString()),
                        u'[' + image + QStringLiteral(":v]"));
            break;
        }
        case ClipEdit::TopBottom: {
            const QString top = addInput(QString(), row.topImage);
            const QString bottom = addInput(QString(), row.bottomImage);
            graph.video(QStringLiteral("overlay=0:0"), u'[' + top + QStringLiteral(":v]"));
            graph.video(QStringLiteral("overlay=0:main_h-overlay_h+8"),
                        u'[' + bottom + QStringLiteral(":v]"));
            break;
        }
        case ClipEdit::Resize:
            graph.video(QStringLiteral("scale=") + evenSide(o.width.trimmed()) + u':' +
                        evenSide(o.height.trimmed()) + QStringLiteral(",setsar=") +
                        sampleAspect(o.ratio.trimmed()));
            break;
        case ClipEdit::BlurBorder: {
            // The picture twice: once blurred and scaled back to the source's size as the
            // background, once shrunk and laid over it, centred; with the source's size, as the
            // edit's own line has it.
            double percent = 0;
            readPercent(o.blurPercent.trimmed(), &percent);
            const int w = row.frame.width();
            const int h = row.frame.height();
            const BlurGeometry g = blurGeometry(w, h, percent);
            const QString from = graph.videoLabel();
            graph.step(u'[' + from + QStringLiteral("]split[bs1][bs2]"));
            graph.step(QStringLiteral("[bs1]avgblur=sizeX=64:sizeY=0,scale=%1x%2[bb];[bs2]scale=%3x%4[bf]")
                           .arg(w)
                           .arg(h)
                           .arg(g.innerWidth)
                           .arg(g.innerHeight));
            graph.video(QStringLiteral("overlay=x=%1:y=%2").arg(decimalText(g.x), decimalText(g.y)),
                        QStringLiteral("[bf]"), QStringLiteral("[bb]"));
            break;
        }
        default:
            graph.video(fixedFilter(edit));
            break;
        }
    }

    // H.264 in 4:2:0 takes even sides only: an encoded picture with an odd side (321x241) loses
    // its last column or row, as the chain's first step makes it.
    const bool encoded = graph.videoFiltered() || row.trim.runs || !rate.isEmpty();
    if (encoded && (row.frame.width() % 2 != 0 || row.frame.height() % 2 != 0))
        graph.video(QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2"));

    if (excerpt && !excerpt->bound.isEmpty()) {
        // Shown as a player shows it: square pixels, fitted into the bound.
        graph.video(QStringLiteral("scale=w=trunc(iw*sar/2)*2:h=ih,setsar=1,scale=w=%1:h=%2:"
                                   "force_original_aspect_ratio=decrease:force_divisible_by=2")
                        .arg(excerpt->bound.width())
                        .arg(excerpt->bound.height()));
    }

    ArgLine line = inputs;
    if (!graph.isEmpty())
        line.opts(QStringLiteral("-filter_complex")).path(graph.text());
    line.opts(QStringLiteral("-map"));
    if (graph.videoFiltered())
        line.path(u'[' + graph.videoLabel() + u']');
    else
        line.arg(QStringLiteral("0:v:0"));
    const auto mapSound = [&] {
        if (soundInGraph)
            line.opts(QStringLiteral("-map")).path(u'[' + sound + u']');
        else if (sound == QLatin1String("0:a"))
            line.opts(QStringLiteral("-map 0:a:0"));
        else if (!sound.isEmpty())
            line.opts(QStringLiteral("-map")).arg(sound);
    };
    if (excerpt) {
        const double outputLength = row.trim.runs ? row.trim.length : row.duration;
        if (runUp && excerpt->at > 0)
            line.opts(QStringLiteral("-ss")).arg(secondsText(excerpt->at));
        if (frame) {
            if (!rate.isEmpty())
                line.opts(QStringLiteral("-r")).arg(rate);
            return line.opts(QStringLiteral("-frames:v 1 -vcodec png -f image2 -update 1 -y")).path(out);
        }
        mapSound();
        double length = excerpt->length;
        if (outputLength > 0)
            length = std::min(length, std::max(outputLength - excerpt->at, 0.0));
        line.opts(QStringLiteral("-t")).arg(secondsText(length));
        if (!rate.isEmpty())
            line.opts(QStringLiteral("-r")).arg(rate);
        // Made to be played at once: quick to encode, in a form every player takes.
        line.opts(QStringLiteral("-vcodec h264 -preset veryfast -pix_fmt yuv420p"));
        if (!sound.isEmpty())
            line.opts(QStringLiteral("-acodec aac"));
        return line.opts(QStringLiteral("-movflags +faststart -y")).path(out);
    }
    mapSound();
    if (row.trim.runs)
        line.opts(QStringLiteral("-t")).arg(secondsText(row.trim.length));
    if (!rate.isEmpty())
        line.opts(QStringLiteral("-r")).arg(rate);
    // The picture is encoded once, as H.264 as the edits' work files hold it; untouched (no
    // filter, no cut, no new rate) it is copied.
    line.opts(encoded ? QStringLiteral("-vcodec h264") : QStringLiteral("-vcodec copy"));
    return line.opts(QStringLiteral("-y")).path(out);
}

} // namespace

ArgLine onePassLine(const ClipOptions &o, const OnePassRow &row, const QString &out) {
    return assemble(o, row, nullptr, out);
}

ArgLine onePassExcerptLine(const ClipOptions &o, const OnePassRow &row, const OnePassExcerpt &excerpt,
                           const QString &out) {
    return assemble(o, row, &excerpt, out);
}

} // namespace yz
