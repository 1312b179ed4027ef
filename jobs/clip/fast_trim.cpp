/*
 * Cuts a timed stretch out of an H.264 video by encoding only the pictures before the first key
 * frame in it and after the last key frame before its end, and copying the source's packets
 * between. readFastTrimSource turns ffprobe's JSON into a time-sorted picture list, and
 * planFastTrim splits the kept pictures into head, copy and tail counts from it. The line builders
 * turn that plan into the segment copy, the encodes, the concat list, the join and the SSIM
 * comparison. runFastTrim chains them in that order, runs the check, and answers every refusal or
 * failure with a note that the trim must be encoded whole.
 */
#include "jobs/clip/fast_trim.h"

#include "jobs/merge/merge_lines.h"
#include "tool/join_check.h"
#include "tool/path_helpers.h"
#include "tool/stream_probe.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <thread>
#include <vector>

namespace yz {

namespace {

// A picture at exactly a cut's time belongs to the side after it; the times ffprobe prints
// carry six decimals.
constexpr double kSameTime = 1e-6;
// How far before a picture's time the tool is told to seek, so that a time printed a little
// late never drops the picture itself.
constexpr double kSeekLead = 0.0005;

// Negative times are clamped to zero and six decimals are printed, ffprobe's own precision:
// -0.0003 gives "0.000000", 2.5 gives "2.500000".
QString seconds(double value) {
    return QString::number(std::max(0.0, value), 'f', 6);
}

// The number of packets of the first picture stream, read from the container alone.
ArgLine packetCountLine(const QString &path) {
    // Counting packets reads the container without decoding; "csv=p=0" prints the bare number.
    return ArgLine()
        .opts(QStringLiteral("-v error -select_streams v:0 -count_packets -show_entries "
                             "stream=nb_read_packets -of csv=p=0"))
        .path(path);
}

// Only the first line of the output counts; anything that is not an integer gives -1, which never
// equals a plan's frame total, since a plan always has at least one copied frame.
int readPacketCount(const QString &output) {
    bool ok = false;
    const int count = output.trimmed().section(u'\n', 0, 0).trimmed().toInt(&ok);
    return ok ? count : -1;
}

// libx264's profile for ffprobe's name of it; empty for one it does not make.
QString x264Profile(const QString &profile) {
    // A profile missing from this table maps to an empty string, which both planFastTrim and
    // matchingEncodeOptions take as unmatchable.
    static const QHash<QString, QString> profiles{
        {QStringLiteral("Constrained Baseline"), QStringLiteral("baseline")},
        {QStringLiteral("Baseline"), QStringLiteral("baseline")},
        {QStringLiteral("Main"), QStringLiteral("main")},
        {QStringLiteral("High"), QStringLiteral("high")},
        {QStringLiteral("High 10"), QStringLiteral("high10")},
        {QStringLiteral("High 4:2:2"), QStringLiteral("high422")},
        {QStringLiteral("High 4:4:4 Predictive"), QStringLiteral("high444")},
    };
    return profiles.value(profile);
}

bool x264PixelFormat(const QString &format) {
    static const QStringList formats{
        QStringLiteral("yuv420p"),     QStringLiteral("yuvj420p"),    QStringLiteral("yuv422p"),
        QStringLiteral("yuvj422p"),    QStringLiteral("yuv444p"),     QStringLiteral("yuvj444p"),
        QStringLiteral("yuv420p10le"), QStringLiteral("yuv422p10le"), QStringLiteral("yuv444p10le")};
    return formats.contains(format);
}

} // namespace

// Only the first video stream is selected, so the packets listed are that stream's alone; the
// rotation comes from the stream's side data.
ArgLine fastTrimProbeLine(const QString &path) {
    return ArgLine()
        .opts(QStringLiteral("-v error -select_streams v:0 -show_entries"))
        .arg(QStringLiteral("stream=codec_name,profile,level,pix_fmt,field_order:stream_side_data=rotation:"
                            "format=start_time:packet=pts_time,flags"))
        .opts(QStringLiteral("-of json"))
        .path(path);
}

// Parsing starts at the first '{' so that any text printed before the JSON is skipped; every
// failure returns a source with `read` false.
FastTrimSource readFastTrimSource(const QString &output) {
    FastTrimSource source;
    const qsizetype brace = output.indexOf(u'{');
    if (brace < 0)
        return source;
    const QJsonDocument doc = QJsonDocument::fromJson(output.mid(brace).toUtf8());
    if (!doc.isObject())
        return source;
    const QJsonObject root = doc.object();
    const QJsonArray streams = root.value(QLatin1String("streams")).toArray();
    if (streams.isEmpty())
        return source;
    const QJsonObject stream = streams.first().toObject();
    source.codec = probeText(stream, "codec_name");
    source.profile = probeText(stream, "profile");
    // A missing level reads as 0, which matchingEncodeOptions leaves to the encoder.
    source.level = stream.value(QLatin1String("level")).toInt();
    source.pixelFormat = probeText(stream, "pix_fmt");
    const QString order = probeText(stream, "field_order");
    // Any field order other than progressive or unknown, such as "tt" or "bb", counts as
    // interlaced; a missing one counts as progressive.
    source.interlaced =
        !order.isEmpty() && order != QLatin1String("progressive") && order != QLatin1String("unknown");
    source.rotation = probeRotation(stream);
    // A missing start time reads as 0, leaving the printed times as they are.
    const double start = probeText(root.value(QLatin1String("format")).toObject(), "start_time").toDouble();
    for (const QJsonValue &value : root.value(QLatin1String("packets")).toArray()) {
        const QJsonObject packet = value.toObject();
        const QString flags = probeText(packet, "flags");
        bool timed = false;
        const double time = probeText(packet, "pts_time").toDouble(&timed);
        // Discarded packets are dropped before the time check, so one without a time does not
        // spoil the plan.
        if (flags.contains(u'D'))
            continue;
        if (!timed) // a picture without a time cannot be placed: no plan
            return FastTrimSource();
        source.frames.append({time - start, flags.contains(u'K')});
    }
    // Packets arrive in decode order, whose presentation times are not ascending when pictures are
    // reordered, so the list is sorted by time.
    std::sort(source.frames.begin(), source.frames.end(),
              [](const SourceFrame &a, const SourceFrame &b) { return a.time < b.time; });
    source.read = !source.frames.isEmpty();
    return source;
}

// The checks run in order and the first failing one sets `problem`; `fail` returns a copy of the
// plan with only that text set.
FastTrimPlan planFastTrim(const FastTrimSource &source, const TrimPlan &trim) {
    FastTrimPlan plan;
    const auto fail = [&plan](const QString &why) {
        plan.problem = why;
        return plan;
    };
    if (!source.read)
        return fail(QStringLiteral("无法读取画面的关键帧"));
    if (source.codec != QLatin1String("h264"))
        return fail(QStringLiteral("不是 H.264 视频"));
    if (source.interlaced)
        return fail(QStringLiteral("隔行扫描的视频"));
    if (source.rotation != 0)
        return fail(QStringLiteral("画面需要转正"));
    if (x264Profile(source.profile).isEmpty() || !x264PixelFormat(source.pixelFormat))
        return fail(QStringLiteral("画面参数无法匹配"));

    const double end = trim.start + trim.length;
    QList<SourceFrame> kept;
    bool cutAtEnd = false;
    double firstAfter = -1;
    // A picture within kSameTime before the start is kept, and one within kSameTime before the end
    // is treated as after it: with start 10 and length 5, 9.9999995 is kept and 14.9999995 is not.
    // Since the frames are sorted, firstAfter is the earliest picture past the end.
    for (const SourceFrame &frame : source.frames) {
        if (frame.time < trim.start - kSameTime)
            continue;
        if (frame.time >= end - kSameTime) {
            if (!cutAtEnd)
                firstAfter = frame.time;
            cutAtEnd = true;
            continue;
        }
        kept.append(frame);
    }
    if (kept.isEmpty())
        return fail(QStringLiteral("剪下的部分没有画面"));
    plan.first = kept.first().time;
    // The copy can only begin at a key frame, so it starts at the first kept one; any kept
    // pictures before it form the encoded head.
    const auto key = std::find_if(kept.cbegin(), kept.cend(), [](const SourceFrame &f) { return f.key; });
    if (key == kept.cend())
        return fail(QStringLiteral("剪切点之后没有关键帧"));
    plan.copyFrom = key->time;
    // When the copy starts at the source's first picture, the segment muxer needs no cut there and
    // the copy becomes piece 0.
    plan.cutBefore = plan.copyFrom > source.frames.first().time + kSameTime;
    if (cutAtEnd) {
        // The copy ends right before a key frame, the one after the kept pictures included.
        for (const SourceFrame &frame : source.frames) {
            // Sorted order makes the last match win. With key frames at 10, 12, 14 and 16,
            // copyFrom 12 and firstAfter 15, copyTo is 14 and 14 up to 15 is encoded; with
            // firstAfter 16, copyTo is 16 and the tail is empty.
            if (frame.key && frame.time > plan.copyFrom + kSameTime && frame.time <= firstAfter + kSameTime)
                plan.copyTo = frame.time;
        }
        if (plan.copyTo < 0)
            return fail(QStringLiteral("结尾之前没有关键帧"));
    }
    // With copyTo at -1 every picture from copyFrom on is copied, so the tail stays at zero.
    for (const SourceFrame &frame : std::as_const(kept)) {
        if (frame.time < plan.copyFrom - kSameTime)
            ++plan.headFrames;
        else if (plan.copyTo < 0 || frame.time < plan.copyTo - kSameTime)
            ++plan.copyFrames;
        else
            ++plan.tailFrames;
    }
    // Three runs and a check cost more than encoding a piece that is mostly encoded anyway.
    if (plan.copyFrames <= plan.headFrames + plan.tailFrames)
        return fail(QStringLiteral("关键帧之间的部分太短"));
    plan.headSeconds = plan.copyFrom - plan.first;
    // The copy's length is only needed as a concat duration before a tail, and a tail exists only
    // when copyTo is set.
    plan.copySeconds = plan.copyTo < 0 ? 0 : plan.copyTo - plan.copyFrom;
    return plan;
}

// An empty line is the answer for "no match", and runFastTrim tests for it by size. The options
// come after the encoder part, so they override any pixel format or profile it sets.
ArgLine matchingEncodeOptions(const FastTrimSource &source, const ArgLine &encoderPart) {
    const QString profile = x264Profile(source.profile);
    if (profile.isEmpty() || !x264PixelFormat(source.pixelFormat))
        return {};
    ArgLine options = encoderPart;
    options.opts(QStringLiteral("-pix_fmt"))
        .arg(source.pixelFormat)
        .opts(QStringLiteral("-profile:v"))
        .arg(profile);
    // A level of 40 gives "4.0" and 31 gives "3.1"; values under 10, including an unknown 0, add
    // no level option.
    if (source.level >= 10)
        options.opts(QStringLiteral("-level:v"))
            .arg(QStringLiteral("%1.%2").arg(source.level / 10).arg(source.level % 10));
    return options;
}

// The cut times decide the numbering: with cutBefore, piece 0 holds what precedes copyFrom, piece
// 1 the copy and piece 2 anything from copyTo on; without it the copy is piece 0. The delta lets a
// cut land on a key frame whose time reads slightly before the listed one, and reset_timestamps
// starts each piece at zero.
ArgLine fastTrimCopyLine(const QString &in, const FastTrimPlan &plan, const QString &piecePattern) {
    QStringList times;
    if (plan.cutBefore)
        times.append(seconds(plan.copyFrom));
    if (plan.copyTo >= 0)
        times.append(seconds(plan.copyTo));
    return ArgLine()
        .opts(QStringLiteral("-i"))
        .path(in)
        .opts(QStringLiteral("-map 0:v:0 -c copy -f segment -segment_format mpegts -segment_times"))
        .arg(times.join(u','))
        .opts(QStringLiteral("-segment_time_delta"))
        .arg(QString::number(kSeekLead))
        .opts(QStringLiteral("-reset_timestamps 1 -y"))
        .path(piecePattern);
}

// Must agree with the cuts fastTrimCopyLine asks for: a cut before the copy shifts it to the
// second piece.
int copyPiece(const FastTrimPlan &plan) {
    return plan.cutBefore ? 1 : 0;
}

ArgLine fastTrimEncodeLine(const QString &in, double from, int frames, const ArgLine &options,
                           const QString &out) {
    ArgLine line;
    // The seek is placed before the input and backed off by kSeekLead so the picture at `from` is
    // decoded and kept. Near the file's start there is no seek, and the frame count alone ends the
    // piece.
    if (from > kSeekLead)
        line.opts(QStringLiteral("-ss")).arg(seconds(from - kSeekLead));
    line.opts(QStringLiteral("-i"))
        .path(in)
        .opts(QStringLiteral("-map 0:v:0 -frames:v"))
        .arg(QString::number(frames));
    // Appending the options after the frame count makes them output options of this encode.
    line.insertAt(line.size(), options);
    return line.opts(QStringLiteral("-f mpegts -y")).path(out);
}

// Each concat "duration" line applies to the entry before it. The head's length is written after
// the head, and the copy's after the copy only when a tail follows; the last piece keeps its own
// length. The lengths come from key frame times, not from the pieces.
QString fastTrimListText(const QString &head, const QString &copy, const QString &tail,
                         const FastTrimPlan &plan) {
    QString text;
    if (!head.isEmpty())
        text += concatEntry(head) + QStringLiteral("\nduration ") + seconds(plan.headSeconds) + u'\n';
    text += concatEntry(copy) + u'\n';
    if (!tail.isEmpty())
        text += QStringLiteral("duration ") + seconds(plan.copySeconds) + u'\n' + concatEntry(tail) + u'\n';
    return text;
}

ArgLine fastTrimJoinLine(const QString &list, const QString &in, const FastTrimPlan &plan,
                         const TrimPlan &trim, bool withSound, const QString &out) {
    ArgLine line;
    // "-safe 0" lets the list name files by any path.
    line.opts(QStringLiteral("-f concat -safe 0 -i")).path(list);
    // The sound is cut from the source by input seeking: with trim start 10, length 5 and first
    // picture 10.04, it is "-ss 10.040000 -t 4.960000". The "?" leaves out the sound map when the
    // source has none.
    if (withSound) {
        // The sound from the first kept picture on, so that the two start together.
        line.opts(QStringLiteral("-ss"))
            .arg(seconds(plan.first))
            .opts(QStringLiteral("-t"))
            .arg(seconds(trim.start + trim.length - plan.first));
        line.opts(QStringLiteral("-i")).path(in).opts(QStringLiteral("-map 0:v:0 -map 1:a:0?"));
    } else {
        line.opts(QStringLiteral("-map 0:v:0"));
    }
    return line.opts(QStringLiteral("-c:v copy -sn -y")).path(out);
}

// The output is read from its start and the source from the first kept picture, both for span
// seconds, so that frame indexes line up between the two.
ArgLine firstPicturesLine(const QString &out, const QString &in, const FastTrimPlan &plan) {
    // Each input is read only as far as the pictures compared, a second past the first copied one.
    const QString span = seconds(plan.headSeconds + 1.0);
    ArgLine line;
    line.opts(QStringLiteral("-t")).arg(span).opts(QStringLiteral("-i")).path(out);
    if (plan.first > kSeekLead)
        line.opts(QStringLiteral("-ss")).arg(seconds(plan.first - kSeekLead));
    line.opts(QStringLiteral("-t"))
        .arg(span)
        .opts(QStringLiteral("-i"))
        .path(in)
        .opts(QStringLiteral("-filter_complex"));
    const QString pick = QStringLiteral("trim=start_frame=%1:end_frame=%2,setpts=PTS-STARTPTS");
    // Without a head the first picture is itself copied, so one comparison of frame 0 is made.
    if (plan.headFrames == 0) {
        line.arg(QStringLiteral("[0:v:0]%1[o];[1:v:0]%1[s];[o][s]ssim@first").arg(pick.arg(0).arg(1)));
        return line.opts(QStringLiteral("-f null -"));
    }
    const int h = plan.headFrames;
    // Each input feeds two trims, so each is split first. With h = 12, frame 0 and frame 12 of the
    // output are compared with the same frames of the source, and each comparison goes to its own
    // null output.
    line.arg(QStringLiteral("[0:v:0]split[a][b];[a]%1[o0];[b]%2[oc];[1:v:0]split[c][d];[c]%1[s0];[d]%2[sc];"
                            "[o0][s0]ssim@first[x];[oc][sc]ssim@copy[y]")
                 .arg(pick.arg(0).arg(1), pick.arg(h).arg(h + 1)));
    return line.opts(QStringLiteral("-map [x] -f null - -map [y] -f null -"));
}

// Matches the log line prefixed with the filter's instance name, escaped so that a name with
// special characters matches literally. The -1 for no match fails every threshold in runFastTrim.
double readSsim(const QString &output, const QString &name) {
    const QRegularExpression all(QStringLiteral("\\[ssim@%1 @ [^\\]]*\\] SSIM .*All:\\s*([0-9.]+)")
                                     .arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch m = all.match(output);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

QString fastTrimNote(const FastTrimPlan &plan) {
    return QStringLiteral("快速修减：重新编码 %1 帧，复制 %2 帧")
        .arg(plan.headFrames + plan.tailFrames)
        .arg(plan.copyFrames);
}

QString fullTrimNote(const QString &why) {
    return QStringLiteral("修减：全部重新编码（%1）").arg(why);
}

} // namespace yz

namespace yz {

// `whole` records the full-encode note and returns the outcome, so each early exit reports why the
// fast way was not taken.
FastTrimOutcome runFastTrim(const FastTrimTask &task) {
    FastTrimOutcome outcome;
    const auto whole = [&outcome](const QString &why) {
        outcome.note = fullTrimNote(why);
        return outcome;
    };
    if (task.prober.isEmpty())
        return whole(QStringLiteral("找不到 ffprobe"));
    QString probed;
    // A dry run may give a separate file to probe; otherwise the input itself is probed.
    const ToolResult probe = task.runner(
        task.prober, fastTrimProbeLine(task.probed.isEmpty() ? task.in : task.probed), {}, &probed);
    // Only a killed probe stops the job; any other failure leaves unreadable output, which the
    // plan refuses.
    if (probe.end == ToolResult::End::Killed) {
        outcome.stopped = true;
        return whole(QStringLiteral("已停止"));
    }
    const FastTrimSource source = readFastTrimSource(probed);
    const FastTrimPlan plan = planFastTrim(source, task.trim);
    if (!plan.problem.isEmpty())
        return whole(plan.problem);
    const ArgLine options = matchingEncodeOptions(source, task.encoderPart);
    if (options.size() == 0)
        return whole(QStringLiteral("画面参数无法匹配"));

    const QString pattern = task.workPrefix + QStringLiteral("piece%d.ts");
    const QString copy = task.workPrefix + QStringLiteral("piece%1.ts").arg(copyPiece(plan));
    const QString head = plan.headFrames > 0 ? task.workPrefix + QStringLiteral("head.ts") : QString();
    const QString tail = plan.tailFrames > 0 ? task.workPrefix + QStringLiteral("tail.ts") : QString();
    const QString list = task.workPrefix + QStringLiteral("pieces.txt");
    QList<ArgLine> lines{fastTrimCopyLine(task.in, plan, pattern)};
    if (!head.isEmpty())
        lines.append(fastTrimEncodeLine(task.in, plan.first, plan.headFrames, options, head));
    if (!tail.isEmpty())
        lines.append(fastTrimEncodeLine(task.in, plan.copyTo, plan.tailFrames, options, tail));
    const ArgLine join = fastTrimJoinLine(list, task.in, plan, task.trim, task.withSound, task.out);
    // A dry run reports the copy, the encodes and the join in the order they would run, then
    // claims success without running or checking anything.
    if (task.planned) {
        for (const ArgLine &line : std::as_const(lines))
            task.planned(task.tool, line);
        task.planned(task.tool, join);
        outcome.made = true;
        outcome.note = fastTrimNote(plan);
        return outcome;
    }

    // Every piece the copy may write (before, the copy, after), the encoded ones and the list.
    const QStringList pieces{task.workPrefix + QStringLiteral("piece0.ts"),
                             task.workPrefix + QStringLiteral("piece1.ts"),
                             task.workPrefix + QStringLiteral("piece2.ts"),
                             head,
                             tail,
                             list};
    const auto tidy = [&pieces] {
        for (const QString &piece : pieces)
            removeFile(piece);
    };
    // Removes every piece and any partial result before reporting, and marks the outcome stopped
    // only when the failing run was killed.
    const auto fail = [&](const ToolResult &result, const QString &why) {
        tidy();
        QFile::remove(task.outFile);
        outcome.stopped = result.end == ToolResult::End::Killed;
        return whole(why);
    };
    // Pieces left by an earlier run are removed first so that none is taken for this run's output.
    tidy();
    // The copy and the encoded pieces read the source each on their own: they run side by side,
    // so the encoder's start-up at each end is not waited for in turn.
    std::vector<ToolResult> results(lines.size());
    {
        std::vector<std::thread> others;
        for (qsizetype k = 1; k < lines.size(); ++k) {
            others.emplace_back([&, k] {
                QString printed;
                results[k] = task.runner(task.tool, lines.at(k), {}, &printed);
            });
        }
        QString printed;
        results[0] = task.runner(task.tool, lines.at(0), {}, &printed);
        for (std::thread &other : others)
            other.join();
    }
    for (const ToolResult &result : results) {
        if (!result.succeeded())
            return fail(result, QStringLiteral("分段失败"));
    }
    QString output;
    if (!writeListFile(list, fastTrimListText(head, copy, tail, plan)))
        return fail(ToolResult(), QStringLiteral("无法写入工作文件"));
    // The old result is removed before the join so that the existence check below proves this join
    // wrote it.
    QFile::remove(task.outFile);
    const ToolResult joined = task.runner(task.tool, join, task.progress, &output);
    // The pieces are removed whether or not the join succeeded; the fail path removes them again
    // harmlessly.
    tidy();
    if (!joined.succeeded() || !QFile::exists(task.outFile))
        return fail(joined, QStringLiteral("连接失败"));

    // The check. The copied middle holds the source's own packets; what the trim made new are
    // the encoded pieces and the joins. So: every picture there (one packet each, counted from
    // the container without decoding), each join decoding cleanly from a little before it to a
    // second after, and the first picture and the first copied one the source's.
    const ToolResult counted = task.runner(task.prober, packetCountLine(task.out), {}, &output);
    const int frames = readPacketCount(output);
    // Counting packets from the container alone checks that no picture was lost or doubled at a
    // join.
    if (!counted.succeeded() || frames != plan.frames())
        return fail(counted, QStringLiteral("帧数不符：%1，应为 %2").arg(frames).arg(plan.frames()));
    QList<double> joins;
    // Each window starts 0.3 s before a join and lasts 1.3 s, reaching a second past it:
    // headSeconds 1.6 and copySeconds 4.0 give windows at 1.3 and 5.3. Without any join, the start
    // is checked.
    if (plan.headFrames > 0)
        joins.append(std::max(0.0, plan.headSeconds - 0.3));
    if (plan.tailFrames > 0 && plan.copySeconds > 0)
        joins.append(std::max(0.0, plan.headSeconds + plan.copySeconds - 0.3));
    if (joins.isEmpty())
        joins.append(0);
    const ToolResult decoded = task.runner(task.tool, decodeWindowsLine(task.out, joins, 1.3), {}, &output);
    const DecodeCheck check = readDecodeCheck(output);
    // A clean run that decoded no frame at all also fails.
    if (!decoded.succeeded() || !check.complaints.isEmpty() || check.frames <= 0)
        return fail(decoded, QStringLiteral("检查时解码出错"));
    const ToolResult compared =
        task.runner(task.tool, firstPicturesLine(task.out, task.in, plan), {}, &output);
    const double first = readSsim(output, QStringLiteral("first"));
    // Without a head there is no "copy" comparison, so that value is taken as matching.
    const double copied = plan.headFrames > 0 ? readSsim(output, QStringLiteral("copy")) : 1.0;
    // An encoded picture is near the source's; a copied one is the source's.
    const double firstFloor = plan.headFrames > 0 ? 0.8 : 0.99;
    // An encoded first picture needs an SSIM of at least 0.8 and a copied one at least 0.99, since
    // only the copied one holds the source's own data.
    if (!compared.succeeded() || first < firstFloor || copied < 0.99)
        return fail(compared, QStringLiteral("第一帧与原视频不符"));
    outcome.made = true;
    outcome.note = fastTrimNote(plan);
    return outcome;
}

} // namespace yz
