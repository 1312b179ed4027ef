/*
 * Maps each clip edit to the two status texts a row shows before and after it, and turns the
 * options' ticked boxes into the list of edits to run, kept in the enum's fixed order.
 */
#include "jobs/clip/clip_edits.h"

namespace yz {

// Every enum value has its own case, each returning a pair of texts.
ClipEditTexts clipEditTexts(ClipEdit edit) {
    switch (edit) {
    case ClipEdit::Trim:
        return {QStringLiteral("修减片断中"), QStringLiteral("修减完成")};
    case ClipEdit::FrameRate:
        return {QStringLiteral("正在改帧速率"), QStringLiteral("帧速率已改好")};
    case ClipEdit::Sharpen:
        return {QStringLiteral("正在锐化视频"), QStringLiteral("视频已锐化")};
    case ClipEdit::RemoveColour:
        return {QStringLiteral("正在去色"), QStringLiteral("视频已去色")};
    case ClipEdit::RemoveSound:
        return {QStringLiteral("正在去声音"), QStringLiteral("视频已无声")};
    case ClipEdit::FlickerHalo:
        return {QStringLiteral("添加闪烁光晕"), QStringLiteral("闪烁光晕已加")};
    case ClipEdit::HFlip:
        return {QStringLiteral("正在水平翻转"), QStringLiteral("已水平翻转")};
    case ClipEdit::VFlip:
        return {QStringLiteral("正在垂直翻转"), QStringLiteral("已垂直翻转")};
    case ClipEdit::RotateCw:
        return {QStringLiteral("顺时转90度"), QStringLiteral("已顺时转90度")};
    case ClipEdit::RotateCcw:
        return {QStringLiteral("逆时转90度"), QStringLiteral("已逆时转90度")};
    case ClipEdit::FadeIn:
        return {QStringLiteral("添加渐入效果"), QStringLiteral("已添加渐入")};
    case ClipEdit::ColourCycle:
        return {QStringLiteral("添加色彩变幻"), QStringLiteral("色彩变幻已加")};
    case ClipEdit::Halo:
        return {QStringLiteral("添加光晕效果"), QStringLiteral("已添加光晕")};
    case ClipEdit::Subtitle:
        return {QStringLiteral("正在添加字幕"), QStringLiteral("添加字幕成功")};
    case ClipEdit::MergeAudio:
        return {QStringLiteral("正在合并音频"), QStringLiteral("已合并音频")};
    case ClipEdit::Delogo:
        return {QStringLiteral("正在去水印"), QStringLiteral("已去水印")};
    case ClipEdit::Watermark:
        return {QStringLiteral("添加图片水印"), QStringLiteral("已加图片水印")};
    case ClipEdit::TopBottom:
        return {QStringLiteral("添加上下图片"), QStringLiteral("上下图片已加")};
    case ClipEdit::Resize:
        return {QStringLiteral("正在改尺寸"), QStringLiteral("尺寸已改")};
    case ClipEdit::BlurBorder:
        return {QStringLiteral("正在虚化背景"), QStringLiteral("背景已虚化")};
    }
    // Reached only for a value outside the enum, giving two empty texts.
    return {};
}

QList<ClipEdit> chosenEdits(const ClipOptions &o) {
    // Rows follow the enum's order, and the result keeps it, so edits run in the order listed
    // here. The head and tail trims share one Trim edit that either box chooses; for example,
    // trimTail with resize ticked gives {Trim, Resize}.
    const std::pair<bool, ClipEdit> table[] = {
        {o.trimHead || o.trimTail, ClipEdit::Trim},
        {o.frameRate, ClipEdit::FrameRate},
        {o.sharpen, ClipEdit::Sharpen},
        {o.removeColour, ClipEdit::RemoveColour},
        {o.removeSound, ClipEdit::RemoveSound},
        {o.flickerHalo, ClipEdit::FlickerHalo},
        {o.hflip, ClipEdit::HFlip},
        {o.vflip, ClipEdit::VFlip},
        {o.rotateCw, ClipEdit::RotateCw},
        {o.rotateCcw, ClipEdit::RotateCcw},
        {o.fadeIn, ClipEdit::FadeIn},
        {o.colourCycle, ClipEdit::ColourCycle},
        {o.halo, ClipEdit::Halo},
        {o.subtitle, ClipEdit::Subtitle},
        {o.mergeAudio, ClipEdit::MergeAudio},
        {o.delogo, ClipEdit::Delogo},
        {o.watermark, ClipEdit::Watermark},
        {o.topBottom, ClipEdit::TopBottom},
        {o.resize, ClipEdit::Resize},
        {o.blurBorder, ClipEdit::BlurBorder},
    };
    QList<ClipEdit> edits;
    // Each edit is appended at most once, since each appears once in the table.
    for (const auto &[chosen, edit] : table)
        if (chosen)
            edits.append(edit);
    return edits;
}

} // namespace yz
