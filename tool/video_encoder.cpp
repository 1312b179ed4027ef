#include "tool/video_encoder.h"

#include "tool/run_directory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>

namespace yz {

namespace {

const QString kUpload = QStringLiteral("format=nv12,hwupload");

// An option token split into its name and stream specifier: "-c:v" gives ("c", "v"), "-vcodec"
// ("c", "v"), "-filter:0" ("filter", "0"), "-vf" ("filter", "v"), "-pix_fmt" ("pix_fmt", "").
struct Option {
    QString name;
    QString spec;
    bool valid = false;
};

Option readOption(const QString &token) {
    if (token.size() < 2 || !token.startsWith(u'-'))
        return {};
    if (token == QLatin1String("-vcodec"))
        return {QStringLiteral("c"), QStringLiteral("v"), true};
    if (token == QLatin1String("-acodec"))
        return {QStringLiteral("c"), QStringLiteral("a"), true};
    if (token == QLatin1String("-vf"))
        return {QStringLiteral("filter"), QStringLiteral("v"), true};
    const QString body = token.mid(1);
    const qsizetype colon = body.indexOf(u':');
    QString name = colon < 0 ? body : body.left(colon);
    const QString spec = colon < 0 ? QString() : body.mid(colon + 1);
    if (name == QLatin1String("codec"))
        name = QStringLiteral("c");
    return {name, spec, true};
}

// Whether a stream specifier can stand for a picture: "v", a stream number, or none.
bool videoSpec(const QString &spec) {
    if (spec.isEmpty() || spec == QLatin1String("v") || spec.startsWith(QLatin1String("v:")))
        return true;
    bool number = false;
    spec.toInt(&number);
    return number;
}

bool isH264Encoder(const QString &value) {
    return value == QLatin1String("h264") || value == QLatin1String("libx264");
}

// The video codec options of the line: the index of each option token whose value names an
// H.264 encoder, and whether any option copies or leaves out the picture.
struct CodecOptions {
    QList<qsizetype> h264;
    bool videoCopied = false;
    bool videoLeftOut = false;
    bool anyVideoCodec = false;
};

CodecOptions codecOptions(const ArgLine &line) {
    CodecOptions found;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QString &token = line.at(i);
        if (token == QLatin1String("-vn")) {
            found.videoLeftOut = true;
            continue;
        }
        const Option option = readOption(token);
        if (!option.valid || option.name != QLatin1String("c") || i + 1 >= line.size())
            continue;
        const QString &value = line.at(i + 1);
        if (option.spec.isEmpty()) { // "-c copy": every stream
            if (value == QLatin1String("copy"))
                found.videoCopied = true;
            continue;
        }
        if (!videoSpec(option.spec))
            continue;
        if (isH264Encoder(value))
            found.h264.append(i);
        else if (option.spec.startsWith(u'v'))
            found.anyVideoCodec = true;
        if (value == QLatin1String("copy") && option.spec.startsWith(u'v'))
            found.videoCopied = true;
    }
    return found;
}

// Outputs whose container takes libx264 as its default video encoder.
bool defaultsToH264(const QString &output) {
    static const QStringList kinds{QStringLiteral("mkv"), QStringLiteral("mp4"), QStringLiteral("mov"),
                                   QStringLiteral("m4v")};
    const QString suffix = QFileInfo(output).suffix().toLower();
    return kinds.contains(suffix);
}

bool implicitH264(const ArgLine &line, const CodecOptions &codecs) {
    if (line.size() == 0 || !codecs.h264.isEmpty() || codecs.videoCopied || codecs.videoLeftOut ||
        codecs.anyVideoCodec)
        return false;
    return defaultsToH264(line.at(line.size() - 1));
}

QString nvencPreset(const QString &speed) {
    static const QHash<QString, QString> presets{{QStringLiteral("ultrafast"), QStringLiteral("p1")},
                                                 {QStringLiteral("superfast"), QStringLiteral("p1")},
                                                 {QStringLiteral("veryfast"), QStringLiteral("p2")},
                                                 {QStringLiteral("faster"), QStringLiteral("p3")},
                                                 {QStringLiteral("fast"), QStringLiteral("p3")},
                                                 {QStringLiteral("medium"), QStringLiteral("p4")},
                                                 {QStringLiteral("slow"), QStringLiteral("p5")},
                                                 {QStringLiteral("slower"), QStringLiteral("p6")},
                                                 {QStringLiteral("veryslow"), QStringLiteral("p7")}};
    return presets.value(speed);
}

QString qsvPreset(const QString &speed) {
    // QSV's presets begin at veryfast.
    if (speed == QLatin1String("ultrafast") || speed == QLatin1String("superfast"))
        return QStringLiteral("veryfast");
    return speed;
}

// The encoder's speed and quality options for the stream specifier `spec` ("v", "0").
ArgLine tuningOptions(const VideoEncoder &e, const QString &spec) {
    ArgLine options;
    const auto add = [&](const QString &name, const QString &value) {
        options.arg(u'-' + name + u':' + spec).arg(value);
    };
    switch (e.kind) {
    case VideoEncoder::Kind::Software:
        if (!e.speed.isEmpty())
            add(QStringLiteral("preset"), e.speed);
        if (!e.quality.isEmpty())
            add(QStringLiteral("crf"), e.quality);
        break;
    case VideoEncoder::Kind::Nvenc:
        if (!e.speed.isEmpty())
            add(QStringLiteral("preset"), nvencPreset(e.speed));
        if (!e.quality.isEmpty()) {
            // Constant quality: variable rate held at the quality, with no bit rate to reach.
            add(QStringLiteral("rc"), QStringLiteral("vbr"));
            add(QStringLiteral("cq"), e.quality);
            add(QStringLiteral("b"), QStringLiteral("0"));
        }
        break;
    case VideoEncoder::Kind::Qsv:
        if (!e.speed.isEmpty())
            add(QStringLiteral("preset"), qsvPreset(e.speed));
        if (!e.quality.isEmpty())
            add(QStringLiteral("global_quality"), e.quality);
        break;
    case VideoEncoder::Kind::Vaapi:
        // VAAPI's speed levels are the driver's own; only the quality is set.
        if (!e.quality.isEmpty()) {
            add(QStringLiteral("rc_mode"), QStringLiteral("CQP"));
            add(QStringLiteral("qp"), e.quality);
        }
        break;
    }
    return options;
}

// The label of the graph's picture output among the line's "-map [label]" options: the
// mapped label whose chain does not end in a sound filter. Empty when no label is mapped.
QString mappedVideoLabel(const ArgLine &line, const QString &graph, qsizetype *mapValueAt) {
    static const QStringList soundFilters{
        QStringLiteral("pan"),    QStringLiteral("volume"),    QStringLiteral("amix"),
        QStringLiteral("atempo"), QStringLiteral("aresample"), QStringLiteral("adelay"),
        QStringLiteral("apad"),   QStringLiteral("aformat"),   QStringLiteral("anull"),
        QStringLiteral("atrim"),  QStringLiteral("asetpts"),   QStringLiteral("amerge")};
    const QStringList chains = graph.split(u';');
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line.at(i) != QLatin1String("-map"))
            continue;
        const QString value = line.at(i + 1);
        if (!value.startsWith(u'[') || !value.endsWith(u']'))
            continue;
        for (const QString &raw : chains) {
            const QString chain = raw.trimmed();
            if (!chain.endsWith(value))
                continue;
            QString body = chain.left(chain.size() - value.size()).trimmed();
            // The last filter of the chain, without its own output labels and options.
            static const QRegularExpression trailingLabels(QStringLiteral("(\\[[^\\]]*\\]\\s*)+$"));
            body.remove(trailingLabels);
            const QString last = body.section(u',', -1).section(u']', -1).section(u'=', 0, 0).trimmed();
            if (!soundFilters.contains(last)) {
                *mapValueAt = i + 1;
                return value.mid(1, value.size() - 2);
            }
        }
    }
    return {};
}

