#include "jobs/merge/merge_job.h"

#include "jobs/frame/finished_output.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"
#include "tool/run_directory.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"
#include "tool/work_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace yz {

namespace {

QStringList absolutePaths(const QStringList &paths) {
    QStringList result;
    result.reserve(paths.size());
    for (const QString &path : paths)
        result.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return result;
}

// The frame rate every piece is given: the first source's, 25 when it printed none.
QString frameRateText(double fps) {
    if (fps <= 0 || fps > 240)
        return QStringLiteral("25");
    return QString::number(fps, 'g', 6);
}

void removeFiles(const QStringList &paths) {
    for (const QString &path : paths)
        removeFile(path);
}

} // namespace

MergeJob::MergeJob(QObject *parent) : BatchJob(parent) {}

MergeJob::~MergeJob() {
    finishWorker();
}

bool MergeJob::start(const MergeOptions &options) {
    if (state() != State::Idle)
        return false;
    MergeOptions taken = options;
    taken.format = taken.format.toLower();
    taken.firstSources = absolutePaths(options.firstSources);
    taken.secondSources = absolutePaths(options.secondSources);
    if (!taken.folder.isEmpty())
        taken.folder = QDir::cleanPath(QFileInfo(taken.folder).absoluteFilePath());
    const int all = mergePairCount(taken);
    taken.pairs.removeIf([all](int pair) { return pair < 0 || pair >= all; });
    const int pairs = taken.pairs.isEmpty() && options.pairs.isEmpty() ? all : int(taken.pairs.size());
    if (pairs == 0)
        return false;
    m_options = taken;
    return launch(pairs);
}

// One tool run describes every source: given them all as inputs, the tool describes each in
// turn ("Input #k, ...") before it finds that no output was named. A source it cannot open
// ends the descriptions of that run.
QList<MediaInfo> MergeJob::describeSources(const QStringList &allSources) {
    static const QRegularExpression inputHeader(QStringLiteral("(?:^|\\n)Input #(\\d+), "));
    // A source that is no regular file is never opened (a pipe would block the run); its pairs
    // fail with the check's status.
    QStringList sources;
    QList<qsizetype> places;
    for (qsizetype k = 0; k < allSources.size(); ++k) {
        if (sourceProblem(allSources.at(k)).isEmpty()) {
            sources.append(allSources.at(k));
            places.append(k);
        }
    }
    QList<MediaInfo> infos(allSources.size());
    qsizetype from = 0;
    while (from < sources.size() && !abortRequested()) {
        ArgLine line;
        for (qsizetype k = from; k < sources.size(); ++k)
            line.opts(QStringLiteral("-i")).path(shortForm(sources.at(k)));
        QString output;
        run(m_program, line, {}, &output);
        QList<qsizetype> starts;
        QRegularExpressionMatchIterator it = inputHeader.globalMatch(output);
        qsizetype described = 0;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1).toLongLong() != described)
                break;
            starts.append(m.capturedStart());
            ++described;
        }
        starts.append(output.size());
        for (qsizetype k = 0; k < described; ++k) {
            const QString description = output.mid(starts.at(k), starts.at(k + 1) - starts.at(k));
            MediaInfo &info = infos[places.at(from + k)];
            info = readMediaInfo(description);
            // Every size decision works with the picture as it is shown (a phone's rotation
            // applied) and as the encode makes it (even sides); a picture, a sound file or an
            // unreadable file is no video.
            const MediaFacts facts = readToolDescription(description);
            info.frameSize = evenSize(facts.displaySize());
            if (!facts.isVideo())
                m_notVideos.insert(sources.at(from + k));
        }
        // The source after the described ones could not be opened, or its description was cut;
        // the next run starts with it and passes it by when it is not described again.
        from += described > 0 ? described : 1;
    }
    return infos;
}

