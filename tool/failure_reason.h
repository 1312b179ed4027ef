#pragma once

#include <QString>

// Why a tool run failed, in words a user understands, read from what the tool printed.
namespace yz {

/// The short reasons a failed run is given (shown beside a failed item's status).
namespace failureReasons {
inline const QString NoSpace = QStringLiteral("磁盘空间不足");
inline const QString Permission = QStringLiteral("没有读写权限");
inline const QString ReadOnly = QStringLiteral("磁盘只读，无法写入");
inline const QString Missing = QStringLiteral("文件不存在");
inline const QString NotMedia = QStringLiteral("不是视频文件或文件已损坏");
inline const QString Memory = QStringLiteral("内存不足");
inline const QString IoError = QStringLiteral("磁盘读写出错");
/// A stream whose codec the target container cannot hold, when the tool did not name them.
inline const QString CodecRefused = QStringLiteral("目标格式不支持源视频的编码");
/// A stream copy met packets that carry no timestamp, which the target container needs.
inline const QString NoTimestamps = QStringLiteral("源文件的部分数据没有时间戳，无法原样复制到目标格式");
/// The tool read the source only in part: the file is cut off or damaged.
inline const QString InputCut = QStringLiteral("源文件不完整（被截断或已损坏）");
/// "<container> 格式不支持 <codec> 编码".
QString codecRefused(const QString &container, const QString &codec);
/// The tool has no encoder or filter of that name ("ffmpeg 缺少 <name>").
QString toolLacks(const QString &name);
/// Any other failure: the tool's own words, "ffmpeg：<line>".
QString toolSays(const QString &line);
/// The tool was ended by a signal from another program ("kill", a shut-down): it finished its
/// file and said so, "ffmpeg 被外部结束（信号 N）".
QString endedFromOutside(const QString &signal);
} // namespace failureReasons

/// The reason a failed run failed, read from its collected output (ffmpeg 4 to 8 print the
/// same system error texts): no space left, no permission, a read-only disk, a missing file,
/// an input that is no media file, a codec the container cannot hold, no memory, a missing
/// encoder or filter; otherwise the tool's last error line, and empty when it printed none.
/// A pure function of the text, so that a table of printed outputs tests it.
QString failureReason(const QString &output);

/// Whether a run read its first input only in part although it ended with success: ffmpeg
/// says the file ended early ("partial file", "File ended prematurely"), or, when
/// `wholeLength` (the run was meant to read the whole input), the last time it reached lies
/// well short of the length the input states (below three quarters and more than two
/// seconds short; not when ffmpeg only estimated that length from the bit rate). A file cut
/// off while a download was under way, or while the run read it, ends like this with ffmpeg's
/// exit code 0.
bool inputReadInPart(const QString &output, bool wholeLength);

/// Whether a run that ended with success still failed to write its output: ffmpeg before 7
/// exits with 0 when the disk fills while it finishes the file ("Error writing trailer",
/// "Error closing file"), leaving a cut-off output.
bool outputWriteFailed(const QString &output);

} // namespace yz
