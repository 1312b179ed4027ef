#pragma once

#include "tool/video_encoder.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace yz {

/// Status texts of a pair besides the tool runner's "任务完成", "文件不存在" and "<tool> 不存在".
/// A failure names the step that failed.
namespace mergeStatus {
inline const QString Merging = QStringLiteral("正在合并");
inline const QString EncodeFailed = QStringLiteral("失败：转码"); ///< re-encoding a source
inline const QString ScaleFailed = QStringLiteral("失败：缩放");  ///< bringing a part to the frame size
inline const QString JoinFailed = QStringLiteral("失败：连接");   ///< joining a list or the pair
inline const QString FinalFailed = QStringLiteral("失败：封装");  ///< writing the output container
inline const QString Stopped = QStringLiteral("已停止");          ///< cut off by a forced stop
} // namespace mergeStatus

/// The output containers of the merge page, in the order of its format buttons.
inline QStringList mergeFormats() {
    return {QStringLiteral("mp4"), QStringLiteral("flv"), QStringLiteral("mov"),
            QStringLiteral("mkv"), QStringLiteral("ts"),  QStringLiteral("wmv")};
}

/// What a merge run does, taken once when it starts and held for the whole run.
struct MergeOptions {
    /// Output container word in lower case, one of mergeFormats().
    QString format = QStringLiteral("mp4");
    /// The folder the new videos are written into (made at the start when missing).
    QString folder;
    /// All first parts joined into one first part ("合并所有原视频１").
    bool joinFirst = false;
    /// All second parts joined into one second part ("合并所有原视频２").
    bool joinSecond = false;
    /// Report each argument line instead of running it; no file is touched.
    bool dryRun = false;
    /// The videos of the two lists, in list order.
    QStringList firstSources;
    QStringList secondSources;
    /// The pairs to make, by their number in the whole run (0-based, first parts outer), in
    /// rising order; empty for all. A part is re-encoded only when one of them needs it.
    QList<int> pairs;
    /// Pass by a pair whose output already exists and reads back whole ("已完成，跳过").
    bool skipDone = false;
    /// How many encodes (of the sources, of the parts) and pairs run at once (1 to the
    /// processor count).
    int workers = 1;
    /// How the pieces are encoded.
    EncoderSettings encoding;
    /// Pairs whose parts are alike ("参数一致时不重新编码"): joined by copying the sources' streams,
    /// without an encode.
    bool copyWhenPossible = false;
};

/// Number of new videos a run makes: a list counts as one part when joined and not empty.
inline int mergePairCount(const MergeOptions &options) {
    const auto parts = [](qsizetype items, bool joined) { return joined && items > 0 ? 1 : int(items); };
    return parts(options.firstSources.size(), options.joinFirst) *
           parts(options.secondSources.size(), options.joinSecond);
}

/// The sources of the pair of first part `i` and second part `j` (0 for a joined list) as a run
/// reports them: "<first part>+<second part>", a joined list standing as its sources joined by "+".
inline QString mergePairSources(const MergeOptions &options, int i, int j) {
    const QString first = options.joinFirst ? options.firstSources.join(u'+') : options.firstSources.value(i);
    const QString second =
        options.joinSecond ? options.secondSources.join(u'+') : options.secondSources.value(j);
    return first + u'+' + second;
}

/// The sources of pair `pair` (numbered as in MergeOptions::pairs).
inline QString mergePairSources(const MergeOptions &options, int pair) {
    const int secondParts = options.joinSecond ? 1 : int(options.secondSources.size());
    if (secondParts <= 0)
        return {};
    return mergePairSources(options, pair / secondParts, pair % secondParts);
}

} // namespace yz
