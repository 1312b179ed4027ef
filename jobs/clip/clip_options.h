#pragma once

#include "tool/video_encoder.h"

#include <QString>

namespace yz {

/// Everything a clip run needs to know, taken once when it starts (from the clip page's
/// controls, from the settings file's clip section, or from the command line) and held
/// for the whole run. Texts are kept as the user typed them; the job checks and quotes
/// them where it uses them.
struct ClipOptions {
    // --- the run ---
    /// Output container: "mp4", "flv", "mov", "mkv", "ts" or "wmv".
    QString format = QStringLiteral("mp4");
    /// Output folder (created by the job when missing).
    QString folder;
    /// Report each argument line instead of running it; no file is touched.
    bool dryRun = false;
    /// 选择框25 "一次完成全部剪辑": every chosen edit of a row in one run of the tool, encoded
    /// once, in place of one run per edit between a remux and a save.
    bool onePass = false;
    /// Pass by a row whose output already exists and reads back whole ("已完成，跳过").
    bool skipDone = false;
    /// How many rows are made at once (1 to the processor count).
    int workers = 1;
    /// How the pictures are encoded.
    EncoderSettings encoding;

    // --- the edits, in the order they run ---
    bool trimHead = false;                     ///< 选择框4 "片头减时："
    QString headSeconds = QStringLiteral("3"); ///< 编辑框4
    bool trimTail = false;                     ///< 选择框5 "片尾减时："
    QString tailSeconds = QStringLiteral("2"); ///< 编辑框5
    bool frameRate = false;                    ///< 选择框20 "帧速率："
    QString fps = QStringLiteral("25");        ///< 编辑框12
    bool sharpen = false;                      ///< 选择框14
    bool removeColour = false;                 ///< 选择框15
    bool removeSound = false;                  ///< 选择框10
    bool flickerHalo = false;                  ///< 选择框11
    bool hflip = false;                        ///< 选择框6
    bool vflip = false;                        ///< 选择框7
    bool rotateCw = false;                     ///< 选择框8
    bool rotateCcw = false;                    ///< 选择框9
    bool fadeIn = false;                       ///< 选择框12
    bool colourCycle = false;                  ///< 选择框13
    bool halo = false;                         ///< 选择框19

    bool subtitle = false;                      ///< 选择框16 "添加滚动字幕："
    QString subtitleText;                       ///< 编辑框6
    QString fontEntry = QStringLiteral("黑体"); ///< 组合框1's text: face + "(" + file title + ")"
    QString fontFile;                           ///< full path of the font file of that entry
    QString fontSize = QStringLiteral("35");    ///< 组合框2
    QString direction = QStringLiteral("向左"); ///< 组合框3: "向左" or "向右"
    QString shadow = QStringLiteral("0");       ///< 组合框4
    quint32 colour = 65535;                     ///< 颜色选择器1: red in the lowest byte
    QString bottom = QStringLiteral("30");      ///< 编辑框11
    QString speed = QStringLiteral("2");        ///< 组合框5

    bool mergeAudio = false; ///< 选择框17 "合并音频文件："
    QString audioPath;       ///< 编辑框7

    bool delogo = false;                         ///< 选择框21 "去除视频水印，左距："
    QString delogoX = QStringLiteral("10");      ///< 编辑框13
    QString delogoY = QStringLiteral("10");      ///< 编辑框14
    QString delogoWidth = QStringLiteral("100"); ///< 编辑框15
    QString delogoHeight = QStringLiteral("50"); ///< 编辑框16

    bool watermark = false;                    ///< 选择框18 "添加图片水印："
    QString watermarkPath;                     ///< 编辑框8
    QString watermarkX = QStringLiteral("10"); ///< 编辑框9
    QString watermarkY = QStringLiteral("10"); ///< 编辑框10

    bool topBottom = false; ///< 选择框24 "添加上下图片水印："
    QString topImage;       ///< 编辑框25
    QString bottomImage;    ///< 编辑框26

    bool resize = false;                    ///< 选择框22 "修改视频尺寸，宽度："
    QString width = QStringLiteral("1280"); ///< 编辑框17
    QString height = QStringLiteral("720"); ///< 编辑框18
    QString ratio = QStringLiteral("1:1");  ///< 组合框6

    bool blurBorder = false; ///< 选择框23 "虚化边框背景，将原视频缩小到："
    QString blurPercent = QStringLiteral("90%"); ///< 组合框8

    /// Whether any of the 21 edits is chosen.
    bool anyEdit() const {
        return trimHead || trimTail || frameRate || sharpen || removeColour || removeSound || flickerHalo ||
               hflip || vflip || rotateCw || rotateCcw || fadeIn || colourCycle || halo || subtitle ||
               mergeAudio || delogo || watermark || topBottom || resize || blurBorder;
    }
};

} // namespace yz
