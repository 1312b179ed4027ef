#include "jobs/merge/merge_job.h"

#include "jobs/frame/finished_output.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"
#include "tool/work_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cmath>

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
    {
        QMutexLocker locker(&m_addMutex);
        m_added = Additions();
        m_added.firstTotal = int(taken.firstSources.size());
        m_added.secondTotal = int(taken.secondSources.size());
        m_added.joinFirst = taken.joinFirst;
        m_added.joinSecond = taken.joinSecond;
        m_added.taking = !taken.dryRun;
    }
    // A dry run lists its lines in the pairs' order.
    return launch(pairs, taken.dryRun ? 1 : taken.workers);
}

QList<int> MergeJob::addSources(bool first, const QStringList &paths) {
    if (paths.isEmpty() || state() != State::Running)
        return {};
    QMutexLocker locker(&m_addMutex);
    Additions &a = m_added;
    if (!a.taking || (first ? a.joinFirst : a.joinSecond))
        return {};
    // Each new first part with every second part, every first part with each new second part;
    // first parts outer, as the run's own pairs go.
    QList<Pair> pairs;
    const int added = int(paths.size());
    if (first) {
        const int seconds = a.joinSecond ? 1 : a.secondTotal;
        for (int i = a.firstTotal; i < a.firstTotal + added; ++i) {
            for (int j = 0; j < seconds; ++j)
                pairs.append({i, j});
        }
    } else {
        const int firsts = a.joinFirst ? 1 : a.firstTotal;
        for (int i = 0; i < firsts; ++i) {
            for (int j = a.secondTotal; j < a.secondTotal + added; ++j)
                pairs.append({i, j});
        }
    }
    // Counted by the frame while the additions are held, so that no new pair is handed out
    // before it is known here.
    if (pairs.isEmpty() || !extendRun(int(pairs.size())))
        return {};
    (first ? a.first : a.second) += absolutePaths(paths);
    (first ? a.firstTotal : a.secondTotal) += added;
    a.pairs += pairs;
    QList<int> named;
    for (const Pair &pair : std::as_const(pairs))
        named.append(a.joinSecond ? a.secondTotal - 1 : pair.j);
    return named;
}

void MergeJob::dropSource(bool first, int index) {
    QMutexLocker locker(&m_addMutex);
    (first ? m_added.goneFirst : m_added.goneSecond).insert(index);
}

bool MergeJob::sourceGone(Pair pair) const {
    QMutexLocker locker(&m_addMutex);
    return (!m_added.joinFirst && m_added.goneFirst.contains(pair.i)) ||
           (!m_added.joinSecond && m_added.goneSecond.contains(pair.j));
}

void MergeJob::absorbAdditions(bool describe) {
    QStringList first;
    QStringList second;
    QList<Pair> pairs;
    {
        QMutexLocker locker(&m_addMutex);
        std::swap(first, m_added.first);
        std::swap(second, m_added.second);
        std::swap(pairs, m_added.pairs);
    }
    if (pairs.isEmpty())
        return;
    MergeOptions &o = m_options;
    const int firstsBefore = int(o.firstSources.size());
    o.firstSources += first;
    o.secondSources += second;
    m_secondPieces.resize(o.secondSources.size());
    for (const QString &source : first + second)
        m_taken.insert(source);
    const QList<MediaFacts> described =
        describe ? describeSources(first + second) : QList<MediaFacts>(first.size() + second.size());
    m_firstFacts += described.mid(0, first.size());
    m_secondFacts += described.mid(first.size());
    // A source with sound gives every piece made from now on a sound track: the pieces made
    // without one are made again where a later pair needs them.
    bool withAudio = m_withAudio;
    for (const MediaFacts &facts : described)
        withAudio = withAudio || facts.hasAudio();
    if (withAudio != m_withAudio) {
        forgetSerialPieces();
        m_withAudio = true;
    }
    const qsizetype pairsBefore = m_pairs.size();
    m_pairs += pairs;
    if (o.copyWhenPossible) {
        const QList<JoinSignature> signatures = describe && !m_noProber
                                                    ? readSourceSignatures(first + second)
                                                    : QList<JoinSignature>(first.size() + second.size());
        // The signatures go by source, the first sources before the second ones.
        for (qsizetype k = 0; k < first.size(); ++k)
            m_signatures.insert(firstsBefore + k, signatures.at(k));
        m_signatures += signatures.mid(first.size());
        for (qsizetype index = pairsBefore; index < m_pairs.size(); ++index)
            m_copyProblems.append(pairCopyProblem(m_pairs.at(index)));
    }
}

