#pragma once

#include "jobs/frame/formats.h"
#include "tool/video_encoder.h"

#include <QString>
#include <QStringList>

namespace yz {

/// Status texts the conversion writes besides those of the tool runner.
namespace convertStatus {
inline const QString Converting = QStringLiteral("正在转换");
/// Any failure that the tool's output does not name (non-zero exit, crash, no output file).
inline const QString Failed = QStringLiteral("转换失败");
/// The row of a success whose source was then deleted: short enough for the status column
/// (the item's status stays "任务完成", the row's tooltip names the new video).
inline const QString SourceDeleted = QStringLiteral("原视频已删除");
} // namespace convertStatus

/// The target formats, in the order of the page's format buttons.
inline QStringList convertFormats() {
    return containerFormats() << QStringLiteral("mp3");
}

/// What a conversion run does, taken once when it starts and held for the whole run.
struct ConvertOptions {
    /// Target format word in lower case, one of convertFormats().
    QString format = QStringLiteral("mp4");
    /// Outputs next to their sources (named title + "_new"); otherwise into `folder`.
    bool beside = true;
    QString folder;
    /// Delete each source once its output has been verified.
    bool deleteSources = false;
    /// Report each argument line instead of running it; no file is touched.
    bool dryRun = false;
    /// Pass by a row whose output already exists and reads back whole ("已完成，跳过").
    bool skipDone = false;
    /// How many rows are converted at once (1 to the processor count).
    int workers = 1;
    /// How a picture that must be encoded is encoded.
    EncoderSettings encoding;
};

} // namespace yz
