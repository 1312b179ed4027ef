#include "jobs/convert/convert_job.h"

#include "jobs/convert/convert_lines.h"
#include "jobs/frame/finished_output.h"
#include "lists/video_list.h"
#include "tool/failure_reason.h"
#include "tool/media_probe.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"

#include <QFileInfo>

namespace yz {

ConvertJob::ConvertJob(VideoList *list, QObject *parent) : BatchJob(parent), m_list(list) {}

ConvertJob::~ConvertJob() {
    finishWorker();
}

bool ConvertJob::start(const ConvertOptions &options) {
    if (!m_list || m_list->itemCount() == 0 || state() != State::Idle)
        return false;
    m_options = options;
    return launch(m_list->itemCount());
}

void ConvertJob::addRowPaths() {
    const int count = m_list->itemCount();
    for (int row = 0; row < count; ++row)
        m_taken.insert(m_list->itemText(row, VideoList::PathColumn));
}

int ConvertJob::beginRun() {
    // The rows the list holds at the start, followed wherever they move.
    m_ids = rowIds(m_list);
    for (const quint64 id : std::as_const(m_ids))
        postStatus(m_list, id, QString());
    if (!m_options.beside && !m_options.dryRun)
        ensureFolder(m_options.folder);
    m_taken = PathSet();
    m_pathsSeenAt = -1;
    return static_cast<int>(m_ids.size());
}

void ConvertJob::runItem(int index, int /*count*/) {
    // Every path of the list and every planned output is kept out of the targets. The list's
    // paths are read again only when rows were added or removed meanwhile.
    const int rows = m_list->itemCount();
    if (rows != m_pathsSeenAt) {
        addRowPaths();
        m_pathsSeenAt = rows;
    }
    const quint64 id = m_ids.at(index);
    const int row = m_list->indexOfId(id);
    if (row < 0) // removed while the job ran
        return;
    const QString source = m_list->itemText(row, VideoList::PathColumn);
    if (source.isEmpty())
        return;
    const ConvertOptions &options = m_options;
    // Two sources of the same name (from different folders) would meet in one target;
    // the second one gets its own name instead of replacing the first one's output.
    const QString target = convertTarget(source, options, m_taken);
    m_taken.insert(target);
    const QString program = toolPath();

    postStatus(m_list, id, convertStatus::Converting);
    postEnsureVisible(m_list, id);
    Q_EMIT itemStarted(row, source, target);

    // A resumed run passes by a row whose output already reads back whole, as long as its
    // source promises. The source is not deleted then: this run has not made the output.
    QString probe;
    if (options.skipDone) {
        probe = probeOutput(source, program);
        if (outputReadsWhole(target, program, describedSeconds(probe))) {
            monitor()->setLastStatus(finishedStatus::Skipped);
            postStatus(m_list, id, finishedStatus::Skipped);
            finishItem(row, finishedStatus::Skipped, target, source);
            return;
        }
    }

    if (options.dryRun) {
        Q_EMIT commandPlanned(row, program, convertLine(source, options.format, target).text());
        postStatus(m_list, id, QString());
        return;
    }

    // The probe's stream list also tells whether the stream copy may use the AAC header
    // filter: ffmpeg refuses it for other audio (Opus, MP3, Vorbis, AC-3, AAC-LATM ...).
    if (probe.isEmpty())
        probe = probeOutput(source, program);
    monitor()->setTotalDuration(durationFromOutput(probe));
    const bool aacHeaderFilter = !hasNonAacAudio(probe);
    monitor()->setLastStatus(convertStatus::Converting);
    if (abortRequested()) {
        postStatus(m_list, id, QString());
        return;
    }

    // The tool writes beside the target under a temporary name; only a verified result
    // takes the target's place, so an earlier output survives any failure.
    const QString partial = temporaryOutput(target);
    QString failure;
    const OutputHandler handler = [this, &failure](const ToolReport &report) {
        monitor()->reportProgress(report);
        if (report.status == status::IoError || report.status == status::NoSuchFile)
            failure = report.status;
    };
    QString printed;
    const ToolResult result =
        run(program, convertLine(source, options.format, partial, aacHeaderFilter), handler, &printed);

    // ffmpeg before 7 exits with success when the disk fills while it closes the file.
    const bool written = result.succeeded() && !outputWriteFailed(printed) && outputWritten(partial);
    const bool ok = written && replaceFile(partial, target);
    QString status;
    QString reason;
    if (ok) {
        status = status::Done;
    } else {
        removeFile(partial);
        reason = runFailureReason(result, printed);
        if (result.end == ToolResult::End::Missing)
            status = status::missingTool(program);
        else if (abortRequested())
            status = frameStatus::Stopped;
        else if (!failure.isEmpty())
            status = failure;
        else if (!QFileInfo::exists(source))
            status = status::NoSuchFile;
        else
            status = convertStatus::Failed;
        if (reason.isEmpty() && status == convertStatus::Failed)
            reason = written ? QStringLiteral("无法用新文件替换“%1”").arg(target)
                             : QStringLiteral("ffmpeg 没有写出文件");
    }
    monitor()->setLastStatus(status);
    postStatus(m_list, id, status);
    if (ok && options.deleteSources)
        removeFile(source);
    finishItem(row, status, ok ? target : QString(), source, reason);
}

void ConvertJob::reportNotStarted(int index) {
    const quint64 id = m_ids.at(index);
    const int row = m_list->indexOfId(id);
    if (row < 0 || m_options.dryRun) // removed while the job ran; a dry run lists commands only
        return;
    postStatus(m_list, id, frameStatus::NotStarted);
    finishItem(row, frameStatus::NotStarted, QString(), m_list->itemText(row, VideoList::PathColumn));
}

} // namespace yz