// One tool run describes every source: given them all as inputs, the tool describes each in
// turn ("Input #k, ...") before it finds that no output was named. A source it cannot open
// ends the descriptions of that run.
QList<MediaFacts> MergeJob::describeSources(const QStringList &allSources) {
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
    QList<MediaFacts> sourceFacts(allSources.size());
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
            // A picture, a sound file or an unreadable file is no video.
            const MediaFacts &facts = sourceFacts[places.at(from + k)] = readToolDescription(description);
            if (!facts.isVideo())
                m_notVideos.insert(sources.at(from + k), notVideoReason(facts));
        }
        // The source after the described ones could not be opened, or its description was cut;
        // the next run starts with it and passes it by when it is not described again.
        from += described > 0 ? described : 1;
    }
    return sourceFacts;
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
    m_signatures.clear();
    m_copyProblems.clear();
    m_copies.clear();
    m_encoder.reset();

    m_taken = PathSet();
    m_notVideos.clear();
    for (const QString &source : o.firstSources + o.secondSources)
        m_taken.insert(source);

    // What the sources hold decides the one piece format of the run: the first source's frame
    // rate, and a stereo 48 kHz track in every piece as soon as any source has sound.
    const QList<MediaFacts> described = describeSources(o.firstSources + o.secondSources);
    m_firstFacts = described.mid(0, o.firstSources.size());
    m_secondFacts = described.mid(o.firstSources.size());
    m_withAudio = false;
    for (const MediaFacts &facts : m_firstFacts + m_secondFacts)
        m_withAudio = m_withAudio || facts.hasAudio();
    m_format = PieceFormat();
    const StreamFacts *firstVideo = m_firstFacts.isEmpty() ? nullptr : m_firstFacts.first().video();
    m_format.frameRate = frameRateText(firstVideo ? firstVideo->fps : 0);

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
    m_pairs.clear();
    for (const int pair : o.pairs)
        m_pairs.append({pair / m_secondCount, pair % m_secondCount});
    if (o.pairs.isEmpty()) {
        for (int i = 0; i < m_firstCount; ++i) {
            for (int j = 0; j < m_secondCount; ++j)
                m_pairs.append({i, j});
        }
    }
    m_ownPairs = int(m_pairs.size());
    {
        std::lock_guard<std::mutex> lock(m_serialMutex);
        m_preparedEnded = 0;
    }
    if (o.copyWhenPossible)
        readSignatures();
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

MergeJob::Needed MergeJob::planTargets() {
    const MergeOptions &o = m_options;
    // The targets are given in the pairs' order, as one worker would; a pair whose output
    // stands needs no piece.
    Needed needed;
    for (int index = 0; index < m_pairs.size(); ++index) {
        const auto [i, j] = m_pairs.at(index);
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
            needed.first.append(i);
        if (m_secondUses[j]++ == 0)
            needed.second.append(j);
    }
    return needed;
}

void MergeJob::endRun() {
    if (m_options.dryRun)
        return;
    // Copied joins made before the pairs and never taken (a stop, a target that went wrong)
    // stand beside their targets under temporary names: they go.
    for (const Piece &copy : std::as_const(m_copies)) {
        if (copy.made)
            removeFile(copy.path);
    }
    m_firstLease.release();
    m_secondLease.release();
}

void MergeJob::reportNotStarted(int index) {
    if (m_options.dryRun)
        return;
    // Every worker has ended: the pairs added since the last one began are named now.
    if (index >= m_pairs.size())
        absorbAdditions(false);
    const Pair pair = m_pairs.value(index);
    if (sourceGone(pair)) // its row left the list: the run counts it no more
        return;
    finishItem(index, frameStatus::NotStarted, QString(), mergePairSources(m_options, pair.i, pair.j));
}

std::optional<QString> MergeJob::finishedOutput(const QString &wanted, int i, int j) {
    // The joined length the parts promise, each source's length counted in whole seconds; so
    // every part may be up to a second off.
    double expected = 0;
    int parts = 0;
    const auto add = [&](const QList<MediaFacts> &sources, bool joined, int k) {
        for (int m = joined ? 0 : k; m < (joined ? int(sources.size()) : k + 1); ++m) {
            const double duration = sources.at(m).duration;
            expected = duration < 0 || expected < 0 ? -1 : expected + std::floor(duration);
            ++parts;
        }
    };
    add(m_firstFacts, m_options.joinFirst, i);
    add(m_secondFacts, m_options.joinSecond, j);
    const std::optional<double> promised = expected > 0 ? std::optional<double>(expected) : std::nullopt;
    return finishedTarget(wanted, m_taken, [&](const QString &path) {
        return outputReadsWhole(path, m_program, promised, parts);
    });
}

} // namespace yz
