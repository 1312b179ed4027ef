/*
 * Turns the head and tail trim options and a video's length into a start and a length to keep, or
 * into the reason the trim cannot be made.
 */
#include "jobs/clip/trim_plan.h"

#include "jobs/clip/clip_values.h"

namespace yz {

QString clipTrimStatus::tooLong(double cut, double duration) {
    return QStringLiteral("无法修减片断：片头片尾共减%1秒，不短于视频时长%2秒")
        .arg(secondsText(cut), secondsText(duration));
}

TrimPlan planTrim(bool headOn, double head, bool tailOn, double tail, double duration) {
    TrimPlan plan;
    if (!headOn && !tailOn)
        return plan;
    const double cutHead = headOn ? head : 0.0;
    const double cutTail = tailOn ? tail : 0.0;
    if (cutHead < 0 || cutTail < 0) {
        plan.problem = clipTrimStatus::negative();
        return plan;
    }
    // Options switched on with zero seconds mean no trim, not a failure.
    if (cutHead + cutTail <= 0) // nothing to cut
        return plan;
    if (duration <= 0) {
        plan.problem = clipTrimStatus::noDuration();
        return plan;
    }
    // With duration 10, head 4 and tail 6, the cut of 10 fails; head 4 and tail 5 give start 4 and
    // length 1.
    if (cutHead + cutTail >= duration) {
        plan.problem = clipTrimStatus::tooLong(cutHead + cutTail, duration);
        return plan;
    }
    plan.start = cutHead;
    plan.length = duration - cutHead - cutTail;
    plan.runs = true;
    return plan;
}

} // namespace yz