// Whether the line maps a picture straight from an input ("-map 0:v:0"), past any graph.
bool mapsInputPicture(const ArgLine &line) {
    static const QRegularExpression inputPicture(QStringLiteral("^\\d+:v(:\\d+)?$"));
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line.at(i) == QLatin1String("-map") && inputPicture.match(line.at(i + 1)).hasMatch())
            return true;
    }
    return false;
}

// Uploads the picture to the VAAPI device at the end of its filters: the stream's own filter
// option, else the graph's picture output, else a filter option of its own before the codec
// option at `codecAt`.
void addUpload(ArgLine &line, const QString &spec, qsizetype codecAt) {
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const Option option = readOption(line.at(i));
        if (option.valid && option.name == QLatin1String("filter") &&
            (option.spec == spec || (option.spec == QLatin1String("v") && videoSpec(spec)))) {
            line.setAt(i + 1, line.at(i + 1) + u',' + kUpload);
            return;
        }
    }
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line.at(i) != QLatin1String("-filter_complex"))
            continue;
        const QString graph = line.at(i + 1);
        qsizetype mapAt = -1;
        const QString label = mappedVideoLabel(line, graph, &mapAt);
        if (!label.isEmpty()) {
            line.setAt(i + 1, graph + QStringLiteral(";[%1]%2[hwup]").arg(label, kUpload));
            line.setAt(mapAt, QStringLiteral("[hwup]"));
            return;
        }
        if (mapsInputPicture(line))
            break; // the graph makes the sound only: the picture gets a filter of its own
        bool anyMap = false;
        for (qsizetype m = 0; m < line.size(); ++m)
            anyMap = anyMap || line.at(m) == QLatin1String("-map");
        if (!anyMap) { // the graph's one unlabelled output is the picture
            line.setAt(i + 1, graph + u',' + kUpload);
            return;
        }
        break;
    }
    const QString option =
        spec == QLatin1String("v") ? QStringLiteral("-vf") : QStringLiteral("-filter:") + spec;
    line.insertAt(codecAt, ArgLine().arg(option).arg(kUpload));
}

