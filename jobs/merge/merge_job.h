#pragma once

#include "tool/work_folder.h"

#include "jobs/frame/batch_job.h"
#include "jobs/merge/merge_lines.h"
#include "jobs/merge/merge_options.h"
#include "tool/join_check.h"
#include "tool/media_facts.h"
#include "tool/output_safety.h"
#include "tool/video_encoder.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace yz {

/// Joins videos end to end: each new video is a first part followed by a second part, pair by
/// pair (first parts outer, second parts inner), or with either list joined into one part.
/// Every source is re-encoded once per run into one common piece format in the work folders
/// v_temp1 (first parts) and v_temp2 (second parts), second parts of another frame size are
/// scaled to the first part's, the two parts are joined by stream copy and the joined file is
/// re-packaged into the output container.
///
/// Every tool run is checked: a pair whose step failed is reported with a status naming that
/// step, writes nothing under its output name, and the run goes on with the next pair. The
/// output is written under a temporary name and put in place only once verified, replacing a
/// file an earlier run left under its name; a name that is a source's or another output's of
/// the run gets "_new" instead. The work
/// folders are removed at the end of every run, also after a stop.
///
/// Items are pairs: itemStarted / itemFinished carry the pair's index (0-based, in the order
/// the pairs are made), its output and "<first part>+<second part>", a joined list standing
/// as its sources joined by "+".
///
/// Videos added to either list while the run goes on (addSources) make their pairs at the end
/// of the same run; a source that leaves its list (dropSource) makes no pair not yet begun.
class MergeJob final : public BatchJob {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MergeJob)

public:
    /// Every status a pair can end with.
    static QStringList itemStatuses() {
        return frameItemStatuses() << status::Done << status::NoSuchFile << mergeStatus::EncodeFailed
                                   << mergeStatus::ScaleFailed << mergeStatus::JoinFailed
                                   << mergeStatus::FinalFailed;
    }

    explicit MergeJob(QObject *parent = nullptr);
    /// Asks the job to stop after the current pair and waits for the worker.
    ~MergeJob() override;

    /// Starts a run. Returns false (and does nothing) when a run is under way or the options
    /// make no pair. Shows the monitor for the number of pairs.
    bool start(const MergeOptions &options);

    /// Re-encodings (normalising and scaling runs) of the last run, planned ones in a dry run.
    int encodeCount() const { return m_encodes; }

    /// Videos added to the first list (`first`) or the second one while the run goes on: the
    /// pairs they make with every part of the other list join the end of the run, in the pairs'
    /// order (first parts outer), and get the indices after the run's last. Returns, for each new
    /// pair, the index of the second source it is named after (the run's second sources counted
    /// with those added); empty when the run does not take them: no run (or a dry run) under way,
    /// a stop asked, or the list joined into one part (the joined whole would change).
    QList<int> addSources(bool first, const QStringList &paths);
    /// Source `index` of the run's first (or second) sources, those added included, has left its
    /// list: its pairs not yet begun are not made and not counted. A joined list's pairs are
    /// made with the sources it held at the start.
    void dropSource(bool first, int index);

