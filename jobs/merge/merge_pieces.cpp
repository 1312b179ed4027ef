#include "jobs/merge/merge_job.h"

#include "tool/failure_reason.h"
#include "tool/path_helpers.h"
#include "tool/source_check.h"
#include "tool/tool_description.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace yz {

thread_local QString MergeJob::t_stepReason;
thread_local QString MergeJob::t_stepNote;

ArgLine MergeJob::encodedLine(const ArgLine &line, VideoEncoder *used) {
    if (!encodesH264(line))
        return line;
    QMutexLocker locker(&m_encoderMutex);
    if (!m_encoder) {
        m_encoder =
            ItemEncoder(chooseEncoder(m_options.encoding, m_program, [this](const ArgLine &l, QString *out) {
                return run(m_program, l, {}, out);
            }));
    }
    if (used)
        *used = m_encoder->current();
    return m_encoder->line(line);
}

bool MergeJob::step(const ArgLine &line, const QString &output, QString *captured,
                    const OutputHandler &handler) {
    if (m_options.dryRun) {
        Q_EMIT commandPlanned(m_pair, m_program, encodedLine(line).text());
        return true;
    }
    // The join lines carry no "-y": an old file would make the tool ask.
    removeFile(output);
    QString printed;
    t_stepNote.clear();
    VideoEncoder used;
    ToolResult result = run(m_program, encodedLine(line, &used), handler, &printed);
    bool ok = result.succeeded() && !outputWriteFailed(printed) && outputWritten(output);
    // A hardware encoder "auto" chose failed: this piece is encoded with libx264, and so is
    // every later one of the run (another piece may have switched already).
    if (!ok && result.end != ToolResult::End::Missing && !abortRequested() && used.hardware()) {
        const bool fellBack = [&] {
            QMutexLocker locker(&m_encoderMutex);
            m_encoder->fallBack(line);
            return !m_encoder->current().hardware();
        }();
        if (fellBack) {
            t_stepNote = fallbackNote(used);
            removeFile(output);
            result = run(m_program, encodedLine(line), handler, &printed);
            ok = result.succeeded() && !outputWriteFailed(printed) && outputWritten(output);
        }
    }
    if (captured)
        *captured = printed;
    if (result.end == ToolResult::End::Missing)
        m_toolMissing = true;
    t_stepReason.clear();
    if (ok)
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

MergeJob::Piece MergeJob::normalise(const QString &source, const MediaFacts &facts, const QString &work,
                                    int n) {
    const PieceAudio audio = !m_withAudio       ? PieceAudio::None
                             : facts.hasAudio() ? PieceAudio::Keep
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
        piece.reason = notVideo && !notVideoReason(read).isEmpty() ? notVideoReason(read) : t_stepReason;
        return piece;
    }
    // A source cut off (a download stopped short) is read in part with success: the piece
    // would be as short as what could be read. Only the tool's words tell here: a piece keeps
    // one sound track, or none, and may end before a longer track of the source.
    if (!m_options.dryRun && inputReadInPart(captured, false)) {
        removeFile(piece.path);
        piece.failure = failureStatus(mediaStatus::NotVideo, source);
        piece.reason = failureReasons::InputCut;
        return piece;
    }
    piece.made = true;
    piece.note = t_stepNote;
    // The tool describes its input first: the source's frame size as shown (a phone's rotation
    // and the pixels' shape applied), which the encode makes upright, with square pixels and
    // even sides. A dry run plans with the description made at the start; a source the tool
    // could not describe has no size then.
    if (!m_options.dryRun)
        piece.size = evenSize(readToolDescription(captured).shownSize());
    else if (facts.opened)
        piece.size = evenSize(facts.shownSize());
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
    piece.note = t_stepNote;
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
    piece.note = t_stepNote;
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

} // namespace yz
