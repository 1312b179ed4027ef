#include "jobs/merge/merge_job.h"

#include "jobs/frame/finished_output.h"
#include "tool/failure_reason.h"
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

// Why the last step this thread ran failed, in the user's words; empty after a success.
// Encodes side by side each have their own.
thread_local QString t_stepReason;

// A fitted second part's key: its index (-1 for the joined list) and the size it was made for.
QString fittedKey(int j, QSize size) {
    return QStringLiteral("%1:%2x%3").arg(j).arg(size.width()).arg(size.height());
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
    // A dry run lists its lines in the pairs' order.
    return launch(pairs, taken.dryRun ? 1 : taken.workers);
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
                m_notVideos.insert(sources.at(from + k), notVideoReason(facts));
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
    m_prepared = false;
    m_targets.clear();
    m_finished.clear();
    m_firstParts.clear();
    m_fittedSecond.clear();
    m_firstUses.clear();
    m_secondUses.clear();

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
    // After a forced stop while the sources were described no pair starts; each is reported
    // as not started.
    m_pairs = o.pairs;
    if (m_pairs.isEmpty()) {
        for (int pair = 0; pair < m_firstCount * m_secondCount; ++pair)
            m_pairs.append(pair);
    }
    if (workers() > 1 && !o.dryRun && !abortRequested())
        prepareAll();
    return int(m_pairs.size());
}

QString MergeJob::wantedOutput(int i, int j) const {
    // The output is named after the second source: the last one of a joined list.
    const QString secondSource =
        m_options.joinSecond ? m_options.secondSources.constLast() : m_options.secondSources.at(j);
    return mergeOutputName(m_options.folder, i + 1, j + 1, fileTitle(secondSource), m_options.format);
}