private:
    /// A file ready to be joined, or why it could not be made.
    struct Piece {
        bool made = false;
        QString path;
        QSize size;
        QString failure;
        QString reason; ///< why the failed step failed, in the user's words
        QString note;   ///< how it was made (copied, or why encoded; an encoder's fallback)
    };

    /// A pair: its first part's index (0 for a joined list) and its second part's.
    struct Pair {
        int i = 0;
        int j = 0;
    };

    int beginRun() override;
    void runItem(int index, int count) override;
    /// Makes pair `index`; `prepared`: from the parts prepareAll made.
    void makePair(int index, bool prepared);
    void reportNotStarted(int index) override;
    void endRun() override;

    /// Runs one step into `output` (removed first), or in a dry run reports its line. Returns
    /// whether the tool succeeded and wrote a non-empty output.
    bool step(const ArgLine &line, const QString &output, QString *captured = nullptr,
              const OutputHandler &handler = {});
    /// The status of a failed step: a forced stop, a missing tool or source, or the step's text.
    QString failureStatus(const QString &stepFailure, const QString &source = QString()) const;

    /// What the tool says of each source (empty facts for one it cannot open).
    QList<MediaFacts> describeSources(const QStringList &sources);
    Piece normalise(const QString &source, const MediaFacts &facts, const QString &work, int n);
    Piece scale(const QString &work, int n, QSize size);
    /// Scales the made piece `from` to `size` into the file `output`.
    Piece scaleInto(const Piece &from, QSize size, const QString &output);
    Piece joinList(const QString &work, const QStringList &parts);
    /// Joins the parts by stream copy through the list file `list` with `line`.
    Piece joinInto(const QString &list, const QString &output, const ArgLine &line, const QStringList &parts);

    /// The first part of pair row i (the joined list with "合并所有原视频１").
    void buildFirstPart(int i);
    /// The second part j brought to the target size (the joined list with "合并所有原视频２").
    Piece secondPart(int j);
    Piece normalisedSecond(int j);
    /// Drops scaled second parts made for another target size.
    void useTargetSize(QSize size);

    /// The pair's output when a finished one stands already (skipDone).
    std::optional<QString> finishedOutput(const QString &wanted, int i, int j);

    /// The name pair (i, j)'s output asks for.
    QString wantedOutput(int i, int j) const;

    /// Moves the sources and pairs added since into the run's own tables (describing the new
    /// sources when `describe`). Only where no other pair runs: with one worker, or on an added
    /// pair once the prepared pairs have ended.
    void absorbAdditions(bool describe);
    /// Whether a source of the pair has left its list.
    bool sourceGone(Pair pair) const;
    /// One worker: removes the pieces no later pair of the run needs (a later pair that needs one
    /// after all makes it again).
    void releaseSerialPieces(int index, Pair pair);
    /// Removes the one-worker pieces and forgets them (the piece format changed).
    void forgetSerialPieces();
    /// The sources (first and second indices) whose pieces the run's pairs need, each once, in
    /// the order the pairs first need them.
    struct Needed {
        QList<int> first;
        QList<int> second;
    };

    /// With several workers: makes every piece the run's pairs need before the first pair,
    /// encodes side by side, and gives each pair its target (in the pairs' order).
    void prepareAll();
    /// Gives each pair its target in the pairs' order, as one worker would, passing by the
    /// pairs whose output stands (skipDone); counts the pairs that need each part.
    Needed planTargets();
    /// Encodes the needed sources side by side (a joined list needs all of its); false when
    /// a stop cut the encodes short.
    bool encodeSources(const Needed &needed, std::vector<Piece> &firstPieces,
                       std::vector<Piece> &secondPieces);
    /// The first parts from the encoded pieces: each one as it is, or the joined list at its
    /// first piece's size; false when a stop cut the scaling short.
    bool prepareFirstParts(const QList<int> &firstNeeded, const std::vector<Piece> &firstPieces);
    /// The second parts at every size a first part has (and the joined second list at each).
    void prepareSecondParts(const QList<int> &secondNeeded, const std::vector<Piece> &secondPieces);
    /// The second part j fitted to `size` (or the joined second list), as prepareAll made it.
    Piece preparedSecond(int j, QSize size) const;
    /// A prepared pair has ended: the pieces no later pair needs are removed.
    void releasePieces(int i, int j);

    // Pairs whose parts are alike, joined as they are (copyWhenPossible).
    /// Reads every source's stream parameters and decides for each pair whether its parts
    /// can be joined by copying (m_copyProblems empty for the pair).
    void readSignatures();
    /// The sources of pair (i, j) in order, as indices into the first sources followed by the
    /// second ones.
    QList<int> pairSources(int i, int j) const;
    /// Why pair `pair`'s parts cannot be joined as they are; empty when they can.
    QString pairCopyProblem(Pair pair) const;
    /// Each source's stream parameters, probed side by side on every processor (a probe is
    /// brief, whatever the run's workers); none read without ffprobe.
    QList<JoinSignature> readSourceSignatures(const QStringList &sources);
    /// The pair's parts joined as they are and checked: straight into a temporary file beside
    /// `target` in its container (its progress reported when `withProgress`), or into a work file
    /// where the container is not checked (see joinsStraight). The note says how, or why the pair
    /// is encoded instead.
    Piece copyJoin(int index, int i, int j, const QString &target, bool withProgress);
    /// Why the copied join does not stand (its length against its parts', the decode across
    /// every join); empty when it does.
    QString checkCopiedJoin(const QString &joined, const QList<int> &sources);
    /// The parts' lengths together, as hh:mm:ss.
    QString joinedClock(const QList<int> &sources) const;
    /// With several workers: the copied joins, side by side, before the pieces; true when any
    /// was made.
    bool prepareCopies();
    /// The pieces the pairs need that were not joined as they are (counting their uses again).
    Needed neededBeyondCopies();
    /// Gives a copied join the pair's target name (packaging it first when it was joined in a
    /// work file) and reports the pair. False when it could not be packaged and the pair is to be
    /// encoded (the note says so); with the parts made before the pairs (none for this pair) such
    /// a pair is reported as failed instead.
    bool finishCopiedPair(int index, bool prepared, const Piece &joined, const QString &target,
                          const QString &description, QString *note);
    /// The line with its picture encode made by the run's encoder (chosen at the first encode,
    /// libx264 for the rest of the run once a hardware encode "auto" chose failed); `used`
    /// receives that encoder.
    ArgLine encodedLine(const ArgLine &line, VideoEncoder *used = nullptr);

    // The run's state, owned by the worker while it runs.
    MergeOptions m_options;
    QString m_program;
    WorkFolderLease m_firstLease;
    WorkFolderLease m_secondLease;
    QString m_firstWork;
    QString m_secondWork;
    int m_firstCount = 0;
    int m_secondCount = 0;
    int m_pair = 0;
    /// The pairs this run makes, in order: its own, then those added (absorbAdditions).
    QList<Pair> m_pairs;
    /// The pairs beginRun planned; items from this index on were added during the run.
    int m_ownPairs = 0;
    PieceFormat m_format;
    bool m_withAudio = false;
    QList<MediaFacts> m_firstFacts;
    QList<MediaFacts> m_secondFacts;
    /// The sources and the outputs planned so far; an output is never one of them.
    /// Sources described as no video (a picture, a sound file): they fail without an encode.
    QHash<QString, QString> m_notVideos; // source -> why it is no video
    PathSet m_taken;
    std::atomic_bool m_toolMissing{false};

    int m_firstIndex = -1;
    Piece m_first;
    QList<Piece> m_secondPieces;      ///< normalised second parts, made once per run
    QHash<int, Piece> m_secondScaled; ///< scaled second parts for m_scaledSize
    Piece m_joinedSecond;             ///< the joined second list for m_scaledSize
    QSize m_scaledSize{-1, -1};
    std::atomic_int m_encodes{0};

    // Several workers: the pieces, made before the pairs and only read while they run.
    bool m_prepared = false;
    QList<QString> m_targets;             ///< by pair index
    QHash<int, QString> m_finished;       ///< pairs whose output stands already (skipDone)
    QHash<int, Piece> m_firstParts;       ///< by first index (0 for the joined list)
    QHash<QString, Piece> m_fittedSecond; ///< by fittedKey(j, size); j = -1: the joined list
    QMutex m_usesMutex;
    QHash<int, int> m_firstUses;  ///< pairs still to end that need first part i
    QHash<int, int> m_secondUses; ///< pairs still to end that need second part j

    /// Why the last step this thread ran failed, in the user's words; empty after a success.
    /// Encodes side by side each have their own.
    static thread_local QString t_stepReason;
    /// The last step's encoder fell back to libx264: the note for its piece.
    static thread_local QString t_stepNote;

    QList<JoinSignature> m_signatures; ///< by source: the first sources, then the second ones
    bool m_noProber = false;           ///< no ffprobe beside the tool: no pair is copied
    QList<QString> m_copyProblems;     ///< by pair index; empty: its parts are alike
    QHash<int, Piece> m_copies;        ///< by pair index: copied joins made before the pairs
    QMutex m_encoderMutex;
    std::optional<ItemEncoder> m_encoder; ///< the whole run's: a fallback holds for every later encode

    // Sources added or gone during the run, taken on the owner thread; guarded by m_addMutex.
    struct Additions {
        QStringList first;  ///< added first sources not yet in the run's tables
        QStringList second; ///< added second sources likewise
        QList<Pair> pairs;  ///< their pairs, numbered by the sources' places after absorption
        int firstTotal = 0; ///< the run's first sources, those added included
        int secondTotal = 0;
        bool joinFirst = false;
        bool joinSecond = false;
        bool taking = false; ///< not a dry run
        QSet<int> goneFirst; ///< first sources that have left their list
        QSet<int> goneSecond;
    };
    mutable QMutex m_addMutex;
    Additions m_added;
    // Added pairs go one at a time; with several workers, only once every prepared pair has ended.
    std::mutex m_serialMutex;
    std::condition_variable m_preparedChanged;
    int m_preparedEnded = 0; ///< prepared pairs that have ended; guarded by m_serialMutex
};

} // namespace yz
