#include "jobs/clip/clip_job.h"

#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_lines.h"
#include "lists/video_list.h"
#include "tool/failure_reason.h"
#include "tool/media_probe.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/work_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QSize>

#include <utility>

namespace yz {

namespace {

const QString kRemuxing = QStringLiteral("正在转码");
const QString kRemuxed = QStringLiteral("转码成功");
const QString kSaving = QStringLiteral("正在保存");

bool sameContent(const QString &a, const QString &b) {
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

} // namespace

/// What a row's runs share: its work files, which of them holds the latest result, and what
/// the remux told about the video.
struct ClipJob::Row {
    int index = 0;
    quint64 id = 0;
    QString source;
    int listedSeconds = 0;
    QString current; // the work file holding the latest result
    QString other;   // the one the next edit writes
    QSize frame;
    bool hasVideo = true;
    bool hasAudio = false; // of the current work file: the remux tells, the sound edits change it
    TrimPlan trim;

    void advance() { std::swap(current, other); }
};

ClipJob::ClipJob(VideoList *list, QObject *parent) : BatchJob(parent), m_list(list) {}

ClipJob::~ClipJob() {
    finishWorker();
}

QString ClipJob::workFolderPath() {
    return workFolder(QStringLiteral("v_tempx"));
}

QString ClipJob::failedStatus(const QString &step) {
    return QStringLiteral("失败：") + step;
}

bool ClipJob::start(const ClipOptions &options) {
    if (state() != State::Idle || !m_list || m_list->itemCount() == 0)
        return false;
    m_options = options;
    return launch(m_list->itemCount());
}

int ClipJob::beginRun() {
    m_program = toolPath();
    m_workFolder = workFolderPath();
    m_ids = rowIds(m_list);
    m_taken = PathSet();
    for (int row = 0; row < m_list->itemCount(); ++row)
        m_taken.insert(m_list->itemText(row, VideoList::PathColumn));
    m_toolMissing = false;
    m_copiedFont.clear();
    if (m_options.folder.trimmed().isEmpty())
        m_options.folder = defaultOutputFolder();

    m_problem = clipValueProblem(m_options);
    if (m_problem.isEmpty() && m_options.subtitle)
        m_problem = clipFontProblem(m_options);
    m_fontName = fileTitle(m_options.fontFile, true);
    if (m_options.dryRun || !m_problem.isEmpty())
        return static_cast<int>(m_ids.size());

    if (!ensureFolder(m_options.folder))
        m_problem = QStringLiteral("无法创建保存位置“%1”。").arg(m_options.folder);
    else if (!ensureFolder(m_workFolder))
        m_problem = QStringLiteral("无法创建工作文件夹“%1”。").arg(m_workFolder);
    if (m_problem.isEmpty() && m_options.subtitle) {
        // The tool runs in its own folder and finds the font there by name alone. A file of
        // that name already there is used when it is the same font, and never removed.
        QString placed = joinPath(parentFolder(m_program), m_fontName);
        if (!samePath(m_options.fontFile, placed)) {
            if (QFileInfo::exists(placed) && !sameContent(m_options.fontFile, placed))
                placed = uniqueTarget(placed, PathSet());
            if (copyFileNoReplace(m_options.fontFile, placed))
                m_copiedFont = placed;
            else if (!QFileInfo::exists(placed))
                m_problem = QStringLiteral("无法把字体文件复制到“%1”。").arg(parentFolder(m_program));
        }
        m_fontName = fileTitle(placed, true);
    }
    return static_cast<int>(m_ids.size());
}

void ClipJob::endRun() {
    if (m_options.dryRun)
        return;
    removeWorkFolder(m_workFolder);
    if (!m_copiedFont.isEmpty())
        removeFile(m_copiedFont);
    m_copiedFont.clear();
}

void ClipJob::setStatus(quint64 id, const QString &text) {
    if (!m_options.dryRun)
        postStatus(m_list, id, text);
}

QString ClipJob::failure(const QString &step) const {
    if (abortRequested())
        return stoppedStatus();
    if (m_toolMissing)
        return status::missingTool(m_program);
    return failedStatus(step);
}

QString ClipJob::describe(const QString &path) {
    QString text;
    run(m_program, ArgLine().opts(QStringLiteral("-hide_banner -i")).path(shortForm(path)), {}, &text);
    return text;
}

bool ClipJob::step(int index, const ArgLine &line, const QString &output, bool videoExpected,
                   QString *collected) {
    if (m_options.dryRun) {
        Q_EMIT commandPlanned(index, m_program, line.text());
        return true;
    }
    removeFile(output);
    QString text;
    m_lastLength.clear();
    const OutputHandler lastTime = [this](const ToolReport &report) {
        if (!report.time.isEmpty())
            m_lastLength = report.time;
    };
    const ToolResult result = run(m_program, line, lastTime, &text);
    if (result.end == ToolResult::End::Missing)
        m_toolMissing = true;
    // A stream copy that starts without a key frame can end with the tool content and no
    // picture at all: a video that lost its frames is no result.
    const bool written = result.succeeded() && !outputWriteFailed(text) && outputWritten(output);
    const bool ok = written && (!videoExpected || writtenFrames(text) != 0);
    m_stepReason.clear();
    if (!ok) {
        m_stepReason = runFailureReason(result, text);
        if (m_stepReason.isEmpty() && result.succeeded())
            m_stepReason =
                written ? QStringLiteral("输出的视频没有画面") : QStringLiteral("ffmpeg 没有写出文件");
    }
    if (collected)
        *collected = text;
    return ok;
}

void ClipJob::runItem(int index, int /*count*/) {
    const quint64 id = m_ids.at(index);
    const int listRow = m_list->indexOfId(id);
    if (listRow < 0) // removed while the job ran
        return;

    Row row;
    row.index = index;
    row.id = id;
    row.source = m_list->itemText(listRow, VideoList::PathColumn);
    row.listedSeconds = secondsFromClock(m_list->itemText(listRow, m_list->durationColumn()));
    const QString number = QString::number(index + 1);
    row.current = m_workFolder + number + QStringLiteral(".mkv");
    row.other = m_workFolder + number + QStringLiteral("a.mkv");

    // Another row's output or a video of the list is never replaced: such a target gets "_new".
    // A file an earlier run left under the name is replaced, once the new one has been verified.
    const QString target =
        runTarget(joinPath(m_options.folder, fileTitle(row.source) + u'.' + m_options.format), m_taken);
    m_taken.insert(target);
    Q_EMIT itemStarted(index, row.source, target);
    if (!m_options.dryRun)
        postEnsureVisible(m_list, id);

    const auto fail = [&](const QString &status, const QString &reason = QString()) {
        setStatus(id, status);
        monitor()->setLastStatus(status);
        finishItem(index, status, QString(), row.source, status == stoppedStatus() ? QString() : reason);
    };
    if (!m_problem.isEmpty()) {
        fail(failedStatus(m_problem));
        return;
    }

    setStatus(id, kRemuxing);
    QString remuxOutput;
    if (!step(index, remuxLine(shortForm(row.source), shortForm(row.current)), row.current, true,
              &remuxOutput)) {
        fail(failure(kRemuxing), m_stepReason);
        return;
    }
    // A dry run reads the same description of the source without writing anything.
    const QString description = m_options.dryRun ? describe(row.source) : remuxOutput;
    const MediaInfo info = readMediaInfo(description);
    row.frame = info.frameSize;
    row.hasVideo = info.hasVideo || m_options.dryRun;
    row.hasAudio = info.hasAudio;
    setStatus(id, kRemuxed);

    double head = 0;
    double tail = 0;
    readDecimal(m_options.headSeconds.trimmed(), &head);
    readDecimal(m_options.tailSeconds.trimmed(), &tail);
    row.trim = planTrim(m_options.trimHead, head, m_options.trimTail, tail, row.listedSeconds);

    for (const ClipEdit edit : chosenEdits(m_options)) {
        if (edit == ClipEdit::Trim && !row.trim.runs)
            continue;
        if (edit == ClipEdit::BlurBorder && (row.frame.width() <= 0 || row.frame.height() <= 0))
            continue;
        const ClipEditTexts texts = clipEditTexts(edit);
        setStatus(id, texts.before);
        if (!runEdit(row, static_cast<int>(edit))) {
            fail(failure(texts.before), m_stepReason);
            return;
        }
        row.advance();
        setStatus(id, texts.after);
    }

    setStatus(id, kSaving);
    monitor()->setLastStatus(kSaving);
    const QString fps = m_options.frameRate ? m_options.fps.trimmed() : QString();
    if (m_options.dryRun) {
        step(index, saveLine(shortForm(row.current), fps, shortForm(target)), target, false);
        finishItem(index, QString(), target, row.source);
        return;
    }
    // The save copies the current work file, whose length the run that wrote it reported last.
    monitor()->setTotalDuration(m_lastLength.isEmpty() ? durationFromOutput(describe(row.current))
                                                       : m_lastLength);
    // The tool writes under a temporary name beside the target; only an output the tool can
    // read again takes the target's place.
    const QString partial = temporaryOutput(target);
    QString saveOutput;
    const ToolResult result = run(m_program, saveLine(shortForm(row.current), fps, shortForm(partial)),
                                  monitor()->handler(), &saveOutput);
    QString reason;
    bool saved = false;
    if (!result.succeeded() || outputWriteFailed(saveOutput) || !outputWritten(partial)) {
        reason = runFailureReason(result, saveOutput);
        if (reason.isEmpty() && result.succeeded())
            reason = QStringLiteral("ffmpeg 没有写出文件");
    } else if (row.hasVideo && writtenFrames(saveOutput) == 0) {
        reason = QStringLiteral("输出的视频没有画面");
    } else if (durationFromOutput(describe(partial)).isEmpty()) {
        reason = QStringLiteral("保存的文件无法读取");
    } else if (!replaceFile(partial, target)) {
        reason = QStringLiteral("无法用新文件替换“%1”").arg(target);
    } else {
        saved = true;
    }
    if (!saved) {
        removeFile(partial);
        if (result.end == ToolResult::End::Missing)
            m_toolMissing = true;
        fail(failure(kSaving), reason);
        return;
    }
    setStatus(id, doneStatus());
    monitor()->setLastStatus(doneStatus());
    finishItem(index, doneStatus(), target, row.source);
}

void ClipJob::reportNotStarted(int index) {
    const quint64 id = m_ids.at(index);
    const int listRow = m_list->indexOfId(id);
    if (listRow < 0 || m_options.dryRun) // removed while the job ran; a dry run lists commands only
        return;
    setStatus(id, frameStatus::NotStarted);
    finishItem(index, frameStatus::NotStarted, QString(), m_list->itemText(listRow, VideoList::PathColumn));
}

bool ClipJob::runEdit(Row &row, int editNumber) {
    const auto edit = static_cast<ClipEdit>(editNumber);
    const ClipOptions &o = m_options;
    const QString in = shortForm(row.current);
    const QString out = shortForm(row.other);
    const int index = row.index;
    const bool video = row.hasVideo;
    switch (edit) {
    case ClipEdit::Trim:
        return step(index, trimLine(in, row.trim, out), row.other, video);
    case ClipEdit::FrameRate:
        return step(index, frameRateLine(in, o.fps.trimmed(), out), row.other, video);
    case ClipEdit::RemoveSound:
        row.hasAudio = false;
        return step(index, fixedEditLine(edit, in, out), row.other, video);
    case ClipEdit::Subtitle: {
        SubtitleStyle style;
        style.fontFile = m_fontName;
        style.text = o.subtitleText;
        style.fontSize = o.fontSize.trimmed();
        style.colour = o.colour;
        style.direction = o.direction;
        style.shadow = o.shadow.trimmed();
        style.bottom = o.bottom.trimmed();
        style.speed = o.speed.trimmed();
        return step(index, subtitleLine(in, style, out), row.other, video);
    }
    case ClipEdit::MergeAudio: {
        const QString audio = audioWorkFile(m_workFolder, o.audioPath);
        bool ok = false;
        if (o.removeSound) {
            // The video has no sound left: the audio, cut to the video's length, becomes its sound.
            const int length = row.trim.length >= 1 ? row.trim.length : row.listedSeconds;
            ok = step(index, audioCutLine(shortForm(o.audioPath), clockFromSeconds(length), shortForm(audio)),
                      audio, false) &&
                 step(index, audioReplaceLine(in, shortForm(audio), out), row.other, video);
        } else {
            ok = step(index, audioLowerLine(shortForm(o.audioPath), shortForm(audio)), audio, false) &&
                 step(index, audioMixLine(in, shortForm(audio), out), row.other, video);
        }
        row.hasAudio = true;
        return ok;
    }
    case ClipEdit::Delogo:
        return step(index,
                    delogoLine(in, o.delogoX.trimmed(), o.delogoY.trimmed(), o.delogoWidth.trimmed(),
                               o.delogoHeight.trimmed(), out),
                    row.other, video);
    case ClipEdit::Watermark: {
        const QString x = o.watermarkX.trimmed();
        const QString y = o.watermarkY.trimmed();
        if (isAnimatedWatermark(o.watermarkPath)) {
            QString collected;
            const bool ok = step(index, animatedWatermarkLine(in, o.watermarkPath, x, y, out), row.other,
                                 video, &collected);
            // A picture the animated placing wrote no video for is placed as a still image.
            if (!hasEmptyVideoMarker(collected))
                return ok;
        }
        return step(index, stillWatermarkLine(in, o.watermarkPath, x, y, out), row.other, video);
    }
    case ClipEdit::TopBottom:
        return step(index, topBottomLine(in, shortForm(o.topImage), shortForm(o.bottomImage), out), row.other,
                    video);
    case ClipEdit::Resize:
        return step(index, resizeLine(in, o.width.trimmed(), o.height.trimmed(), o.ratio.trimmed(), out),
                    row.other, video);
    case ClipEdit::BlurBorder: {
        double percent = 0;
        readPercent(o.blurPercent.trimmed(), &percent);
        return step(index,
                    blurBorderLine(in, row.frame.width(), row.frame.height(), percent, row.hasAudio, out),
                    row.other, video);
    }
    default:
        return step(index, fixedEditLine(edit, in, out), row.other, video);
    }
}

} // namespace yz
