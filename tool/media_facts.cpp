/*
 * Derives the figures the jobs need from the raw stream fields: shown sizes after rotation and
 * sample aspect, bit depth from the pixel format name, frame rates from the tool's rational
 * strings, and whether a file is a usable video. The MediaFacts size methods go through video(),
 * the first video stream that is not a cover picture, and count() skips cover pictures in the same
 * way. notVideoReason() checks opened, then isStillImage(), then hasVideo(), in that order.
 */
#include "tool/media_facts.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace yz {

StreamFacts::Kind streamKind(const QString &word) {
    const QString w = word.toLower();
    if (w == QLatin1String("video"))
        return StreamFacts::Kind::Video;
    if (w == QLatin1String("audio"))
        return StreamFacts::Kind::Audio;
    if (w == QLatin1String("subtitle"))
        return StreamFacts::Kind::Subtitle;
    if (w == QLatin1String("attachment"))
        return StreamFacts::Kind::Attachment;
    // Any unrecognised word, an empty one included, falls to Data, the same default a StreamFacts
    // starts with.
    return StreamFacts::Kind::Data;
}

int quarterTurn(double degrees) {
    // Rounds to the nearest quarter and folds negatives into 0..3. For example, -90 gives turns
    // -1, and ((-1 % 4) + 4) % 4 = 3, so 270; 450 gives 5, so 90.
    const long turns = std::lround(degrees / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4) * 90;
}

QSize StreamFacts::displaySize() const {
    if (rotation == 90 || rotation == 270)
        return storedSize.transposed();
    return storedSize;
}

QSize StreamFacts::shownSize() const {
    QSize size = storedSize;
    // Only a known, non-square sample aspect stretches the width, and the height is never changed;
    // 720 x 64 / 45 = 1024, so 720x576 is shown as 1024x576. Rotation is applied after the
    // stretch.
    if (sampleAspect.width() > 0 && sampleAspect.height() > 0 &&
        sampleAspect.width() != sampleAspect.height())
        size.setWidth(static_cast<int>(
            std::lround(double(size.width()) * sampleAspect.width() / sampleAspect.height())));
    if (rotation == 90 || rotation == 270)
        return size.transposed();
    return size;
}

double StreamFacts::shownAspect() const {
    const QSize size = shownSize();
    return size.height() > 0 ? double(size.width()) / size.height() : 0;
}

bool StreamFacts::isHdr() const {
    return colorTransfer == QLatin1String("smpte2084") || colorTransfer == QLatin1String("arib-std-b67");
}

int StreamFacts::bitDepth() const {
    // Pixel format names carry their depth after the layout: yuv420p10le, p010le, gbrp12le.
    static const QRegularExpression depth(QStringLiteral("p(\\d{2})(le|be)?$|^p0(\\d{2})"));
    const QRegularExpressionMatch m = depth.match(pixelFormat);
    if (!m.hasMatch())
        return 8;
    const int bits = m.captured(1).isEmpty() ? m.captured(3).toInt() : m.captured(1).toInt();
    return bits > 8 ? bits : 8;
}

bool StreamFacts::variableRate() const {
    const double base = framesPerSecond();
    double average = 0;
    // With no slash, left(-1) takes the whole string as the numerator and the denominator is 1. A
    // zero or unparsable denominator leaves average at 0, which makes the result false.
    const qsizetype slash = averageRate.indexOf(u'/');
    const double num = averageRate.left(slash).toDouble();
    const double den = slash < 0 ? 1.0 : averageRate.mid(slash + 1).toDouble();
    if (den > 0)
        average = num / den;
    if (base <= 0 || average <= 0)
        return false;
    // For example, base 30 and average 29.5 differ by 0.5, which is more than 0.3, so the rate is
    // variable; 29.97 against 30 is not.
    return std::abs(base - average) > 0.01 * base;
}

double StreamFacts::framesPerSecond() const {
    const qsizetype slash = frameRate.indexOf(u'/');
    if (slash < 0)
        return frameRate.toDouble();
    const double den = frameRate.mid(slash + 1).toDouble();
    // A zero or unparsable denominator gives 0 rather than a division by zero.
    return den > 0 ? frameRate.left(slash).toDouble() / den : 0;
}

const StreamFacts *MediaFacts::video() const {
    for (const StreamFacts &s : streams) {
        if (s.kind == StreamFacts::Kind::Video && !s.attachedPicture)
            return &s;
    }
    return nullptr;
}

int MediaFacts::count(StreamFacts::Kind kind) const {
    int n = 0;
    for (const StreamFacts &s : streams) {
        // Cover pictures are left out only when counting video, matching video().
        if (s.kind == kind && !(kind == StreamFacts::Kind::Video && s.attachedPicture))
            ++n;
    }
    return n;
}

QSize MediaFacts::displaySize() const {
    const StreamFacts *v = video();
    return v ? v->displaySize() : QSize(0, 0);
}

QSize MediaFacts::shownSize() const {
    const StreamFacts *v = video();
    return v ? v->shownSize() : QSize(0, 0);
}

QString notVideoReason(const MediaFacts &facts) {
    if (!facts.opened)
        return facts.unreadable ? QStringLiteral("无法读取：文件为空、不完整或不是媒体文件") : QString();
    if (facts.isStillImage())
        return QStringLiteral("这是一张图片，不是视频");
    if (!facts.hasVideo())
        return QStringLiteral("文件里没有视频画面");
    return {};
}

bool MediaFacts::isStillImage() const {
    // The demuxer name alone decides for image pipes and image2, before any stream is looked at.
    if (formatName.endsWith(QLatin1String("_pipe")) || formatName == QLatin1String("image2"))
        return true;
    const StreamFacts *v = video();
    if (!v)
        return false;
    static const QStringList pictures = {QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("webp"),
                                         QStringLiteral("tiff")};
    // A picture codec counts only with a duration of at most 0.05 seconds; the unknown duration -1
    // also passes.
    return pictures.contains(v->codec) && duration <= 0.05;
}

QString clockWithFraction(double seconds) {
    if (seconds < 0)
        return {};
    // Rounds once to hundredths so the fraction never reads 100. For example, 3725.456 gives
    // 372546 hundredths and whole 3725, formatted as "01:02:05.46".
    const qint64 hundredths = std::llround(seconds * 100);
    const qint64 whole = hundredths / 100;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

} // namespace yz
