#include "jobs/clip/clip_preview.h"

#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_lines.h"
#include "jobs/clip/one_pass.h"
#include "jobs/frame/start_checks.h"
#include "tool/failure_reason.h"
#include "tool/output_safety.h"
#include "tool/output_scanner.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <functional>

namespace yz {

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("yz::ClipPreview", text);
}

// Why a run made nothing, in the user's words.
QString runProblem(const ToolResult &result, const QString &output) {
    switch (result.end) {
    case ToolResult::End::Missing:
        return tr("找不到 ffmpeg，无法生成预览。");
    case ToolResult::End::FailedToStart:
        return tr("ffmpeg 无法启动。");
    case ToolResult::End::Stalled:
        return tr("ffmpeg 长时间没有输出，已被结束。");
    default:
        break;
    }
    const QString reason = failureReason(output);
    if (!reason.isEmpty())
        return reason;
    if (result.succeeded())
        return tr("ffmpeg 没有生成画面。");
    return tr("ffmpeg 出错退出（退出码 %1）。").arg(result.exitCode);
}

bool ending(ToolRunGroup *group) {
    return group && group->ending();
}

// Runs the line `lineTo` makes for a file, which the tool writes under a temporary name beside
// `out`; only a picture it made takes the place of `out`, so a failed run leaves an earlier one
// there as it was. An empty text when it did, else why not.
QString runInto(const QString &program, const std::function<ArgLine(const QString &)> &lineTo,
                const QString &out, ToolRunGroup *group, QString *collected = nullptr,
                QString *ran = nullptr) {
    const QString part = temporaryOutput(out);
    const ArgLine line = lineTo(part);
    if (ran)
        *ran = line.text();
    QString output;
    const ToolResult result = runToolJoined(program, line, {}, &output, group);
    if (collected)
        *collected = output;
    if (result.succeeded() && QFileInfo(part).size() > 0) {
        if (replaceFile(part, out))
            return {};
        QFile::remove(part);
        return tr("无法保存“%1”。").arg(QDir::toNativeSeparators(out));
    }
    QFile::remove(part);
    return runProblem(result, output);
}

// The source's own frame at a moment, shown as a player shows it.
ArgLine sourceFrameLine(const QString &source, double at, QSize bound, const QString &out) {
    ArgLine line;
    if (at > 0)
        line.opts(QStringLiteral("-ss")).arg(secondsText(at));
    line.opts(QStringLiteral("-i")).path(shortForm(source));
    if (!bound.isEmpty())
        line.opts(QStringLiteral("-vf"))
            .arg(QStringLiteral("scale=w=trunc(iw*sar/2)*2:h=ih,setsar=1,scale=w=%1:h=%2:"
                                "force_original_aspect_ratio=decrease:force_divisible_by=2")
                     .arg(bound.width())
                     .arg(bound.height()));
    return line.opts(QStringLiteral("-frames:v 1 -vcodec png -f image2 -update 1 -y")).path(shortForm(out));
}

// A trial as a looping animation fitted into `bound`: a few frames a second, with a palette
// made from its own colours so that gradients and text stay clean.
ArgLine loopLine(const QString &trial, QSize bound, const QString &out) {
    ArgLine line;
    line.opts(QStringLiteral("-i")).path(shortForm(trial)).opts(QStringLiteral("-an -vf"));
    line.arg(QStringLiteral("fps=12,scale=w=trunc(iw*sar/2)*2:h=ih,setsar=1,scale=w=%1:h=%2:"
                            "force_original_aspect_ratio=decrease:force_divisible_by=2,"
                            "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse")
                 .arg(bound.width())
                 .arg(bound.height()));
    return line.opts(QStringLiteral("-loop 0 -f gif -y")).path(shortForm(out));
}

} // namespace

double defaultPreviewMoment(double keptFrom, double keptTo) {
    if (keptTo <= keptFrom || keptTo - keptFrom >= 2)
        return keptFrom + 1;
    return (keptFrom + keptTo) / 2;
}

