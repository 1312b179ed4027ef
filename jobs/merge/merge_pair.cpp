#include "jobs/merge/merge_job.h"

#include "jobs/frame/finished_output.h"
#include "tool/path_helpers.h"
#include "tool/progress_monitor.h"
#include "tool/source_check.h"
#include "tool/stream_probe.h"

namespace yz {

void MergeJob::runItem(int index, int /*count*/) {
    const int pair = m_pairs.at(index);
    const int i = pair / m_secondCount;
    const int j = pair % m_secondCount;
    const bool dryRun = m_options.dryRun;
    if (dryRun) // the item a planned line belongs to; a dry run goes one pair at a time
        m_pair = index;
    const QString description = mergePairSources(m_options, pair);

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
        if (m_prepared && !m_copies.value(index).made)
            releasePieces(i, j);
        else if (m_prepared)
            removeFile(m_copies.value(index).path);
        if (!dryRun)
            finishItem(index, problem.status, QString(), description, {problem.reason, {}});
        return;
    }

    // Parts alike are joined as they are, with no encode, where the join passes its check;
    // the note says which way the pair was made.
    QString note;
    if (m_options.copyWhenPossible) {
        const Piece copied = m_prepared ? m_copies.value(index) : copyJoin(index, i, j);
        note = copied.note;
        if (copied.made && finishCopiedPair(index, copied, target, description, &note))
            return;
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
    // A piece whose hardware encode fell back to libx264 says so.
    for (const QString &pieceNote : {first.note, second.note}) {
        if (!pieceNote.isEmpty() && !note.contains(pieceNote))
            note += (note.isEmpty() ? QString() : QStringLiteral("\n")) + pieceNote;
    }
    finish(status, output, reason);
}

} // namespace yz