void MergeJob::prepareAll() {
    const MergeOptions &o = m_options;
    m_prepared = true;
    // The targets are given in the pairs' order, as one worker would; a pair whose output
    // stands needs no piece.
    QList<int> firstNeeded;
    QList<int> secondNeeded;
    for (int index = 0; index < m_pairs.size(); ++index) {
        const int i = m_pairs.at(index) / m_secondCount;
        const int j = m_pairs.at(index) % m_secondCount;
        const QString wanted = wantedOutput(i, j);
        if (o.skipDone) {
            if (const std::optional<QString> finished = finishedOutput(wanted, i, j)) {
                m_taken.insert(*finished);
                m_finished.insert(index, *finished);
                m_targets.append(*finished);
                continue;
            }
        }
        const QString target = runTarget(wanted, m_taken);
        m_taken.insert(target);
        m_targets.append(target);
        if (m_firstUses[i]++ == 0)
            firstNeeded.append(i);
        if (m_secondUses[j]++ == 0)
            secondNeeded.append(j);
    }
    if (firstNeeded.isEmpty())
        return;

    // Every source a pair needs is encoded once, side by side: a joined list needs all of its.
    struct Encode {
        bool first;
        int k;
    };
    QList<Encode> encodes;
    const auto addEncodes = [&encodes](bool first, bool joined, qsizetype all, const QList<int> &needed) {
        if (joined) {
            for (int k = 0; k < all; ++k)
                encodes.append({first, k});
        } else {
            for (const int k : needed)
                encodes.append({first, k});
        }
    };
    addEncodes(true, o.joinFirst, o.firstSources.size(), firstNeeded);
    addEncodes(false, o.joinSecond, o.secondSources.size(), secondNeeded);
    std::vector<Piece> firstPieces(o.firstSources.size());
    std::vector<Piece> secondPieces(o.secondSources.size());
    const int encoded = spread(int(encodes.size()), [&](int e) {
        const Encode &encode = encodes.at(e);
        if (encode.first)
            firstPieces[encode.k] =
                normalise(o.firstSources.at(encode.k), m_firstInfo.at(encode.k), m_firstWork, encode.k + 1);
        else
            secondPieces[encode.k] = normalise(o.secondSources.at(encode.k), m_secondInfo.at(encode.k),
                                               m_secondWork, encode.k + 1);
    });
    if (encoded < encodes.size())
        return; // stopped: no pair starts

    // The first parts: each source's piece, or the list joined at its first piece's size.
    if (!o.joinFirst) {
        for (const int i : std::as_const(firstNeeded))
            m_firstParts.insert(i, firstPieces[i]);
    } else {
        Piece joined;
        const QSize target = firstPieces.front().size;
        for (const Piece &piece : firstPieces) {
            if (!piece.made) {
                joined = piece;
                break;
            }
        }
        std::vector<Piece> scaled(firstPieces.size());
        if (joined.failure.isEmpty()) {
            const int count = int(firstPieces.size()) - 1;
            if (spread(count, [&](int k) {
                    scaled[k + 1] = scaleInto(firstPieces[k + 1], target, scaledPath(m_firstWork, k + 2));
                }) < count)
                return;
            QStringList parts{firstPieces.front().path};
            for (std::size_t k = 1; k < scaled.size() && joined.failure.isEmpty(); ++k) {
                if (scaled[k].made)
                    parts.append(scaled[k].path);
                else
                    joined = scaled[k];
            }
            if (joined.failure.isEmpty()) {
                joined = joinList(m_firstWork, parts);
                joined.size = target;
            }
        }
        for (std::size_t k = 0; k < firstPieces.size(); ++k)
            removeFiles({firstPieces[k].path, scaled[k].path});
        m_firstParts.insert(0, joined);
    }

    // The second parts at every size a first part has: scaled where the sizes differ.
    QList<QSize> sizes;
    for (const Piece &first : std::as_const(m_firstParts)) {
        if (first.made && !sizes.contains(first.size))
            sizes.append(first.size);
    }
    const QList<int> seconds = [&] {
        QList<int> all;
        for (int k = 0; k < o.secondSources.size(); ++k)
            all.append(k);
        return o.joinSecond ? all : secondNeeded;
    }();
    struct Fit {
        int j;
        QSize size;
    };
    QList<Fit> fits;
    for (const QSize size : std::as_const(sizes)) {
        for (const int j : seconds) {
            const Piece &piece = secondPieces[j];
            if (piece.made && piece.size != size)
                fits.append({j, size});
            else
                m_fittedSecond.insert(fittedKey(j, size), piece);
        }
    }
    std::vector<Piece> fitted(fits.size());
    const int count = int(fits.size());
    if (spread(count, [&](int f) {
            const Fit &fit = fits.at(f);
            const QString name =
                QStringLiteral("%1a-%2x%3.mkv").arg(fit.j + 1).arg(fit.size.width()).arg(fit.size.height());
            fitted[f] = scaleInto(secondPieces[fit.j], fit.size, m_secondWork + name);
        }) < count)
        return;
    for (int f = 0; f < count; ++f)
        m_fittedSecond.insert(fittedKey(fits.at(f).j, fits.at(f).size), fitted[f]);
    if (!o.joinSecond)
        return;

    // The joined second list at each size; the pieces served the joins only.
    for (const QSize size : std::as_const(sizes)) {
        QStringList parts;
        Piece joined;
        for (const int j : seconds) {
            const Piece piece = m_fittedSecond.value(fittedKey(j, size));
            if (!piece.made) {
                joined = piece;
                break;
            }
            parts.append(piece.path);
        }
        if (joined.failure.isEmpty()) {
            const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            const QString list = m_secondWork + QStringLiteral("filelist-") + tag + QStringLiteral(".txt");
            const QString output = m_secondWork + QStringLiteral("output-") + tag + QStringLiteral(".mkv");
            joined = joinInto(list, output, joinFilesLine(shortForm(list), shortForm(output)), parts);
            joined.size = size;
        }
        m_fittedSecond.insert(fittedKey(-1, size), joined);
    }
    for (const Fit &fit : std::as_const(fits))
        removeFile(m_fittedSecond.value(fittedKey(fit.j, fit.size)).path);
    for (const Piece &piece : secondPieces)
        removeFile(piece.path);
}

MergeJob::Piece MergeJob::preparedSecond(int j, QSize size) const {
    return m_fittedSecond.value(fittedKey(m_options.joinSecond ? -1 : j, size));
}