ClipPreview makeClipPreview(const ClipPreviewRequest &request, const QString &folder, const QString &stem,
                            const QString &program, ToolRunGroup *group, const MediaFacts *known) {
    ClipPreview preview;
    ClipOptions o = request.options;
    // The checks a run's start makes, in their order and words; a font size that is no number
    // becomes 35 as it does there. The sound of the audio file is left to the trial: a frame
    // does not use it.
    QString problem;
    if (!request.checked) {
        const ClipStartCheck check = checkClipStart(o);
        problem = check.message;
        preview.warning = check.warning;
        if (problem.isEmpty())
            problem = startChecks::joined(clipNamedFileProblems(o, program, false));
    }

    if (const QString missing = startChecks::existingFile(request.source, QStringLiteral("视频"));
        !missing.isEmpty()) {
        preview.problem = missing;
        return preview;
    }
    const MediaFacts facts = known ? *known : probeStreams(request.source, program, group);
    if (ending(group)) {
        preview.cancelled = true;
        return preview;
    }
    if (!facts.isVideo()) {
        const QString why = notVideoReason(facts);
        preview.problem = why.isEmpty() ? tr("ffmpeg 无法读取这个视频。") : why;
        return preview;
    }
    preview.duration = std::max(facts.duration, 0.0);

    OnePassRow row = onePassRow(o, shortForm(request.source), facts, 0, o.fontFile);
    preview.keptFrom = row.trim.runs ? row.trim.start : 0;
    preview.keptTo = row.trim.runs ? row.trim.start + row.trim.length : preview.duration;
    if (problem.isEmpty())
        problem = row.trim.problem;
    double at = request.at < 0 ? defaultPreviewMoment(preview.keptFrom, preview.keptTo) : request.at;
    if (preview.duration > 0)
        at = std::min(at, std::max(preview.duration - 0.04, 0.0));
    preview.at = std::max(at, 0.0);
    if (problem.isEmpty() && row.trim.problem.isEmpty() &&
        (preview.at < preview.keptFrom || (preview.keptTo > 0 && preview.at >= preview.keptTo))) {
        preview.cutAway = true;
        problem = preview.at < preview.keptFrom
                      ? tr("这一时刻在片头减时剪去的部分里，新视频中没有这一画面。")
                      : tr("这一时刻在片尾减时剪去的部分里，新视频中没有这一画面。");
    }

    QDir().mkpath(folder);
    if (problem.isEmpty() && subtitleNeedsPicture(o)) {
        // The font cannot draw the whole text: the picture a run would lay over the video, drawn
        // once per text and look.
        const SubtitleStyle style = subtitleStyle(o, o.fontFile);
        if (request.subtitlePicture.key == subtitlePictureKey(style, o.fontFile) &&
            QFileInfo(request.subtitlePicture.file).isFile()) {
            row.subtitlePicture = request.subtitlePicture;
        } else {
            const SubtitlePictureResult made = makeSubtitlePicture(
                style, o.fontFile, QDir(folder).filePath(stem + QStringLiteral("-subtitle.png")), group);
            row.subtitlePicture = made.picture;
            problem = made.problem;
        }
        preview.subtitlePicture = row.subtitlePicture;
    }
    if (problem.isEmpty()) {
        OnePassExcerpt excerpt;
        excerpt.at = preview.at - preview.keptFrom;
        excerpt.length = std::max(request.trialSeconds, 0.0);
        excerpt.bound = request.bound;
        const QString out =
            !request.editedFile.isEmpty()
                ? request.editedFile
                : QDir(folder).filePath(stem + (excerpt.length > 0 ? QStringLiteral("-trial.mp4")
                                                                   : QStringLiteral("-edited.png")));
        const auto lineTo = [&](const QString &file) {
            return onePassExcerptLine(o, row, excerpt, shortForm(file));
        };
        QString output;
        problem = runInto(program, lineTo, out, group, &output, &preview.line);
        // A picture the animated placing shows nothing of is placed as a still image, as the
        // run does.
        if (!problem.isEmpty() && !ending(group) && o.watermark && isAnimatedWatermark(o.watermarkPath) &&
            hasEmptyVideoMarker(output)) {
            row.animatedWatermark = false;
            problem = runInto(program, lineTo, out, group, nullptr, &preview.line);
        }
        if (problem.isEmpty())
            preview.edited = out;
        if (problem.isEmpty() && excerpt.length > 0 && !request.loopBound.isEmpty() && !ending(group)) {
            // The trial itself stands even when its animation cannot be made.
            const QString loop = QDir(folder).filePath(stem + QStringLiteral("-trial.gif"));
            const auto lineTo = [&](const QString &file) { return loopLine(out, request.loopBound, file); };
            if (runInto(program, lineTo, loop, group).isEmpty())
                preview.loop = loop;
        }
    }
    if (ending(group)) {
        preview.cancelled = true;
        return preview;
    }
    preview.problem = problem;

    if (request.sourceFrame) {
        const QString out = QDir(folder).filePath(stem + QStringLiteral("-source.png"));
        const auto lineTo = [&](const QString &file) {
            return sourceFrameLine(request.source, preview.at, request.bound, file);
        };
        if (runInto(program, lineTo, out, group).isEmpty())
            preview.original = out;
        preview.cancelled = ending(group);
    }
    return preview;
}

// ---------------------------------------------------------------------------------------

ClipPreviewer::ClipPreviewer(const QString &program, QObject *parent) : QObject(parent), m_program(program) {
    qRegisterMetaType<ClipPreview>();
    // A folder of this previewer's own: two windows, or a window and a test, never share files.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/yanzhou-preview-XXXXXX"));
    m_folder = m_dir->path();
    m_worker = std::thread([this] { work(); });
}

