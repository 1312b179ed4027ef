#pragma once

#include <QString>

// Where the trim cuts a row, or why a chosen trim cannot be made.
namespace yz {

/// Why a chosen trim cannot be made; the row fails with "失败：" + the text.
namespace clipTrimStatus {
inline QString noDuration() {
    return QStringLiteral("无法修减片断：视频时长未知");
}
inline QString negative() {
    return QStringLiteral("无法修减片断：减去的秒数不能是负数");
}
QString tooLong(double cut, double duration);
} // namespace clipTrimStatus

/// What stood in the way of a trim that cannot be made (the problem after "无法修减片断："), for
/// the failed row's reason: the status names the trim, the reason says why.
inline QString trimProblemReason(const QString &problem) {
    return problem.section(u'：', 1);
}

/// Where the trim cuts a row: from `start` seconds on, `length` seconds. It runs when a trim
/// option is on and something is cut; a chosen trim that cannot be made (the video's length
/// unknown, a negative cut, or head and tail together as long as the video) says why in
/// `problem`, and the row fails with it rather than going on untrimmed.
struct TrimPlan {
    double start = 0;
    double length = 0;
    bool runs = false;
    QString problem;
};
/// head and tail in seconds (used only when their option is on); `duration` the video's
/// length in seconds, 0 when unknown.
TrimPlan planTrim(bool headOn, double head, bool tailOn, double tail, double duration);

} // namespace yz