// Sets the stream's pixel format (adding it before the codec option when the line has none);
// an empty format removes the line's own. Returns where the codec option stands afterwards.
qsizetype setPixelFormat(ArgLine &line, const QString &spec, const QString &format, qsizetype codecAt) {
    bool found = false;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const Option option = readOption(line.at(i));
        if (!option.valid || option.name != QLatin1String("pix_fmt"))
            continue;
        if (!(option.spec == spec || option.spec.isEmpty() || option.spec == QLatin1String("v")))
            continue;
        found = true;
        if (format.isEmpty()) {
            line.removeAt(i, 2);
            if (i < codecAt)
                codecAt -= 2;
            --i;
        } else {
            line.setAt(i + 1, format);
        }
    }
    if (!found && !format.isEmpty()) {
        line.insertAt(codecAt, ArgLine().arg(QStringLiteral("-pix_fmt:") + spec).arg(format));
        codecAt += 2;
    }
    return codecAt;
}

struct EncoderCache {
    QMutex mutex;
    QHash<QString, QStringList> found;
};

EncoderCache &cache() {
    static EncoderCache c;
    return c;
}

// What tells one ffmpeg binary and device from another.
QString cacheKey(const QString &tool, const QString &device) {
    const QFileInfo info(tool);
    const QString binary =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    return QStringLiteral("%1|%2|%3|%4")
        .arg(binary)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(device);
}

QString cacheFilePath() {
    return runDirectory() + QStringLiteral("/data/hardware_encoders.txt");
}

// The file's line for `key`: "<key>\t<names separated by commas>".
bool readCachedEncoders(const QString &key, QStringList *names) {
    QFile file(cacheFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype tab = line.lastIndexOf(u'\t');
        if (tab > 0 && line.left(tab) == key) {
            *names = line.mid(tab + 1).split(u',', Qt::SkipEmptyParts);
            return true;
        }
    }
    return false;
}

void writeCachedEncoders(const QString &key, const QStringList &names) {
    QString text;
    QFile old(cacheFilePath());
    if (old.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(old.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.left(line.lastIndexOf(u'\t')) != key)
                text += line + u'\n';
        }
    }
    text += key + u'\t' + names.join(u',') + u'\n';
    QDir().mkpath(QFileInfo(cacheFilePath()).absolutePath());
    QSaveFile file(cacheFilePath());
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0)
        file.commit();
}

// Whether this machine has a device the encoder could open, so that a trial can succeed at
// all: a render node for VAAPI and QSV, NVIDIA's control device for NVENC (on Linux; elsewhere
// the trial decides). YANZHOU_HW_TRIALS=all tries every listed encoder.
bool deviceFor(VideoEncoder::Kind kind) {
    if (qEnvironmentVariable("YANZHOU_HW_TRIALS") == QLatin1String("all"))
        return true;
#ifdef Q_OS_LINUX
    if (kind == VideoEncoder::Kind::Nvenc)
        return QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
    return !renderNode().isEmpty();
#else
    return kind != VideoEncoder::Kind::Vaapi || !renderNode().isEmpty();
#endif
}

} // namespace

QStringList hardwareEncoderNames() {
    return {encoderNames::Vaapi, encoderNames::Nvenc, encoderNames::Qsv};
}