ClipPreviewer::~ClipPreviewer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.reset();
        if (m_running)
            m_running->endRuns(0);
    }
    m_wake.notify_all();
    m_worker.join();
}

quint64 ClipPreviewer::request(const ClipPreviewRequest &request) {
    std::lock_guard lock(m_mutex);
    const quint64 id = m_nextId++;
    m_latest = id;
    m_pending = Pending{id, request};
    // The preview under way is of no use any more: its tool ends now, not when it is done.
    if (m_running)
        m_running->endRuns(0);
    m_wake.notify_all();
    return id;
}

void ClipPreviewer::cancel() {
    std::lock_guard lock(m_mutex);
    m_latest = 0;
    m_pending.reset();
    if (m_running)
        m_running->endRuns(0);
}

bool ClipPreviewer::busy() const {
    std::lock_guard lock(m_mutex);
    return m_working || m_pending.has_value();
}

void ClipPreviewer::work() {
    // What is kept between requests: the facts of the last source, and its last frame.
    struct Known {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        MediaFacts facts;
    };
    std::optional<Known> known;
    struct Original {
        QString path;
        QDateTime modified;
        double at = -1;
        QSize bound;
        QString file;
    };
    std::optional<Original> original;
    std::deque<QStringList> shown; // the files of the previews reported last, newest at the back
    SubtitlePicture subtitle;      // the subtitle's picture drawn last, kept for the same text
    quint64 frames = 0;

    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_pending.has_value(); });
        if (m_stopping)
            break;
        const Pending job = std::move(*m_pending);
        m_pending.reset();
        auto group = std::make_shared<ToolRunGroup>();
        m_running = group;
        m_working = true;
        lock.unlock();

        const QString program = m_program.isEmpty() ? toolPath() : m_program;
        const ClipPreviewRequest &request = job.request;
        const QFileInfo info(request.source);
        const QDateTime modified = info.lastModified();
        if (!known || known->path != request.source || known->modified != modified ||
            known->size != info.size()) {
            known.reset();
            if (info.isFile()) {
                MediaFacts facts = probeStreams(request.source, program, group.get());
                if (!group->ending())
                    known = Known{request.source, modified, info.size(), std::move(facts)};
            }
        }
        ClipPreviewRequest edits = request;
        edits.sourceFrame = false;
        if (!edits.subtitlePicture.isValid())
            edits.subtitlePicture = subtitle;
        const QString stem = QStringLiteral("p%1").arg(job.id);
        ClipPreview preview;
        if (!group->ending())
            preview =
                makeClipPreview(edits, m_folder, stem, program, group.get(), known ? &known->facts : nullptr);
        // A picture of another text replaces the one kept, which no later preview can use.
        if (preview.subtitlePicture.isValid() && preview.subtitlePicture.file != subtitle.file) {
            if (subtitle.isValid() && subtitle.file.startsWith(m_folder))
                QFile::remove(subtitle.file);
            subtitle = preview.subtitlePicture;
        }
        preview.cancelled = preview.cancelled || group->ending();
        // The source's frame is made again only for another file, moment or size.
        if (!preview.cancelled && request.sourceFrame && known) {
            if (original && original->path == request.source && original->modified == modified &&
                qFuzzyCompare(original->at + 1, preview.at + 1) && original->bound == request.bound) {
                preview.original = original->file;
            } else {
                const QString out = QDir(m_folder).filePath(QStringLiteral("s%1-source.png").arg(++frames));
                const auto lineTo = [&](const QString &file) {
                    return sourceFrameLine(request.source, preview.at, request.bound, file);
                };
                if (runInto(program, lineTo, out, group.get()).isEmpty()) {
                    original = Original{request.source, modified, preview.at, request.bound, out};
                    preview.original = out;
                }
                preview.cancelled = group->ending();
            }
        }

        lock.lock();
        m_running.reset();
        m_working = false;
        if (preview.cancelled || job.id != m_latest) {
            for (const QString &file : {preview.edited, preview.loop})
                if (!file.isEmpty())
                    QFile::remove(file);
            continue;
        }
        // The files of the preview before the last one are no longer shown: they go.
        shown.push_back({preview.edited, preview.loop, preview.original});
        while (shown.size() > 2) {
            for (const QString &file : shown.front()) {
                const bool stillShown =
                    std::any_of(shown.begin() + 1, shown.end(),
                                [&](const QStringList &files) { return files.contains(file); });
                if (!stillShown && !file.isEmpty())
                    QFile::remove(file);
            }
            shown.pop_front();
        }
        QMetaObject::invokeMethod(
            this,
            [this, id = job.id, preview] {
                {
                    std::lock_guard guard(m_mutex);
                    if (id != m_latest)
                        return;
                }
                Q_EMIT finished(id, preview);
            },
            Qt::QueuedConnection);
    }
}

} // namespace yz
