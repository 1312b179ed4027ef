#include "jobs/merge/merge_job.h"

#include "jobs/frame/finished_output.h"
#include "tool/join_check.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace yz {

namespace {

QString encodedNote(const QString &why) {
    return QStringLiteral("重新编码（%1）").arg(why);
}

const QString kCopiedNote = QStringLiteral("流复制，未重新编码");

} // namespace

// The copied join's length, from its parts': the progress of the copy written into the target
// (or of the packaging of a work-file join) runs against it.
QString MergeJob::joinedClock(const QList<int> &sources) const {
    double seconds = 0;
    for (const int k : sources)
        seconds += std::max(0.0, m_signatures.value(k).duration);
    const int whole = int(std::lround(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void MergeJob::readSignatures() {
    const MergeOptions &o = m_options;
    m_noProber = probeProgramFor(m_program).isEmpty();
    m_signatures = readSourceSignatures(o.firstSources + o.secondSources);
    m_copyProblems.clear();
    for (const Pair &pair : std::as_const(m_pairs))
        m_copyProblems.append(pairCopyProblem(pair));
}

QList<JoinSignature> MergeJob::readSourceSignatures(const QStringList &sources) {
    const QString prober = probeProgramFor(m_program);
    std::vector<JoinSignature> probed(sources.size());
    if (!prober.isEmpty()) {
        // One probe per source, side by side on every processor whatever the run's workers: a
        // probe is brief and mostly the tool's start. Each writes its own slot.
        const auto probe = [&](int k) {
            if (!sourceProblem(sources.at(k)).isEmpty())
                return; // never opened: a pipe would block the probe
            QString output;
            run(prober, joinSignatureLine(shortForm(sources.at(k))), {}, &output);
            probed[k] = readJoinSignature(output);
        };
        spread(int(sources.size()), probe, std::max(workers(), maxWorkers()));
    }
    return QList<JoinSignature>(probed.begin(), probed.end());
}

QString MergeJob::pairCopyProblem(Pair pair) const {
    if (m_noProber)
        return QStringLiteral("找不到 ffprobe");
    QList<JoinSignature> parts;
    for (const int k : pairSources(pair.i, pair.j))
        parts.append(m_signatures.value(k));
    const QString problem = copyJoinProblem(parts);
    // Alike parts share their turn; a container that cannot hold it gets the pictures encoded
    // upright, as a normalised pair's are.
    if (problem.isEmpty() && parts.first().rotation % 360 != 0 && !holdsRotation(m_options.format))
        return QStringLiteral("画面需要转正");
    return problem;
}

QList<int> MergeJob::pairSources(int i, int j) const {
    const MergeOptions &o = m_options;
    const int firsts = int(o.firstSources.size());
    QList<int> sources;
    if (o.joinFirst) {
        for (int k = 0; k < firsts; ++k)
            sources.append(k);
    } else {
        sources.append(i);
    }
    if (o.joinSecond) {
        for (int k = 0; k < o.secondSources.size(); ++k)
            sources.append(firsts + k);
    } else {
        sources.append(firsts + j);
    }
    return sources;
}

QString MergeJob::checkCopiedJoin(const QString &joined, const QList<int> &sources) {
    double expected = 0;
    double fps = 0;
    QList<double> joins; // where each part after the first begins
    for (qsizetype n = 0; n < sources.size(); ++n) {
        const JoinSignature &part = m_signatures.at(sources.at(n));
        if (part.duration <= 0)
            return QStringLiteral("连接后时长不符");
        if (n > 0)
            joins.append(expected);
        expected += part.duration;
        fps = part.frameRate;
    }
    // Every join decoded, from a little before it to a second into the next part: a complaint
    // or a change of frame size there means the copied streams do not fit.
    QList<double> from;
    for (const double at : std::as_const(joins))
        from.append(std::max(0.0, at - 0.3));
    constexpr double kWindow = 1.3;
    const QSize size = m_signatures.at(sources.first()).size;
    // One probe reads the length and decodes the joins, its windows on the file's clock: they
    // fall on the joins when the file starts near zero, as the concat demuxer's output does.
    QString output;
    const ToolResult probed =
        run(probeProgramFor(m_program), joinProbeLine(shortForm(joined), from, kWindow), {}, &output);
    const JoinProbe probe = readJoinProbe(output);
    // Within a frame (and the sound's last packet, which may run past the picture).
    const double slack = (fps > 0 ? 1.0 / fps : 0.04) + 0.03;
    if (!probe.read || std::abs(probe.duration - expected) > slack)
        return QStringLiteral("连接后时长不符");
    if (std::abs(probe.start) <= 0.25) {
        if (!probed.succeeded() || !probe.complaints.isEmpty() || probe.frames <= 0 ||
            probe.sizes != QList<QSize>{size})
            return QStringLiteral("检查时解码出错");
        return {};
    }
    // A file starting later: the tool seeks from its start.
    const ToolResult decoded =
        run(m_program, decodeWindowsLine(shortForm(joined), from, kWindow), {}, &output);
    const DecodeCheck check = readDecodeCheck(output);
    if (!decoded.succeeded() || !check.complaints.isEmpty() || check.frames <= 0)
        return QStringLiteral("检查时解码出错");
    return {};
}

MergeJob::Piece MergeJob::copyJoin(int index, int i, int j, const QString &target, bool withProgress) {
    Piece piece;
    const QString problem = m_copyProblems.value(index);
    if (!problem.isEmpty()) {
        piece.note = encodedNote(problem);
        return piece;
    }
    const bool dryRun = m_options.dryRun;
    const QList<int> sources = pairSources(i, j);
    const QStringList all = m_options.firstSources + m_options.secondSources;
    QStringList paths;
    for (const int k : sources)
        paths.append(all.at(k));
    const QString list = m_secondWork + QStringLiteral("copy-%1.txt").arg(index + 1);
    // Straight into the target's container beside it where the join can be checked there: no
    // work file is written and packaged then.
    const bool straight = joinsStraight(m_options.format);
    if (straight)
        piece.path = dryRun ? target : temporaryOutput(target);
    else
        piece.path = m_secondWork + QStringLiteral("copy-%1.mkv").arg(index + 1);
    if (!dryRun && !writeListFile(list, fileListText(paths))) {
        piece.note = encodedNote(QStringLiteral("无法写入工作文件"));
        return piece;
    }
    // The sound of the first part decides what the container can take as it is.
    const QString audioCodec = m_signatures.value(sources.first()).audioCodec;
    const ArgLine line =
        straight ? copyStraightLine(shortForm(list), shortForm(piece.path), m_options.format, audioCodec)
                 : copyJoinLine(shortForm(list), shortForm(piece.path));
    OutputHandler progress;
    if (straight && withProgress && !dryRun) {
        monitor()->setTotalDuration(joinedClock(sources));
        progress = [this](const ToolReport &report) { monitor()->reportProgress(report); };
    }
    const bool joined = step(line, piece.path, nullptr, progress);
    if (!dryRun)
        removeFile(list);
    if (!joined) {
        piece.note = encodedNote(QStringLiteral("连接失败"));
        return piece;
    }
    if (!dryRun) {
        if (const QString failed = checkCopiedJoin(piece.path, sources); !failed.isEmpty()) {
            removeFile(piece.path);
            piece.note = encodedNote(failed);
            return piece;
        }
    }
    piece.made = true;
    piece.note = kCopiedNote;
    return piece;
}

bool MergeJob::prepareCopies() {
    QList<int> planned;
    for (int index = 0; index < m_pairs.size(); ++index) {
        if (m_finished.contains(index))
            continue;
        if (const QString problem = m_copyProblems.value(index); !problem.isEmpty()) {
            Piece encoded;
            encoded.note = encodedNote(problem);
            m_copies.insert(index, encoded);
        } else {
            planned.append(index);
        }
    }
    std::vector<Piece> copies(planned.size());
    spread(int(planned.size()), [&](int c) {
        const Pair pair = m_pairs.at(planned.at(c));
        copies[c] = copyJoin(planned.at(c), pair.i, pair.j, m_targets.at(planned.at(c)), false);
    });
    bool any = false;
    for (qsizetype c = 0; c < planned.size(); ++c) {
        m_copies.insert(planned.at(c), copies[c]);
        any = any || copies[c].made;
    }
    return any;
}

MergeJob::Needed MergeJob::neededBeyondCopies() {
    Needed needed;
    m_firstUses.clear();
    m_secondUses.clear();
    for (int index = 0; index < m_pairs.size(); ++index) {
        if (m_finished.contains(index) || m_copies.value(index).made)
            continue;
        const auto [i, j] = m_pairs.at(index);
        if (m_firstUses[i]++ == 0)
            needed.first.append(i);
        if (m_secondUses[j]++ == 0)
            needed.second.append(j);
    }
    return needed;
}

bool MergeJob::finishCopiedPair(int index, bool prepared, const Piece &joined, const QString &target,
                                const QString &description, QString *note) {
    const bool dryRun = m_options.dryRun;
    // A join written straight into the container stands beside the target already; one made in
    // a work file is packaged into it now.
    QString partial = joined.path;
    bool written = true;
    if (!joinsStraight(m_options.format)) {
        const QList<int> sources = pairSources(m_pairs.at(index).i, m_pairs.at(index).j);
        const QString audioCodec = m_signatures.value(sources.first()).audioCodec;
        partial = dryRun ? target : temporaryOutput(target);
        if (!dryRun)
            monitor()->setTotalDuration(joinedClock(sources));
        const OutputHandler progress = [this](const ToolReport &report) {
            monitor()->reportProgress(report);
        };
        written = step(copyFinalLine(joined.path, partial, m_options.format, audioCodec), partial, nullptr,
                       progress);
        if (!dryRun)
            removeFile(joined.path);
    }
    if (!written || (!dryRun && !replaceFile(partial, target))) {
        const QString reason = written ? QStringLiteral("无法用新文件替换“%1”").arg(target) : t_stepReason;
        if (!dryRun)
            removeFile(partial);
        if (abortRequested()) {
            monitor()->setLastStatus(mergeStatus::Stopped);
            finishItem(index, mergeStatus::Stopped, QString(), description);
            return true;
        }
        // Pairs side by side had their parts made before the first pair, and none for a pair
        // whose copy was joined: it ends here, with what the packaging said.
        if (prepared) {
            const QString status = failureStatus(mergeStatus::FinalFailed);
            monitor()->setLastStatus(status);
            finishItem(index, status, QString(), description, ItemDetail{reason, *note, 0});
            return true;
        }
        // Packaged as it is the join would not go: the pair is encoded as always.
        *note = encodedNote(QStringLiteral("连接失败"));
        return false;
    }
    monitor()->setLastStatus(status::Done);
    if (!dryRun)
        finishItem(index, status::Done, target, description, ItemDetail{{}, *note, 0});
    return true;
}

} // namespace yz
