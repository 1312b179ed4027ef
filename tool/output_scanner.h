#pragma once

#include <QByteArray>
#include <QString>

namespace yz {

/// Status texts that a tool run reports.
namespace status {
inline const QString Done = QStringLiteral("任务完成");
inline const QString IoError = QStringLiteral("输入输出错误");
inline const QString NoSuchFile = QStringLiteral("文件不存在");
inline const QString Running = QStringLiteral("正常运行");
/// The status of a run whose program file is missing: the path followed by " 不存在".
QString missingTool(const QString &programPath);
} // namespace status

/// What one chunk of tool output said: a status text, the last elapsed time (hh:mm:ss) and the
/// last speed the tool gave (seconds of media per second; 0 until it gave one).
struct ToolReport {
    QString status;
    QString time;
    double speed = 0;
};

/// Splits tool output into chunks and derives a report from each, carrying what a read
/// boundary cuts off so that a marker split between two reads is still found.
class OutputScanner {
public:
    /// Feeds the bytes of one read. Returns false when they give no text (empty, or a
    /// zero byte first); otherwise sets text (line ends normalised) and report.
    bool feed(const QByteArray &bytes, QString *text, ToolReport *report);
    /// At the end of the output: gives the bytes still held back as the start of a
    /// character cut by a read boundary (false when there are none).
    bool finish(QString *text, ToolReport *report);

    const QString &time() const { return m_time; }

private:
    QString m_tail;         // end of the previous chunk, for markers cut by a read boundary
    bool m_timeCut = false; // m_tail starts with a "time=" whose value was cut off
    QString m_time;
    double m_speed = 0;
    QByteArray m_pending; // bytes of a character cut by a read boundary
};

/// True when the output holds the completion marker in either spelling
/// ("global headers:0kB" before ffmpeg 7, "global headers:0KiB" from 7 on).
bool hasCompletionMarker(const QString &text);
/// True when the output says the video stream came out empty ("video:0kB" / "video:0KiB").
bool hasEmptyVideoMarker(const QString &text);

} // namespace yz