QStringList speedPresets() {
    return {QStringLiteral("ultrafast"), QStringLiteral("superfast"), QStringLiteral("veryfast"),
            QStringLiteral("faster"),    QStringLiteral("fast"),      QStringLiteral("medium"),
            QStringLiteral("slow"),      QStringLiteral("slower"),    QStringLiteral("veryslow")};
}

bool isEncoderName(const QString &name) {
    return name == encoderNames::Auto || name == encoderNames::Software ||
           hardwareEncoderNames().contains(name);
}

bool isSpeedPreset(const QString &speed) {
    return speed.isEmpty() || speedPresets().contains(speed);
}

bool isQuality(const QString &quality) {
    if (quality.isEmpty())
        return true;
    static const QRegularExpression number(QStringLiteral("^\\d{1,2}$"));
    return number.match(quality).hasMatch() && quality.toInt() <= kWorstQuality;
}

QString VideoEncoder::name() const {
    switch (kind) {
    case Kind::Software:
        break;
    case Kind::Vaapi:
        return encoderNames::Vaapi;
    case Kind::Nvenc:
        return encoderNames::Nvenc;
    case Kind::Qsv:
        return encoderNames::Qsv;
    }
    return encoderNames::Software;
}

VideoEncoder VideoEncoder::software(const EncoderSettings &settings) {
    VideoEncoder e;
    e.speed = settings.speed;
    e.quality = settings.quality;
    return e;
}

VideoEncoder VideoEncoder::named(const QString &name, const EncoderSettings &settings) {
    VideoEncoder e = software(settings);
    if (name == encoderNames::Vaapi) {
        e.kind = Kind::Vaapi;
        e.device = renderNode();
        if (e.device.isEmpty())
            e.device = QStringLiteral("/dev/dri/renderD128");
    } else if (name == encoderNames::Nvenc) {
        e.kind = Kind::Nvenc;
    } else if (name == encoderNames::Qsv) {
        e.kind = Kind::Qsv;
    }
    return e;
}

bool encodesH264(const ArgLine &line) {
    const CodecOptions codecs = codecOptions(line);
    return !codecs.h264.isEmpty() || implicitH264(line, codecs);
}

ArgLine withEncoder(const ArgLine &classic, const VideoEncoder &encoder) {
    if (encoder.classic())
        return classic;
    const CodecOptions codecs = codecOptions(classic);
    ArgLine line = classic;
    QList<qsizetype> codecAt = codecs.h264;
    if (codecAt.isEmpty()) {
        if (!implicitH264(classic, codecs))
            return classic;
        // The container's default encoder: named outright, before "-y" and the output.
        qsizetype at = line.size() - 1;
        if (at > 0 && line.at(at - 1) == QLatin1String("-y"))
            --at;
        line.insertAt(at, ArgLine().opts(QStringLiteral("-c:v h264")));
        codecAt.append(at);
    }
    // From the last to the first, so that the earlier positions stay as they are.
    for (qsizetype k = codecAt.size() - 1; k >= 0; --k) {
        const qsizetype at = codecAt.at(k);
        const QString spec = readOption(line.at(at)).spec;
        line.setAt(at + 1, encoder.name());
        line.insertAt(at + 2, tuningOptions(encoder, spec));
        switch (encoder.kind) {
        case VideoEncoder::Kind::Software:
            break;
        case VideoEncoder::Kind::Nvenc:
            setPixelFormat(line, spec, QStringLiteral("yuv420p"), at);
            break;
        case VideoEncoder::Kind::Qsv:
            setPixelFormat(line, spec, QStringLiteral("nv12"), at);
            break;
        case VideoEncoder::Kind::Vaapi:
            // The upload filter makes the format; an output format of its own would ask for a
            // conversion after the upload, which the device frames cannot take.
            addUpload(line, spec, setPixelFormat(line, spec, QString(), at));
            break;
        }
    }
    if (encoder.kind == VideoEncoder::Kind::Vaapi)
        line.insertAt(0, ArgLine().opts(QStringLiteral("-vaapi_device")).arg(encoder.device));
    return line;
}

ArgLine softwareEncodeOptions(const VideoEncoder &encoder) {
    VideoEncoder software = encoder;
    software.kind = VideoEncoder::Kind::Software;
    return ArgLine()
        .opts(QStringLiteral("-c:v libx264"))
        .insertAt(2, tuningOptions(software, QStringLiteral("v")));
}

