#include "jobs/merge/merge_job.h"

#include "jobs/frame/finished_output.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"

namespace yz {

void MergeJob::runItem(int index, int /*count*/) {
    // Pairs added during the run follow its own and go one at a time, making their own parts
    // as one worker does. With several workers they first wait for every pair made from the
    // prepared parts to end: no other pair reads the run's tables while they grow then, and no
    // prepared piece is still in use under the name a one-worker piece takes.
    if (index >= m_ownPairs) {
        std::unique_lock<std::mutex> serial(m_serialMutex);
        if (m_prepared)
            m_preparedChanged.wait(serial, [this] { return m_preparedEnded >= m_ownPairs; });
        absorbAdditions(true);
        makePair(index, false);
        return;
    }
    if (!m_prepared) {
        absorbAdditions(true);
        makePair(index, false);
        return;
    }
    makePair(index, true);
    {
        std::lock_guard<std::mutex> lock(m_serialMutex);
        ++m_preparedEnded;
    }
    m_preparedChanged.notify_all();
}

void MergeJob::makePair(int index, bool prepared) {
    const Pair pair = m_pairs.at(index);
    const int i = pair.i;
    const int j = pair.j;
    const bool dryRun = m_options.dryRun;
    if (dryRun) // the item a planned line belongs to; a dry run goes one pair at a time
        m_pair = index;

    // A source whose row left its list before the pair was reached makes no pair.
    if (sourceGone(pair)) {
        if (!prepared)
            releaseSerialPieces(index, pair);
        else if (m_copies.value(index).made)
            removeFile(m_copies.value(index).path);
        else if (!m_finished.contains(index))
            releasePieces(i, j);
        dropItem();
        return;
    }
    const QString description = mergePairSources(m_options, i, j);

    // A resumed run passes by a pair whose output stands whole; no part is re-encoded for it.
    std::optional<QString> finished;
    if (prepared) {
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
    if (prepared) {
        target = m_targets.at(index);
    } else {
        target = runTarget(wantedOutput(i, j), m_taken);
        m_taken.insert(target);
    }
    Q_EMIT itemStarted(index, description, target);
    monitor()->setLastStatus(mergeStatus::Merging);
    if (const ItemProblem problem = targetProblem(target); !problem.isEmpty()) {
        monitor()->setLastStatus(problem.status);
        if (prepared && !m_copies.value(index).made)
            releasePieces(i, j);
        else if (prepared)
            removeFile(m_copies.value(index).path);
        else if (!dryRun)
            releaseSerialPieces(index, pair);
        if (!dryRun)
            finishItem(index, problem.status, QString(), description, {problem.reason, {}});
        return;
    }

    // Parts alike are joined as they are, with no encode, where the join passes its check;
    // the note says which way the pair was made.
    QString note;
    if (m_options.copyWhenPossible) {
        const Piece copied = prepared ? m_copies.value(index) : copyJoin(index, i, j, target, true);
        note = copied.note;
        if (!copied.made && abortRequested()) { // stopped now while it was being joined
            monitor()->setLastStatus(mergeStatus::Stopped);
            if (prepared)
                releasePieces(i, j);
            else if (!dryRun)
                releaseSerialPieces(index, pair);
            if (!dryRun)
                finishItem(index, mergeStatus::Stopped, QString(), description);
            return;
        }
        if (copied.made && finishCopiedPair(index, prepared, copied, target, description, &note)) {
            if (!prepared && !dryRun)
                releaseSerialPieces(index, pair);
            return;
        }
    }

    const auto finish = [&](const QString &status, const QString &output, const QString &reason) {
        monitor()->setLastStatus(status);
        if (!dryRun)
            finishItem(index, status, output, description, ItemDetail{reason, note, 0});
    };

    // The parts: made by this pair or an earlier one, or all of them before the first pair
    // when pairs run side by side (each with work files of its own then).
    Piece first;
    Piece second;
    QString list;
    QString joined;
    if (prepared) {
        first = m_firstParts.value(m_options.joinFirst ? 0 : i);
        second = first.made ? preparedSecond(j, first.size) : Piece();
        list = m_secondWork + QStringLiteral("list-%1.txt").arg(index + 1);
        joined = m_secondWork + QStringLiteral("joined-%1.mkv").arg(index + 1);
    } else {
        // A joined first list made for the prepared pairs serves the pairs added later.
        if (m_firstIndex != i && m_options.joinFirst && m_firstParts.value(0).made) {
            m_first = m_firstParts.take(0);
            m_firstIndex = 0;
        }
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
        } else if (!step(prepared ? joinFilesLine(shortForm(list), shortForm(joined))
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
    if (prepared)
        releasePieces(i, j);
    else if (!dryRun)
        releaseSerialPieces(index, pair);
    if (status == mergeStatus::Stopped)
        reason.clear();
    // A piece whose hardware encode fell back to libx264 says so.
    for (const QString &pieceNote : {first.note, second.note}) {
        if (!pieceNote.isEmpty() && !note.contains(pieceNote))
            note += (note.isEmpty() ? QString() : QStringLiteral("\n")) + pieceNote;
    }
    finish(status, output, reason);
}

void MergeJob::releaseSerialPieces(int index, Pair pair) {
    if (m_options.dryRun)
        return;
    // Pairs added meanwhile count among the later ones.
    if (!stopRequested())
        absorbAdditions(true);
    // The first part made is the pair's own, or an earlier pair's when this one made none.
    bool firstNeeded = false;
    bool secondNeeded = false;
    for (qsizetype later = index + 1; later < m_pairs.size() && !(firstNeeded && secondNeeded); ++later) {
        const Pair next = m_pairs.at(later);
        if (sourceGone(next))
            continue;
        firstNeeded = firstNeeded || next.i == m_firstIndex;
        secondNeeded = secondNeeded || next.j == pair.j;
    }
    if (!secondNeeded && !m_options.joinSecond && pair.j < m_secondPieces.size()) {
        Piece &piece = m_secondPieces[pair.j];
        if (piece.made)
            removeFile(piece.path);
        piece = Piece();
        if (m_secondScaled.contains(pair.j))
            removeFile(m_secondScaled.take(pair.j).path);
    }
    // A joined first list stays until the run ends: pairs added to the second list need it.
    if (!firstNeeded && !m_options.joinFirst) {
        if (m_first.made)
            removeFile(m_first.path);
        m_first = Piece();
        m_firstIndex = -1;
    }
}

void MergeJob::forgetSerialPieces() {
    if (m_first.made)
        removeFile(m_first.path);
    m_first = Piece();
    m_firstIndex = -1;
    for (Piece &piece : m_secondPieces) {
        if (piece.made)
            removeFile(piece.path);
        piece = Piece();
    }
    useTargetSize(QSize(-1, -1));
    // The prepared parts left (the joined lists) have no sound track either.
    for (const Piece &piece : std::as_const(m_firstParts))
        removeFile(piece.path);
    for (const Piece &piece : std::as_const(m_fittedSecond))
        removeFile(piece.path);
    m_firstParts.clear();
    m_fittedSecond.clear();
}

} // namespace yz
