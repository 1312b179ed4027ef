#include "jobs/convert/convert_job.h"

#include "jobs/convert/convert_lines.h"
#include "jobs/convert/convert_plan.h"
#include "jobs/frame/finished_output.h"
#include "lists/video_list.h"
#include "tool/failure_reason.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"
#include "tool/video_encoder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace yz {

namespace {

// The number of video frames the run wrote, from its last "frame=" report; -1 when none.
int framesWritten(const QString &output) {
    static const QRegularExpression frame(QStringLiteral("frame=\\s*(\\d+)"));
    int frames = -1;
    for (auto it = frame.globalMatch(output); it.hasNext();)
        frames = it.next().captured(1).toInt();
    return frames;
}

// Whether a copy from an MP4 or MOV may have shown frames its edit list hides: it wrote more
// frames than the source's length holds at its frame rate. Only then is the source looked at.
bool mayShowHiddenFrames(const MediaFacts &facts, const QString &output, const QString &format) {
    const StreamFacts *v = facts.video();
    if (!v || containerRules(format).editLists || !facts.formatName.startsWith(QLatin1String("mov,mp4")))
        return false;
    const double fps = v->framesPerSecond();
    const int frames = framesWritten(output);
    return fps > 0 && facts.duration > 0 && frames > facts.duration * fps * 1.02 + 2;
}

// What the item's detail says of a sound-only source, after what was done to its streams.
const QString kNoPicture = QStringLiteral("；只有声音，没有视频画面");

} // namespace

ConvertJob::ConvertJob(VideoList *list, QObject *parent) : BatchJob(parent), m_list(list), m_rows(list) {
    if (m_list)
        connect(m_list, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { onRowsAdded(first, last); });
}

ConvertJob::~ConvertJob() {
    finishWorker();
}

bool ConvertJob::start(const ConvertOptions &options, const QList<quint64> &only) {
    if (!m_list || m_list->itemCount() == 0 || state() != State::Idle)
        return false;
    const QList<int> rows = m_rows.choose(only);
    if (rows.isEmpty())
        return false;
    m_options = options;
    // A dry run lists its lines in the rows' order.
    return launch(static_cast<int>(rows.size()), options.dryRun ? 1 : options.workers);
}

void ConvertJob::onRowsAdded(int first, int last) {
    if (state() != State::Running || m_options.dryRun)
        return;
    m_rows.add(first, last, [&] { return extendRun(last - first + 1); });
}

void ConvertJob::addRowPaths() {
    const int count = m_list->itemCount();
    for (int row = 0; row < count; ++row)
        m_taken.insert(m_list->itemText(row, VideoList::PathColumn));
}

int ConvertJob::beginRun() {
    // The rows the list holds at the start (or those a retry names), followed wherever they
    // move; a new run clears the statuses of the rows it will make.
    const QList<quint64> ids = m_rows.begin();
    for (const quint64 id : ids)
        postStatus(m_list, id, QString());
    if (!m_options.beside && !m_options.dryRun)
        ensureFolder(m_options.folder);
    m_taken = PathSet();
    m_pathsSeenAt = -1;
    return static_cast<int>(ids.size());
}

QString ConvertJob::takeTarget(const QString &source) {
    QMutexLocker locker(&m_takenMutex);
    // Every path of the list and every planned output is kept out of the targets. The list's
    // paths are read again only when rows were added or removed meanwhile.
    const int rows = m_list->itemCount();
    if (rows != m_pathsSeenAt) {
        addRowPaths();
        m_pathsSeenAt = rows;
    }
    // Two sources of the same name (from different folders) would meet in one target;
    // the second one gets its own name instead of replacing the first one's output.
    const QString target = convertTarget(source, m_options, m_taken);
    m_taken.insert(target);
    return target;
}

namespace {

// Deletes a converted source; when it cannot be deleted (a read-only disk, a folder the user
// may not change), says why in the item's reason.
QString deleteSource(const QString &source) {
    if (std::remove(QFile::encodeName(source).constData()) == 0 || !QFileInfo::exists(source))
        return {};
    switch (errno) {
    case EACCES:
    case EPERM:
        return QStringLiteral("原视频无法删除：没有权限");
    case EROFS:
        return QStringLiteral("原视频无法删除：磁盘只读");
    default:
        return QStringLiteral("原视频无法删除");
    }
}

} // namespace