int MergeJob::beginRun() {
    const MergeOptions &o = m_options;
    m_program = toolPath();
    // A dry run writes nothing and holds no folder; a run holds its work folders (another run
    // on the same run directory makes it work in folders of its own).
    m_firstWork =
        o.dryRun ? workFolder(QStringLiteral("v_temp1")) : m_firstLease.acquire(QStringLiteral("v_temp1"));
    m_secondWork =
        o.dryRun ? workFolder(QStringLiteral("v_temp2")) : m_secondLease.acquire(QStringLiteral("v_temp2"));
    m_firstCount = o.joinFirst ? 1 : int(o.firstSources.size());
    m_secondCount = o.joinSecond ? 1 : int(o.secondSources.size());
    m_encodes = 0;
    m_toolMissing = false;
    m_firstIndex = -1;
    m_first = Piece();
    m_secondPieces = QList<Piece>(o.secondSources.size());
    m_secondScaled.clear();
    m_joinedSecond = Piece();
    m_scaledSize = QSize(-1, -1);

    m_taken = PathSet();
    m_notVideos.clear();
    for (const QString &source : o.firstSources + o.secondSources)
        m_taken.insert(source);

    // What the sources hold decides the one piece format of the run: the first source's frame
    // rate, and a stereo 48 kHz track in every piece as soon as any source has sound.
    const QList<MediaInfo> infos = describeSources(o.firstSources + o.secondSources);
    m_firstInfo = infos.mid(0, o.firstSources.size());
    m_secondInfo = infos.mid(o.firstSources.size());
    m_withAudio = false;
    for (const MediaInfo &info : m_firstInfo + m_secondInfo)
        m_withAudio = m_withAudio || info.hasAudio;
    m_format = PieceFormat();
    m_format.frameRate = frameRateText(m_firstInfo.isEmpty() ? 0 : m_firstInfo.first().fps);

    if (!o.dryRun) {
        // Files left by a run that was cut off go first.
        for (const QString &work : {m_firstWork, m_secondWork}) {
            ensureFolder(work);
            emptyWorkFolder(work);
        }
        ensureFolder(o.folder);
    }
    if (abortRequested())
        return 0;
    m_pairs = o.pairs;
    if (m_pairs.isEmpty()) {
        for (int pair = 0; pair < m_firstCount * m_secondCount; ++pair)
            m_pairs.append(pair);
    }
    return int(m_pairs.size());
}

void MergeJob::endRun() {
    if (m_options.dryRun)
        return;
    m_firstLease.release();
    m_secondLease.release();
}

bool MergeJob::step(const ArgLine &line, const QString &output, QString *captured,
                    const OutputHandler &handler) {
    if (m_options.dryRun) {
        Q_EMIT commandPlanned(m_pair, m_program, line.text());
        return true;
    }
    // The join lines carry no "-y": an old file would make the tool ask.
    removeFile(output);
    const ToolResult result = run(m_program, line, handler, captured);
    if (result.end == ToolResult::End::Missing)
        m_toolMissing = true;
    if (result.succeeded() && outputWritten(output))
        return true;
    removeFile(output);
    return false;
}

QString MergeJob::failureStatus(const QString &stepFailure, const QString &source) const {
    if (abortRequested())
        return mergeStatus::Stopped;
    if (m_toolMissing)
        return status::missingTool(m_program);
    if (!source.isEmpty() && !QFileInfo::exists(source))
        return status::NoSuchFile;
    return stepFailure;
}

MergeJob::Piece MergeJob::normalise(const QString &source, const MediaInfo &info, const QString &work,
                                    int n) {
    const PieceAudio audio = !m_withAudio    ? PieceAudio::None
                             : info.hasAudio ? PieceAudio::Keep
                                             : PieceAudio::Silent;
    Piece piece;
    piece.path = normalisedPath(work, n);
    if (const ItemProblem problem = sourceProblem(source); !problem.isEmpty()) {
        piece.failure = problem.status;
        return piece;
    }
    if (m_notVideos.contains(source)) {
        piece.failure = failureStatus(mediaStatus::NotVideo, source);
        return piece;
    }
    QString captured;
    ++m_encodes;
    if (!step(normaliseLine(source, work, n, m_format, audio), piece.path, &captured)) {
        // A file the tool cannot read as a video (empty, cut off) is named as such.
        const MediaFacts read = readToolDescription(captured);
        const bool notVideo = read.unreadable || (read.opened && !read.isVideo());
        piece.failure = failureStatus(notVideo ? mediaStatus::NotVideo : mergeStatus::EncodeFailed, source);
        return piece;
    }
    piece.made = true;
    // The tool describes its input first: the source's frame size as shown, which the encode
    // keeps (upright, even sides).
    piece.size = m_options.dryRun ? info.frameSize : evenSize(readToolDescription(captured).displaySize());
    return piece;
}

MergeJob::Piece MergeJob::scale(const QString &work, int n, QSize size) {
    Piece piece;
    piece.path = scaledPath(work, n);
    piece.size = size;
    ++m_encodes;
    if (!step(scaleLine(work, n, size, m_format), piece.path)) {
        piece.failure = failureStatus(mergeStatus::ScaleFailed);
        return piece;
    }
    piece.made = true;
    return piece;
}

MergeJob::Piece MergeJob::joinList(const QString &work, const QStringList &parts) {
    Piece piece;
    piece.path = listOutputPath(work);
    const QString list = fileListPath(work);
    if (!m_options.dryRun && !writeListFile(list, fileListText(parts))) {
        piece.failure = failureStatus(mergeStatus::JoinFailed);
        return piece;
    }
    const bool joined = step(joinListLine(work), piece.path);
    if (!m_options.dryRun)
        removeFile(list);
    if (!joined) {
        piece.failure = failureStatus(mergeStatus::JoinFailed);
        return piece;
    }
    piece.made = true;
    return piece;
}