void MergeJob::releasePieces(int i, int j) {
    QStringList unused;
    {
        QMutexLocker locker(&m_usesMutex);
        if (--m_firstUses[i] == 0 && !m_options.joinFirst)
            unused.append(m_firstParts.value(i).path);
        if (--m_secondUses[j] == 0 && !m_options.joinSecond) {
            for (auto it = m_fittedSecond.constBegin(); it != m_fittedSecond.constEnd(); ++it) {
                if (it.key().startsWith(QString::number(j) + u':'))
                    unused.append(it.value().path);
            }
        }
    }
    for (const QString &path : std::as_const(unused)) {
        if (!path.isEmpty())
            removeFile(path);
    }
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
    QString printed;
    const ToolResult result = run(m_program, line, handler, &printed);
    if (captured)
        *captured = printed;
    if (result.end == ToolResult::End::Missing)
        m_toolMissing = true;
    t_stepReason.clear();
    if (result.succeeded() && !outputWriteFailed(printed) && outputWritten(output))
        return true;
    t_stepReason = runFailureReason(result, printed);
    if (t_stepReason.isEmpty() && result.succeeded())
        t_stepReason = QStringLiteral("ffmpeg 没有写出文件");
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
        piece.reason = problem.reason;
        return piece;
    }
    if (m_notVideos.contains(source)) {
        piece.failure = failureStatus(mediaStatus::NotVideo, source);
        if (piece.failure == mediaStatus::NotVideo)
            piece.reason = m_notVideos.value(source);
        return piece;
    }
    QString captured;
    ++m_encodes;
    if (!step(normaliseLine(source, work, n, m_format, audio), piece.path, &captured)) {
        // A file the tool cannot read as a video (empty, cut off) is named as such.
        const MediaFacts read = readToolDescription(captured);
        const bool notVideo = read.unreadable || (read.opened && !read.isVideo());
        piece.failure = failureStatus(notVideo ? mediaStatus::NotVideo : mergeStatus::EncodeFailed, source);
        piece.reason = t_stepReason;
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
        piece.reason = t_stepReason;
        return piece;
    }
    piece.made = true;
    return piece;
}

MergeJob::Piece MergeJob::scaleInto(const Piece &from, QSize size, const QString &output) {
    Piece piece;
    piece.path = output;
    piece.size = size;
    ++m_encodes;
    if (!step(scaleFileLine(shortForm(from.path), size, m_format, shortForm(output)), output)) {
        piece.failure = failureStatus(mergeStatus::ScaleFailed);
        piece.reason = t_stepReason;
        return piece;
    }
    piece.made = true;
    return piece;
}

MergeJob::Piece MergeJob::joinList(const QString &work, const QStringList &parts) {
    return joinInto(fileListPath(work), listOutputPath(work), joinListLine(work), parts);
}