QStringList listedHardwareEncoders(const QString &listing) {
    static const QRegularExpression encoderLine(QStringLiteral("^\\s*V[.A-Z]{5}\\s+(\\S+)"),
                                                QRegularExpression::MultilineOption);
    QStringList listed;
    QRegularExpressionMatchIterator it = encoderLine.globalMatch(listing);
    while (it.hasNext())
        listed.append(it.next().captured(1));
    QStringList names;
    for (const QString &name : hardwareEncoderNames()) {
        if (listed.contains(name))
            names.append(name);
    }
    return names;
}

ArgLine trialLine(const VideoEncoder &encoder) {
    const ArgLine classic = ArgLine()
                                .opts(QStringLiteral("-hide_banner -f lavfi -i"))
                                .arg(QStringLiteral("color=c=black:s=256x144:r=25:d=1"))
                                .opts(QStringLiteral("-frames:v 1 -vcodec h264 -f null -"));
    return withEncoder(classic, encoder);
}

bool trialSucceeded(const ToolResult &result, const QString &output, const VideoEncoder &encoder) {
    return result.succeeded() && output.contains(u'(' + encoder.name() + u')');
}

QString renderNode() {
    const QString chosen = qEnvironmentVariable("YANZHOU_RENDER_NODE");
    if (!chosen.isEmpty())
        return chosen;
    const QDir dri(QStringLiteral("/dev/dri"));
    const QStringList nodes =
        dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files, QDir::Name);
    return nodes.isEmpty() ? QString() : dri.filePath(nodes.first());
}

QStringList confirmedHardwareEncoders(const QString &tool, const LineRunner &given) {
    const LineRunner runner = given ? given : [&tool](const ArgLine &line, QString *output) {
        return runToolJoined(tool, line, {}, output);
    };
    const QString key = cacheKey(tool, renderNode());
    EncoderCache &c = cache();
    // One look per binary at a time: a second worker waits for the first one's answer.
    QMutexLocker locker(&c.mutex);
    if (const auto found = c.found.constFind(key); found != c.found.constEnd())
        return *found;
    QStringList confirmed;
    if (readCachedEncoders(key, &confirmed)) {
        c.found.insert(key, confirmed);
        return confirmed;
    }
    bool anyDevice = false;
    for (const QString &name : hardwareEncoderNames())
        anyDevice = anyDevice || deviceFor(VideoEncoder::named(name, {}).kind);
    if (!anyDevice) { // nothing could open: no run at all
        c.found.insert(key, confirmed);
        return confirmed;
    }
    QString listing;
    const ToolResult listed = runner(ArgLine().opts(QStringLiteral("-hide_banner -encoders")), &listing);
    if (!listed.succeeded()) // a tool that cannot say is asked again next time
        return confirmed;
    for (const QString &name : listedHardwareEncoders(listing)) {
        const VideoEncoder encoder = VideoEncoder::named(name, {});
        if (!deviceFor(encoder.kind))
            continue;
        QString output;
        const ToolResult result = runner(trialLine(encoder), &output);
        if (result.end == ToolResult::End::Killed) // a stop cut the trial short: nothing learnt
            return QStringList();
        if (trialSucceeded(result, output, encoder))
            confirmed.append(name);
    }
    c.found.insert(key, confirmed);
    writeCachedEncoders(key, confirmed);
    return confirmed;
}

void forgetHardwareEncoders() {
    EncoderCache &c = cache();
    QMutexLocker locker(&c.mutex);
    c.found.clear();
}

VideoEncoder EncoderChoice::fallback() const {
    VideoEncoder e = primary;
    e.kind = VideoEncoder::Kind::Software;
    e.device.clear();
    return e;
}

EncoderChoice chooseEncoder(const EncoderSettings &settings, const QString &tool, const LineRunner &runner) {
    EncoderChoice choice;
    const QString name = settings.encoder.isEmpty() ? encoderNames::Auto : settings.encoder;
    if (name != encoderNames::Auto) {
        choice.primary = VideoEncoder::named(name, settings);
        return choice;
    }
    const QStringList confirmed = confirmedHardwareEncoders(tool, runner);
    if (confirmed.isEmpty()) {
        choice.primary = VideoEncoder::software(settings);
        return choice;
    }
    choice.primary = VideoEncoder::named(confirmed.first(), settings);
    choice.fallsBack = true;
    return choice;
}

bool ItemEncoder::fallBack(const ArgLine &classic) {
    if (!m_choice.fallsBack || !m_current.hardware() || !encodesH264(classic))
        return false;
    m_current = m_choice.fallback();
    m_fellBack = true;
    return true;
}

QString fallbackNote(const VideoEncoder &failed) {
    return QStringLiteral("%1 编码失败，用 libx264 重新编码").arg(failed.name());
}

} // namespace yz