void MergeJob::buildFirstPart(int i) {
    // The previous first part is no longer needed.
    if (m_first.made && !m_options.dryRun)
        removeFile(m_first.path);
    m_firstIndex = i;
    m_first = Piece();
    const QStringList &sources = m_options.firstSources;

    if (!m_options.joinFirst) {
        m_first = normalise(sources.at(i), m_firstInfo.at(i), m_firstWork, i + 1);
        return;
    }

    // All first parts in one: the first one's size is the target, every further one is
    // scaled to it (whatever its own size), and the pieces are joined by stream copy.
    QStringList parts;
    QStringList workFiles;
    QSize target;
    for (int m = 1; m <= sources.size(); ++m) {
        const Piece piece = normalise(sources.at(m - 1), m_firstInfo.at(m - 1), m_firstWork, m);
        if (!piece.made) {
            m_first.failure = piece.failure;
            break;
        }
        workFiles.append(piece.path);
        if (m == 1) {
            target = piece.size;
            parts.append(piece.path);
            continue;
        }
        const Piece scaled = scale(m_firstWork, m, target);
        if (!scaled.made) {
            m_first.failure = scaled.failure;
            break;
        }
        if (!m_options.dryRun)
            removeFile(piece.path); // only the scaled piece is joined
        workFiles.append(scaled.path);
        parts.append(scaled.path);
    }
    if (m_first.failure.isEmpty()) {
        m_first = joinList(m_firstWork, parts);
        m_first.size = target;
    }
    if (!m_options.dryRun)
        removeFiles(workFiles);
}

void MergeJob::useTargetSize(QSize size) {
    if (size == m_scaledSize)
        return;
    if (!m_options.dryRun) {
        for (const Piece &piece : std::as_const(m_secondScaled))
            removeFile(piece.path);
        if (m_joinedSecond.made)
            removeFile(m_joinedSecond.path);
    }
    m_secondScaled.clear();
    m_joinedSecond = Piece();
    m_scaledSize = size;
}

MergeJob::Piece MergeJob::normalisedSecond(int j) {
    Piece &piece = m_secondPieces[j];
    if (!piece.made && piece.failure.isEmpty())
        piece = normalise(m_options.secondSources.at(j), m_secondInfo.at(j), m_secondWork, j + 1);
    return piece;
}

MergeJob::Piece MergeJob::secondPart(int j) {
    const QSize target = m_first.size;
    useTargetSize(target);

    // One second part: scaled when its size differs from the target size.
    const auto fitted = [this, target](int index) -> Piece {
        const Piece normalised = normalisedSecond(index);
        if (!normalised.made || normalised.size == target)
            return normalised;
        auto found = m_secondScaled.constFind(index);
        if (found != m_secondScaled.constEnd())
            return *found;
        const Piece scaled = scale(m_secondWork, index + 1, target);
        if (scaled.made)
            m_secondScaled.insert(index, scaled);
        return scaled;
    };

    if (!m_options.joinSecond)
        return fitted(j);

    if (m_joinedSecond.made)
        return m_joinedSecond;
    QStringList parts;
    for (int m = 0; m < m_options.secondSources.size(); ++m) {
        const Piece piece = fitted(m);
        if (!piece.made)
            return piece;
        parts.append(piece.path);
    }
    m_joinedSecond = joinList(m_secondWork, parts);
    // The scaled pieces served this join only.
    if (!m_options.dryRun) {
        for (const Piece &piece : std::as_const(m_secondScaled))
            removeFile(piece.path);
    }
    m_secondScaled.clear();
    return m_joinedSecond;
}

QString MergeJob::describeFirst(int i) const {
    return m_options.joinFirst ? m_options.firstSources.join(u'+') : m_options.firstSources.at(i);
}

QString MergeJob::describeSecond(int j) const {
    return m_options.joinSecond ? m_options.secondSources.join(u'+') : m_options.secondSources.at(j);
}

std::optional<QString> MergeJob::finishedOutput(const QString &wanted, int i, int j) {
    // The joined length the parts promise; the tool prints each source's length to the
    // second, so every part may be up to a second off.
    double expected = 0;
    int parts = 0;
    const auto add = [&](const QList<MediaInfo> &infos, bool joined, int k) {
        for (int m = joined ? 0 : k; m < (joined ? int(infos.size()) : k + 1); ++m) {
            const QString &duration = infos.at(m).duration;
            expected = duration.isEmpty() || expected < 0 ? -1 : expected + toSeconds(duration);
            ++parts;
        }
    };
    add(m_firstInfo, m_options.joinFirst, i);
    add(m_secondInfo, m_options.joinSecond, j);
    const std::optional<double> promised = expected > 0 ? std::optional<double>(expected) : std::nullopt;
    return finishedTarget(wanted, m_taken, [&](const QString &path) {
        return outputReadsWhole(path, m_program, promised, parts);
    });
}