MergeJob::Piece MergeJob::joinInto(const QString &list, const QString &output, const ArgLine &line,
                                   const QStringList &parts) {
    Piece piece;
    piece.path = output;
    if (!m_options.dryRun && !writeListFile(list, fileListText(parts))) {
        piece.failure = failureStatus(mergeStatus::JoinFailed);
        piece.reason = QStringLiteral("无法写入工作文件“%1”").arg(list);
        return piece;
    }
    const bool joined = step(line, piece.path);
    if (!m_options.dryRun)
        removeFile(list);
    if (!joined) {
        piece.failure = failureStatus(mergeStatus::JoinFailed);
        piece.reason = t_stepReason;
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
            m_first.reason = piece.reason;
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
            m_first.reason = scaled.reason;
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

void MergeJob::reportNotStarted(int index) {
    if (m_options.dryRun)
        return;
    const int pair = m_pairs.at(index);
    const int i = pair / m_secondCount;
    const int j = pair % m_secondCount;
    finishItem(index, frameStatus::NotStarted, QString(), describeFirst(i) + u'+' + describeSecond(j));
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
    const bool dryRun = m_options.dryRun;
    if (dryRun) // the item a planned line belongs to; a dry run goes one pair at a time
        m_pair = index;
    const QString description = describeFirst(i) + u'+' + describeSecond(j);

    // A resumed run passes by a pair whose output stands whole; no part is re-encoded for it.
    std::optional<QString> finished;
    if (m_prepared) {
        if (m_finished.contains(index))
            finished = m_finished.value(index);
    } else if (m_options.skipDone) {
        finished = finishedOutput(wantedOutput(i, j), i, j);
        if (finished)
            m_taken.insert(*finished);
    }
    if (finished) {
        Q_EMIT itemStarted(index, description, *finished);
        monitor()->setLastStatus(finishedStatus::Skipped);
        finishItem(index, finishedStatus::Skipped, *finished, description);
        return;
    }
    QString target;
    if (m_prepared) {
        target = m_targets.at(index);
    } else {
        target = runTarget(wantedOutput(i, j), m_taken);
        m_taken.insert(target);
    }
    Q_EMIT itemStarted(index, description, target);
    monitor()->setLastStatus(mergeStatus::Merging);
    if (const ItemProblem problem = targetProblem(target); !problem.isEmpty()) {
        monitor()->setLastStatus(problem.status);
        if (m_prepared)
            releasePieces(i, j);
        if (!dryRun)
            finishItem(index, problem.status, QString(), description, {problem.reason, {}});
        return;
    }

    const auto finish = [&](const QString &status, const QString &output, const QString &reason) {
        monitor()->setLastStatus(status);
        if (!dryRun)
            finishItem(index, status, output, description, reason);
    };

    // The parts: made by this pair or an earlier one, or all of them before the first pair
    // when pairs run side by side (each with work files of its own then).
    Piece first;
    Piece second;
    QString list;
    QString joined;
    if (m_prepared) {
        first = m_firstParts.value(m_options.joinFirst ? 0 : i);
        second = first.made ? preparedSecond(j, first.size) : Piece();
        list = m_secondWork + QStringLiteral("list-%1.txt").arg(index + 1);
        joined = m_secondWork + QStringLiteral("joined-%1.mkv").arg(index + 1);
    } else {
        if (m_firstIndex != i)
            buildFirstPart(i);
        first = m_first;
        second = first.made ? secondPart(j) : Piece();
        list = pairListPath(m_secondWork);
        // A name of its own: a source called "1", "2a" or "output" must not meet a work file.
        joined = m_secondWork + QStringLiteral("joined.mkv");
    }
    QString status;
    QString output;
    QString reason;
    if (!first.made) {
        status = first.failure;
        reason = first.reason;
    } else if (!second.made) {
        status = second.failure;
        reason = second.reason;
    } else {
        const bool listWritten = dryRun || writeListFile(list, pairListText(first.path, second.path));
        // The join copies the whole file: the last time it reports is the joined file's
        // length, which the final conversion's progress is measured against. Only when it
        // reported none is the joined file probed.
        QString joinedLength;
        const OutputHandler lengthOf = [&joinedLength](const ToolReport &report) {
            if (!report.time.isEmpty())
                joinedLength = report.time;
        };
        if (!listWritten) {
            status = failureStatus(mergeStatus::JoinFailed);
            reason = QStringLiteral("无法写入工作文件“%1”").arg(list);
        } else if (!step(m_prepared ? joinFilesLine(shortForm(list), shortForm(joined))
                                    : joinPairLine(m_secondWork, joined),
                         joined, nullptr, lengthOf)) {
            status = failureStatus(mergeStatus::JoinFailed);
            reason = t_stepReason;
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
            const bool written =
                step(finalLine(joined, partial, m_options.format), partial, nullptr, progress);
            if (written && (dryRun || replaceFile(partial, target))) {
                status = status::Done;
                output = target;
            } else {
                status = failureStatus(mergeStatus::FinalFailed);
                reason = written ? QStringLiteral("无法用新文件替换“%1”").arg(target) : t_stepReason;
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
    if (m_prepared) {
        releasePieces(i, j);
    } else if (!dryRun) {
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
    if (status == mergeStatus::Stopped)
        reason.clear();
    finish(status, output, reason);
}

} // namespace yz