void ConvertJob::runItem(int index, int /*count*/) {
    const quint64 id = m_rows.at(index);
    const int row = m_list->indexOfId(id);
    if (row < 0) { // removed while the job ran
        dropItem();
        return;
    }
    const QString source = m_list->itemText(row, VideoList::PathColumn);
    if (source.isEmpty()) {
        postStatus(m_list, id, status::NoSuchFile);
        finishItem(row, status::NoSuchFile, QString(), source, {failureReasons::Missing, {}});
        return;
    }
    const ConvertOptions &options = m_options;
    const QString target = takeTarget(source);
    const QString program = toolPath();

    postStatus(m_list, id, convertStatus::Converting);
    postEnsureVisible(m_list, id);
    Q_EMIT itemStarted(row, source, target);
    // A pipe or a device would block the probe; a name too long could never be written.
    if (const ItemProblem problem = itemProblem(source, target); !problem.isEmpty()) {
        monitor()->setLastStatus(problem.status);
        postStatus(m_list, id, problem.status);
        finishItem(row, problem.status, QString(), source, {problem.reason, {}});
        return;
    }

    // The source's streams, once asked for: a dry run and a resume ask before the run, a run
    // only when the classic line will not do.
    std::optional<MediaFacts> probed;
    const auto sourceFacts = [&]() -> const MediaFacts & {
        if (!probed)
            probed = probe(source, program);
        return *probed;
    };

    // A resumed run passes by a row whose output already reads back whole, as long as its
    // source promises. The source is not deleted then: this run has not made the output.
    if (options.skipDone) {
        if (outputReadsWhole(target, program, sourceFacts().duration)) {
            monitor()->setLastStatus(finishedStatus::Skipped);
            postStatus(m_list, id, finishedStatus::Skipped);
            finishItem(row, finishedStatus::Skipped, target, source);
            return;
        }
    }

    // The encoder, chosen when a line first encodes a picture: a run that only copies never
    // looks for hardware.
    std::optional<ItemEncoder> encoder;
    QString fallback;
    const auto encodedLine = [&](const ArgLine &line) {
        if (!encodesH264(line))
            return line;
        if (!encoder) {
            encoder =
                ItemEncoder(chooseEncoder(options.encoding, program, [&](const ArgLine &l, QString *out) {
                    return run(program, l, {}, out);
                }));
        }
        return encoder->line(line);
    };

    // WMV's stream copy always needs the plan (ASF takes H.264 only with start codes).
    const bool wmvCopy = convertLineKind(source, options.format) == ConvertLineKind::StreamCopy &&
                         options.format.compare(QStringLiteral("wmv"), Qt::CaseInsensitive) == 0;
    // A cover kept as an attachment is first copied out beside the target, under a hidden name.
    const auto coverFile = [&target](int index, const QString &extension) -> QString {
        return temporaryOutput(parentFolder(target) + fileTitle(target) +
                               QStringLiteral("-cover%1").arg(index) + extension);
    };
    if (options.dryRun) {
        // The very line a run would take: planned from the source's streams.
        MediaFacts facts = sourceFacts();
        if (facts.hasVideo() && !containerRules(options.format).editLists &&
            facts.formatName.startsWith(QLatin1String("mov,mp4")))
            facts.hiddenStart = startHidden(source, program);
        ConvertPlan plan = planConversion(
            facts, source, options.format, target, [&](int index, const QString &extension) -> QString {
                return parentFolder(target) +
                       QStringLiteral(".%1-cover%2").arg(fileTitle(target)).arg(index) + extension;
            });
        // A run tries the classic line first (WMV's stream copy aside): that is its line.
        if (!plan.failure.isEmpty() && !wmvCopy) {
            plan.failure.clear();
            plan.line = convertLine(source, options.format, target);
        }
        if (!plan.failure.isEmpty()) {
            postStatus(m_list, id, plan.failure);
            finishItem(row, plan.failure, QString(), source, ItemDetail{plan.reason, {}, 0});
            return;
        }
        Q_EMIT commandPlanned(row, program, encodedLine(plan.line).text());
        postStatus(m_list, id, QString());
        return;
    }

    monitor()->setTotalDuration(QString());
    monitor()->setLastStatus(convertStatus::Converting);

    // The tool writes beside the target under a temporary name; only a verified result
    // takes the target's place, so an earlier output survives any failure.
    const QString partial = temporaryOutput(target);
    QString failure;
    QString captured;
    // The run describes its input before it reports progress: the duration is read from
    // there, so an ordinary source costs no run of its own to measure.
    // Rows side by side show their own progress beside their status; the bar shows the run's.
    const bool ownPercent = workers() > 1;
    int shownPercent = -1;
    const OutputHandler handler = [&](const ToolReport &report) {
        if (monitor()->totalDuration().isEmpty()) {
            const QString length = durationFromOutput(captured);
            if (!length.isEmpty())
                monitor()->setTotalDuration(length);
        }
        monitor()->reportProgress(report);
        if (report.status == status::IoError || report.status == status::NoSuchFile)
            failure = report.status;
        if (ownPercent) {
            if (const int percent = monitor()->percent(); percent != shownPercent) {
                shownPercent = percent;
                postStatus(m_list, id, convertStatus::Converting + QStringLiteral(" %1%").arg(percent));
            }
        }
    };
    ToolResult result;
    bool written = false;
    bool toolMissing = false;
    bool cutShort = false;
    const auto attempt = [&](const ArgLine &line) {
        for (;;) {
            captured.clear();
            failure.clear();
            result = run(program, encodedLine(line), handler, &captured);
            if (result.end == ToolResult::End::Missing)
                toolMissing = true;
            // ffmpeg before 7 exits with success when the disk fills while it closes the file.
            written = result.succeeded() && !outputWriteFailed(captured) && outputWritten(partial);
            // A source cut off (a download stopped short, a file cut while it was read) also ends
            // with success, and its output is as short as what could be read.
            if (written && inputReadInPart(captured, true)) {
                cutShort = true;
                written = false;
            }
            if (written)
                return true;
            removeFile(partial);
            // A hardware encoder that "auto" chose failed: the item goes on with libx264.
            const VideoEncoder failed = encoder ? encoder->current() : VideoEncoder();
            if (toolMissing || cutShort || abortRequested() || !encoder || !encoder->fallBack(line))
                return false;
            fallback = fallbackNote(failed);
            monitor()->setTotalDuration(QString());
        }
    };

    // The ordinary case first: the classic line, whose run describes the source. It stands
    // when it took every stream the container can hold; otherwise the streams are planned.
    MediaFacts facts;
    bool ok = false;
    bool classicTried = false;
    bool planned = false;
    ConvertPlan plan;
    bool hiddenStart = false;
    if (!wmvCopy) {
        classicTried = true;
        ok = attempt(convertLine(source, options.format, partial));
        facts = readToolDescription(captured);
        // A copy out of an MP4 cut by a copy tool shows the frames its edit list hid.
        if (ok && mayShowHiddenFrames(facts, captured, options.format) && startHidden(source, program)) {
            hiddenStart = true;
            facts.hiddenStart = true;
        }
        if (ok && !classicTakesAll(facts, source, options.format)) {
            ok = false;
            removeFile(partial);
        } else if (!ok && facts.opened && classicTakesAll(facts, source, options.format)) {
            planned = true; // the classic line was the plan, and it failed
        }
    }
    QStringList coverFiles;
    if (!ok && !planned && !cutShort && !toolMissing && !abortRequested() && QFileInfo::exists(source)) {
        facts = sourceFacts();
        facts.hiddenStart = hiddenStart || (facts.hasVideo() && !containerRules(options.format).editLists &&
                                            facts.formatName.startsWith(QLatin1String("mov,mp4")) &&
                                            startHidden(source, program));
        plan = planConversion(facts, source, options.format, partial, coverFile);
        planned = true;
        // Covers kept as attachments are copied out first; one that cannot be is left out.
        for (const ConvertPlan::CoverFile &cover : std::as_const(plan.coverFiles)) {
            coverFiles.append(cover.file);
            QString out;
            const ToolResult copied =
                run(program, coverExtractLine(source, cover.index, cover.file), {}, &out);
            if (!copied.succeeded() || !outputWritten(cover.file)) {
                plan = planConversion(facts, source, options.format, partial);
                break;
            }
        }
        if (plan.failure.isEmpty() && !(plan.classic && classicTried)) {
            monitor()->setTotalDuration(QString());
            ok = attempt(plan.line);
        }
    }
    for (const QString &file : std::as_const(coverFiles))
        removeFile(file);
    ok = ok && replaceFile(partial, target);

    ItemDetail detail;
    QString status;
    if (ok) {
        status = status::Done;
        detail.streams = mappingSummary(captured);
        if (!plan.dropped.isEmpty())
            detail.streams += QStringLiteral("；容器放不下：") + plan.dropped.join(QStringLiteral("，"));
        if (facts.opened && !facts.hasVideo() && containerRules(options.format).videoRequired)
            detail.streams += kNoPicture;
        if (!fallback.isEmpty())
            detail.streams += (detail.streams.isEmpty() ? QString() : QStringLiteral("\n")) + fallback;
    } else {
        removeFile(partial);
        detail.reason = runFailureReason(result, captured);
        if (toolMissing)
            status = status::missingTool(program);
        else if (abortRequested())
            status = frameStatus::Stopped;
        else if (!failure.isEmpty())
            status = failure;
        else if (!QFileInfo::exists(source))
            status = status::NoSuchFile;
        else if (!plan.failure.isEmpty()) {
            status = plan.failure;
            detail.reason = plan.reason;
        } else if (cutShort) {
            status = convertText::NotVideo;
            detail.reason = failureReasons::InputCut;
        } else
            status = convertStatus::Failed;
        if (detail.reason.isEmpty() && status == convertStatus::Failed)
            detail.reason = written ? QStringLiteral("无法用新文件替换“%1”").arg(target)
                                    : QStringLiteral("ffmpeg 没有写出文件");
    }
    monitor()->setLastStatus(status);
    if (ok && options.deleteSources) {
        // Only an output that holds every stream the container can take, as long as the
        // source's and shown the same way, stands in for the source. A stream the container
        // cannot hold at all (a second sound track in FLV, subtitles in MP3) would be gone with
        // the source: such a source is kept too.
        const MediaFacts made = probe(target, program);
        if (!plan.dropped.isEmpty())
            detail.reason = QStringLiteral("%1 格式放不下：%2；原视频未删除")
                                .arg(options.format.toUpper(), plan.dropped.join(QStringLiteral("，")));
        else if (outputComplete(facts, made, options.format))
            detail.reason = deleteSource(source);
        else
            detail.reason = QStringLiteral("输出没有保留原视频的全部内容，原视频未删除");
        detail.sourceKept = !detail.reason.isEmpty();
        detail.sourceDeleted = !detail.sourceKept;
    }
    // The row says when its source is gone, so nobody looks for it there.
    postStatus(m_list, id, detail.sourceDeleted ? convertStatus::SourceDeleted : status);
    finishItem(row, status, ok ? target : QString(), source, detail);
}

void ConvertJob::reportNotStarted(int index) {
    const quint64 id = m_rows.at(index);
    const int row = m_list->indexOfId(id);
    if (row < 0 || m_options.dryRun) // removed while the job ran; a dry run lists commands only
        return;
    postStatus(m_list, id, frameStatus::NotStarted);
    finishItem(row, frameStatus::NotStarted, QString(), m_list->itemText(row, VideoList::PathColumn));
}

bool ConvertJob::startHidden(const QString &path, const QString &program) {
    const QString prober = probeProgramFor(program);
    if (prober.isEmpty())
        return false;
    QString output;
    run(prober,
        ArgLine()
            .opts(QStringLiteral(
                "-v error -select_streams v:0 -read_intervals %+#1 -show_entries packet=flags -of "
                "csv=p=0"))
            .path(shortForm(path)),
        {}, &output);
    return output.trimmed().contains(u'D');
}

} // namespace yz