void MergeJob::runItem(int index, int /*count*/) {
    const int pair = m_pairs.at(index);
    const int i = pair / m_secondCount;
    const int j = pair % m_secondCount;
    m_pair = index;
    const bool dryRun = m_options.dryRun;

    // The output is named after the second source: the last one of a joined list.
    const QString secondSource =
        m_options.joinSecond ? m_options.secondSources.constLast() : m_options.secondSources.at(j);
    const QString wanted =
        mergeOutputName(m_options.folder, i + 1, j + 1, fileTitle(secondSource), m_options.format);
    const QString description = describeFirst(i) + u'+' + describeSecond(j);
    // A resumed run passes by a pair whose output stands whole; no part is re-encoded for it.
    if (m_options.skipDone) {
        if (const std::optional<QString> finished = finishedOutput(wanted, i, j)) {
            m_taken.insert(*finished);
            Q_EMIT itemStarted(index, description, *finished);
            monitor()->setLastStatus(finishedStatus::Skipped);
            finishItem(index, finishedStatus::Skipped, *finished, description);
            return;
        }
    }
    const QString target = uniqueTarget(wanted, m_taken);
    m_taken.insert(target);
    Q_EMIT itemStarted(index, description, target);
    monitor()->setLastStatus(mergeStatus::Merging);
    if (const ItemProblem problem = targetProblem(target); !problem.isEmpty()) {
        monitor()->setLastStatus(problem.status);
        if (!dryRun)
            finishItem(index, problem.status, QString(), description, {problem.reason, {}});
        return;
    }

    const auto finish = [&](const QString &status, const QString &output) {
        monitor()->setLastStatus(status);
        if (!dryRun)
            finishItem(index, status, output, description);
    };

    if (m_firstIndex != i)
        buildFirstPart(i);
    const Piece second = m_first.made ? secondPart(j) : Piece();
    QString status;
    QString output;
    if (!m_first.made) {
        status = m_first.failure;
    } else if (!second.made) {
        status = second.failure;
    } else {
        const QString list = pairListPath(m_secondWork);
        // A name of its own: a source called "1", "2a" or "output" must not meet a work file.
        const QString joined = m_secondWork + QStringLiteral("joined.mkv");
        const bool listWritten = dryRun || writeListFile(list, pairListText(m_first.path, second.path));
        // The join copies the whole file: the last time it reports is the joined file's
        // length, which the final conversion's progress is measured against. Only when it
        // reported none is the joined file probed.
        QString joinedLength;
        const OutputHandler lengthOf = [&joinedLength](const ToolReport &report) {
            if (!report.time.isEmpty())
                joinedLength = report.time;
        };
        if (!listWritten || !step(joinPairLine(m_secondWork, joined), joined, nullptr, lengthOf)) {
            status = failureStatus(mergeStatus::JoinFailed);
        } else {
            if (!dryRun)
                monitor()->setTotalDuration(joinedLength.isEmpty() ? probeDuration(joined, m_program)
                                                                   : joinedLength);
            // The tool writes beside the target under a temporary name; only a verified
            // result takes the target's name.
            const QString partial = dryRun ? target : temporaryOutput(target);
            const OutputHandler progress = [this](const ToolReport &report) {
                monitor()->reportProgress(report);
            };
            if (step(finalLine(joined, partial, m_options.format), partial, nullptr, progress) &&
                (dryRun || replaceFile(partial, target))) {
                status = status::Done;
                output = target;
            } else {
                status = failureStatus(mergeStatus::FinalFailed);
            }
            if (!dryRun)
                removeFile(partial);
        }
        if (!dryRun) {
            removeFile(joined);
            removeFile(list);
        }
    }

    // Work files are kept only while a later pair of this run needs them.
    if (!dryRun) {
        bool firstNeeded = false;
        bool secondNeeded = false;
        for (qsizetype later = index + 1; later < m_pairs.size() && !(firstNeeded && secondNeeded); ++later) {
            firstNeeded = firstNeeded || m_pairs.at(later) / m_secondCount == i;
            secondNeeded = secondNeeded || m_pairs.at(later) % m_secondCount == j;
        }
        if (!secondNeeded && !m_options.joinSecond) {
            const Piece &piece = m_secondPieces.at(j);
            if (piece.made)
                removeFile(piece.path);
            if (m_secondScaled.contains(j))
                removeFile(m_secondScaled.take(j).path);
        }
        if (!firstNeeded && m_first.made)
            removeFile(m_first.path);
    }
    finish(status, output);
}

} // namespace yz
