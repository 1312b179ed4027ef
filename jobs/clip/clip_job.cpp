#include "jobs/clip/clip_job.h"

#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_lines.h"
#include "jobs/clip/clip_row.h"
#include "jobs/clip/fast_trim.h"
#include "jobs/frame/finished_output.h"
#include "lists/video_list.h"
#include "tool/failure_reason.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"
#include "tool/video_encoder.h"
#include "tool/work_folder.h"

#include <QSize>

#include <optional>

namespace yz {

namespace {

const QString kRemuxing = QStringLiteral("正在转码");
const QString kRemuxed = QStringLiteral("转码成功");
const QString kSaving = QStringLiteral("正在保存");

// Whether an edit of the options encodes the picture (every one but taking away or mixing in
// sound).
bool encodesPicture(const ClipOptions &options) {
    for (const ClipEdit edit : chosenEdits(options)) {
        if (edit != ClipEdit::RemoveSound && edit != ClipEdit::MergeAudio)
            return true;
    }
    return false;
}

// How much of a row's work each kind of step is: a stream copy reads the file once, an
// encode costs several times that.
constexpr double kCopyWeight = 1;
constexpr double kEncodeWeight = 4;

double editWeight(ClipEdit edit) {
    switch (edit) {
    case ClipEdit::RemoveSound:
        return kCopyWeight;
    case ClipEdit::MergeAudio:
        return 2 * kCopyWeight;
    default:
        return kEncodeWeight;
    }
}

} // namespace

ClipJob::ClipJob(VideoList *list, QObject *parent) : BatchJob(parent), m_list(list), m_rows(list) {
    if (m_list)
        connect(m_list, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { onRowsAdded(first, last); });
}

ClipJob::~ClipJob() {
    finishWorker();
}

QString ClipJob::workFolderPath() {
    return workFolder(QStringLiteral("v_tempx"));
}

QString ClipJob::failedStatus(const QString &step) {
    return QStringLiteral("失败：") + step;
}

bool ClipJob::start(const ClipOptions &options, const QList<quint64> &only) {
    if (state() != State::Idle || !m_list || m_list->itemCount() == 0)
        return false;
    const QList<int> rows = m_rows.choose(only);
    if (rows.isEmpty())
        return false;
    m_options = options;
    // A dry run lists its lines in the rows' order.
    return launch(static_cast<int>(rows.size()), options.dryRun ? 1 : options.workers, plannedSeconds(rows));
}

QList<double> ClipJob::plannedSeconds(const QList<int> &rows) const {
    double head = 0;
    double tail = 0;
    if (m_options.trimHead)
        readDecimal(m_options.headSeconds.trimmed(), &head);
    if (m_options.trimTail)
        readDecimal(m_options.tailSeconds.trimmed(), &tail);
    QList<double> seconds;
    seconds.reserve(rows.size());
    for (const int row : rows) {
        const int listed = secondsFromClock(m_list->itemText(row, m_list->durationColumn()));
        seconds.append(listed > 0 ? std::max(1.0, listed - head - tail) : 0.0);
    }
    return seconds;
}

void ClipJob::onRowsAdded(int first, int last) {
    if (state() != State::Running || m_options.dryRun)
        return;
    m_rows.add(first, last, [&] {
        QList<int> rows;
        for (int row = first; row <= last; ++row)
            rows.append(row);
        {
            // A target never replaces one of the list's videos, the new ones included.
            QMutexLocker taken(&m_takenMutex);
            for (const int row : std::as_const(rows))
                m_taken.insert(m_list->itemText(row, VideoList::PathColumn));
        }
        return extendRun(last - first + 1, plannedSeconds(rows));
    });
}

void ClipJob::beginStep(Row &row, double weight) {
    if (m_options.dryRun)
        return;
    const double share =
        row.weightLeft > 0 ? row.shareLeft * std::min(1.0, weight / row.weightLeft) : row.shareLeft;
    row.shareLeft -= share;
    row.weightLeft -= weight;
    monitor()->beginStep(share);
}

int ClipJob::beginRun() {
    m_program = toolPath();
    // A dry run writes nothing and holds no folder; another run on the same run directory makes
    // this one work in a folder of its own.
    m_workFolder = m_options.dryRun ? workFolderPath() : m_workLease.acquire(QStringLiteral("v_tempx"));
    // A new run clears the statuses of the rows it will make.
    const QList<quint64> ids = m_rows.begin();
    for (const quint64 id : ids)
        setStatus(id, QString());
    {
        QMutexLocker locker(&m_takenMutex);
        m_taken = PathSet();
        for (int row = 0; row < m_list->itemCount(); ++row)
            m_taken.insert(m_list->itemText(row, VideoList::PathColumn));
    }
    m_copiedFont.clear();
    if (m_options.folder.trimmed().isEmpty())
        m_options.folder = defaultOutputFolder();

    m_problem = clipValueProblem(m_options);
    if (m_problem.isEmpty() && m_options.subtitle)
        m_problem = clipFontProblem(m_options);
    m_fontName = fileTitle(m_options.fontFile, true);
    m_subtitlePicture = SubtitlePicture();
    if (m_options.dryRun || !m_problem.isEmpty()) {
        // A dry run's line shows the picture's numbers too; the picture is not drawn.
        if (m_options.dryRun && m_problem.isEmpty() && m_options.subtitle)
            prepareSubtitle();
        return static_cast<int>(ids.size());
    }

    if (!ensureFolder(m_options.folder))
        m_problem = QStringLiteral("无法创建保存位置“%1”。").arg(m_options.folder);
    else if (!ensureFolder(m_workFolder))
        m_problem = QStringLiteral("无法创建工作文件夹“%1”。").arg(m_workFolder);
    if (m_problem.isEmpty() && m_options.subtitle)
        prepareSubtitle();
    return static_cast<int>(ids.size());
}

void ClipJob::endRun() {
    if (m_options.dryRun)
        return;
    m_workLease.release();
    if (!m_copiedFont.isEmpty())
        removeFile(m_copiedFont);
    m_copiedFont.clear();
}

void ClipJob::setStatus(quint64 id, const QString &text) {
    if (!m_options.dryRun)
        postStatus(m_list, id, text);
}

QString ClipJob::failure(const Row &row, const QString &step) const {
    if (abortRequested())
        return stoppedStatus();
    if (row.toolMissing)
        return status::missingTool(m_program);
    return failedStatus(step);
}

QString ClipJob::describe(const QString &path, ToolResult *result) {
    QString text;
    const ToolResult ended = run(m_program, descriptionLine(path), {}, &text);
    if (result)
        *result = ended;
    return text;
}

ArgLine ClipJob::encoded(Row &row, const ArgLine &line) {
    if (!encodesH264(line))
        return line;
    if (!row.encoder) {
        row.encoder =
            ItemEncoder(chooseEncoder(m_options.encoding, m_program, [this](const ArgLine &l, QString *out) {
                return run(m_program, l, {}, out);
            }));
    }
    return row.encoder->line(line);
}

bool ClipJob::fallBack(Row &row, const ArgLine &line) {
    if (!row.encoder || row.toolMissing || abortRequested())
        return false;
    const VideoEncoder failed = row.encoder->current();
    if (!row.encoder->fallBack(line))
        return false;
    row.addNote(fallbackNote(failed));
    return true;
}

bool ClipJob::step(Row &row, const ArgLine &line, const QString &output, bool videoExpected,
                   QString *collected, bool measured) {
    if (m_options.dryRun) {
        Q_EMIT commandPlanned(row.index, m_program, encoded(row, line).text());
        return true;
    }
    removeFile(output);
    QString text;
    row.lastLength.clear();
    // The step's progress counts in the row's: measured on the work file's length, or on the
    // length the tool reads when it is not known yet (the remux of the source). A run on
    // another file (the added audio) shows none.
    monitor()->setTotalDuration(
        measured && row.length > 0 ? clockFromSeconds(static_cast<int>(std::lround(row.length))) : QString());
    const OutputHandler lastTime = [this, &row, &text, measured](const ToolReport &report) {
        if (!report.time.isEmpty())
            row.lastLength = report.time;
        if (!measured)
            return;
        if (monitor()->totalDuration().isEmpty()) {
            const QString length = durationFromOutput(text);
            if (!length.isEmpty())
                monitor()->setTotalDuration(length);
        }
        monitor()->reportProgress(report);
    };
    const ToolResult result = run(m_program, encoded(row, line), lastTime, &text);
    if (result.end == ToolResult::End::Missing)
        row.toolMissing = true;
    // A stream copy that starts without a key frame can end with the tool content and no
    // picture at all: a video that lost its frames is no result.
    const bool written = result.succeeded() && !outputWriteFailed(text) && outputWritten(output);
    const bool ok = written && (!videoExpected || writtenFrames(text) != 0);
    row.stepReason.clear();
    // A hardware encoder "auto" chose failed: the row goes on with libx264.
    if (!ok && fallBack(row, line))
        return step(row, line, output, videoExpected, collected);
    if (!ok) {
        row.stepReason = runFailureReason(result, text);
        if (row.stepReason.isEmpty() && result.succeeded())
            row.stepReason =
                written ? QStringLiteral("输出的视频没有画面") : QStringLiteral("ffmpeg 没有写出文件");
    }
    if (collected)
        *collected = text;
    return ok;
}

void ClipJob::runItem(int index, int /*count*/) {
    const quint64 id = m_rows.at(index);
    const int listRow = m_list->indexOfId(id);
    if (listRow < 0) { // removed while the job ran
        dropItem();
        return;
    }

    Row row;
    row.index = index;
    row.id = id;
    row.source = m_list->itemText(listRow, VideoList::PathColumn);
    row.listedSeconds = secondsFromClock(m_list->itemText(listRow, m_list->durationColumn()));
    const QString number = QString::number(index + 1);
    row.current = m_workFolder + number + QStringLiteral(".mkv");
    row.other = m_workFolder + number + QStringLiteral("a.mkv");

    const QString wanted = joinPath(m_options.folder, fileTitle(row.source) + u'.' + m_options.format);
    // A resumed run passes by a row whose output stands and reads back as a saved one does.
    if (m_options.skipDone) {
        std::optional<QString> finished;
        {
            QMutexLocker locker(&m_takenMutex);
            finished = finishedTarget(
                wanted, m_taken, [this](const QString &path) { return outputReadsWhole(path, m_program); });
            if (finished)
                m_taken.insert(*finished);
        }
        if (finished) {
            Q_EMIT itemStarted(index, row.source, *finished);
            setStatus(id, finishedStatus::Skipped);
            monitor()->setLastStatus(finishedStatus::Skipped);
            finishItem(index, finishedStatus::Skipped, *finished, row.source);
            return;
        }
    }
    // Another row's output or a video of the list is never replaced: such a target gets "_new".
    // A file an earlier run left under the name is replaced, once the new one has been verified.
    const QString target = takeTarget(wanted);
    Q_EMIT itemStarted(index, row.source, target);
    if (!m_options.dryRun)
        postEnsureVisible(m_list, id);

    const auto fail = [&](const QString &status, const QString &reason = QString()) {
        failRow(row, status, reason);
    };
    if (!m_problem.isEmpty()) {
        fail(failedStatus(m_problem));
        return;
    }
    if (const ItemProblem problem = itemProblem(row.source, target); !problem.isEmpty()) {
        setStatus(id, problem.status);
        monitor()->setLastStatus(problem.status);
        finishItem(index, problem.status, QString(), row.source, {problem.reason, {}});
        return;
    }
    if (m_options.onePass) {
        runOnePass(row, target);
        return;
    }

    // The row's work in weights: the remux, the edits, the save; an upright remake joins when
    // the remux tells that one is needed.
    row.weightLeft = 2 * kCopyWeight;
    for (const ClipEdit edit : chosenEdits(m_options))
        row.weightLeft += editWeight(edit);
    row.length = row.listedSeconds;
    beginStep(row, kCopyWeight);
    setStatus(id, kRemuxing);
    QString remuxOutput;
    if (!step(row, remuxLine(shortForm(row.source), shortForm(row.current)), row.current, true,
              &remuxOutput)) {
        // An empty or cut-off file, or anything else the tool cannot read as a video.
        const MediaFacts read = readToolDescription(remuxOutput);
        const bool notVideo = read.unreadable || (read.opened && !read.isVideo());
        const bool named = notVideo && !row.toolMissing && !abortRequested();
        // Why it is no video (sound only, a picture, unreadable) says more than the tool's words.
        const QString why = notVideoReason(read);
        fail(named ? mediaStatus::NotVideo : failure(row, kRemuxing),
             named && !why.isEmpty() ? why : row.stepReason);
        return;
    }
    // A source cut off (a download stopped short, a file cut while it was read) is copied in
    // part with success: every edit would work on what could be read.
    if (!m_options.dryRun && inputReadInPart(remuxOutput, true)) {
        fail(mediaStatus::NotVideo, failureReasons::InputCut);
        return;
    }
    // A dry run reads the same description of the source without writing anything.
    const QString description = m_options.dryRun ? describe(row.source) : remuxOutput;
    const MediaFacts facts = readToolDescription(description);
    // A picture or a sound file has nothing the picture edits could work on.
    if (!facts.isVideo() && (!m_options.dryRun || facts.opened)) {
        fail(mediaStatus::NotVideo, notVideoReason(facts));
        return;
    }
    // The work file cannot keep a rotation: the picture is made upright instead. A picture with
    // an odd side (321x241) is made even the same way when an edit will encode it, since H.264
    // in 4:2:0 takes even sides only.
    const QSize shown = facts.displaySize();
    const bool oddSide = (shown.width() % 2 != 0 || shown.height() % 2 != 0) && encodesPicture(m_options);
    const StreamFacts *video = facts.video();
    const bool remade = video && (video->rotation != 0 || oddSide);
    if (remade) {
        row.weightLeft += kEncodeWeight;
        beginStep(row, kEncodeWeight);
        if (!step(row, uprightRemuxLine(shortForm(row.source), shortForm(row.current)), row.current, true)) {
            fail(failure(row, kRemuxing));
            return;
        }
    }
    row.frame = remade ? QSize(shown.width() & ~1, shown.height() & ~1) : shown;
    row.h264 = video && (video->codec == QLatin1String("h264") || remade);
    row.hasVideo = true;
    row.hasAudio = facts.hasAudio();
    setStatus(id, kRemuxed);

    // The trim measures against the length the tool reads, to the hundredth; the list's whole
    // seconds serve only when the tool printed none.
    row.duration = facts.duration > 0 ? facts.duration : row.listedSeconds;
    double head = 0;
    double tail = 0;
    readDecimal(m_options.headSeconds.trimmed(), &head);
    readDecimal(m_options.tailSeconds.trimmed(), &tail);
    row.trim = planTrim(m_options.trimHead, head, m_options.trimTail, tail, row.duration);
    if (!row.trim.problem.isEmpty()) {
        fail(failedStatus(row.trim.problem), trimProblemReason(row.trim.problem));
        return;
    }
    row.length = row.duration;

    for (const ClipEdit edit : chosenEdits(m_options)) {
        if ((edit == ClipEdit::Trim && !row.trim.runs) ||
            (edit == ClipEdit::BlurBorder && (row.frame.width() <= 0 || row.frame.height() <= 0))) {
            row.weightLeft -= editWeight(edit);
            continue;
        }
        const ClipEditTexts texts = clipEditTexts(edit);
        setStatus(id, texts.before);
        beginStep(row, editWeight(edit));
        // The trim's progress counts the time it keeps.
        if (edit == ClipEdit::Trim)
            row.length = row.trim.length;
        if (!runEdit(row, static_cast<int>(edit))) {
            fail(failure(row, texts.before), row.stepReason);
            return;
        }
        if (edit != ClipEdit::Trim && edit != ClipEdit::RemoveSound && edit != ClipEdit::MergeAudio)
            row.h264 = true;
        row.advance();
        setStatus(id, texts.after);
    }

    setStatus(id, kSaving);
    monitor()->setLastStatus(kSaving);
    const QString fps = m_options.frameRate ? m_options.fps.trimmed() : QString();
    const bool startCodes =
        row.h264 && m_options.format.compare(QStringLiteral("wmv"), Qt::CaseInsensitive) == 0;
    if (m_options.dryRun) {
        step(row, saveLine(shortForm(row.current), fps, shortForm(target), startCodes), target, false);
        finishItem(index, QString(), target, row.source, ItemDetail{{}, row.note, 0});
        return;
    }
    // The save copies the current work file, whose length the run that wrote it reported last.
    beginStep(row, kCopyWeight);
    monitor()->setTotalDuration(row.lastLength.isEmpty() ? durationFromOutput(describe(row.current))
                                                         : row.lastLength);
    // The tool writes under a temporary name beside the target; only an output the tool can
    // read again takes the target's place.
    const QString partial = temporaryOutput(target);
    QString saveOutput;
    const ToolResult result =
        run(m_program, saveLine(shortForm(row.current), fps, shortForm(partial), startCodes),
            monitor()->handler(), &saveOutput);
    if (!putInPlace(row, result, saveOutput, partial, row.hasVideo, target)) {
        fail(failure(row, kSaving), row.stepReason);
        return;
    }
    setStatus(id, doneStatus());
    monitor()->setLastStatus(doneStatus());
    finishItem(index, doneStatus(), target, row.source, ItemDetail{{}, row.note, 0});
}

void ClipJob::failRow(const Row &row, const QString &status, const QString &reason) {
    setStatus(row.id, status);
    monitor()->setLastStatus(status);
    finishItem(row.index, status, QString(), row.source,
               ItemDetail{status == stoppedStatus() ? QString() : reason, row.note, 0});
}

void ClipJob::reportNotStarted(int index) {
    const quint64 id = m_rows.at(index);
    const int listRow = m_list->indexOfId(id);
    if (listRow < 0 || m_options.dryRun) // removed while the job ran; a dry run lists commands only
        return;
    setStatus(id, frameStatus::NotStarted);
    finishItem(index, frameStatus::NotStarted, QString(), m_list->itemText(listRow, VideoList::PathColumn));
}

QString ClipJob::takeTarget(const QString &wanted) {
    QMutexLocker locker(&m_takenMutex);
    // Another row's output or a video of the list is never replaced: such a target gets "_new".
    // A file an earlier run left under the name is replaced, once the new one has been verified.
    const QString target = runTarget(wanted, m_taken);
    m_taken.insert(target);
    return target;
}

bool ClipJob::putInPlace(Row &row, const ToolResult &result, const QString &output, const QString &partial,
                         bool video, const QString &target) {
    // Each check says why the output was refused.
    bool saved = false;
    row.stepReason.clear();
    if (!result.succeeded() || outputWriteFailed(output) || !outputWritten(partial)) {
        row.stepReason = runFailureReason(result, output);
        if (row.stepReason.isEmpty() && result.succeeded())
            row.stepReason = QStringLiteral("ffmpeg 没有写出文件");
    } else if (video && writtenFrames(output) == 0) {
        row.stepReason = QStringLiteral("输出的视频没有画面");
    } else if (durationFromOutput(describe(partial)).isEmpty()) {
        row.stepReason = QStringLiteral("保存的文件无法读取");
    } else if (!replaceFile(partial, target)) {
        row.stepReason = QStringLiteral("无法用新文件替换“%1”").arg(target);
    } else {
        saved = true;
    }
    if (!saved) {
        removeFile(partial);
        if (result.end == ToolResult::End::Missing)
            row.toolMissing = true;
    }
    return saved;
}

} // namespace yz
