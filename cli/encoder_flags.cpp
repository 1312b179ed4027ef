/*
 * Reads the three encoder options into EncoderSettings for the commands that encode and gives
 * their help text. A caller offers each option word to readEncoderFlag; true means the word was
 * taken, and the caller must then still check the error text.
 */
#include "cli/encoder_flags.h"

namespace yz::cli {

bool readEncoderFlag(ArgumentReader &reader, ArgumentReader::Word &word, EncoderSettings &settings,
                     QString *error, std::optional<QString> *otherSpeed) {
    // Any other word is left untouched, with no value taken, so other readers can try it.
    const QString &name = word.name;
    if (name != QLatin1String("--encoder") && name != QLatin1String("--speed") &&
        name != QLatin1String("--quality"))
        return false;
    // A missing value still counts as taken, so the caller reports this error rather than an
    // unknown option.
    if (!reader.takeValue(word)) {
        *error = QStringLiteral("%1 needs a value").arg(name);
        return true;
    }
    // Trimmed, so " 23 " and " fast" are accepted.
    const QString value = word.value.trimmed();
    if (name == QLatin1String("--encoder")) {
        if (isEncoderName(value))
            settings.encoder = value;
        else
            *error = QStringLiteral("--encoder needs one of auto, %1, %2")
                         .arg(encoderNames::Software, hardwareEncoderNames().join(QStringLiteral(", ")));
    } else if (name == QLatin1String("--speed")) {
        // An empty or non-preset value goes to otherSpeed untrimmed, as typed, and its check is
        // left to the caller; without otherSpeed it is an error.
        if (!value.isEmpty() && isSpeedPreset(value))
            settings.speed = value;
        else if (otherSpeed)
            *otherSpeed = word.value;
        else
            *error = QStringLiteral("--speed needs one of %1").arg(speedPresets().join(QStringLiteral(", ")));
    } else {
        if (!value.isEmpty() && isQuality(value))
            settings.quality = QString::number(value.toInt());
        else
            *error = QStringLiteral("--quality needs a whole number from %1 (best) to %2")
                         .arg(kBestQuality)
                         .arg(kWorstQuality);
    }
    // True whenever the word was one of the three, whether or not *error was set.
    return true;
}

QString encoderHelpText() {
    return QStringLiteral(
        "How convert, merge and clip encode a picture (every encode they make; a copied stream\n"
        "is never encoded):\n"
        "  --encoder NAME      auto (the default): a hardware H.264 encoder this machine has, found\n"
        "                      once per ffmpeg by a one-frame trial (VAAPI, then NVENC, then QSV),\n"
        "                      else libx264; an item whose hardware encode fails goes on with\n"
        "                      libx264. libx264, h264_vaapi, h264_nvenc or h264_qsv: that encoder\n"
        "                      for every encode (a hardware encoder that fails fails the item)\n"
        "  --speed PRESET      ultrafast, superfast, veryfast, faster, fast, medium, slow, slower\n"
        "                      or veryslow: faster makes bigger files for the same quality. NVENC\n"
        "                      and QSV take their nearest preset; VAAPI keeps its driver's. Default:\n"
        "                      the encoder's own (libx264: medium). On clip, a number (1 to 10) is\n"
        "                      the subtitle's scrolling speed, as before\n"
        "  --quality N         constant quality from 0 (best, biggest) to 51 (libx264's CRF, NVENC's\n"
        "                      CQ, QSV's global quality, VAAPI's QP). Default: the encoder's own\n"
        "                      (libx264: 23)\n");
}

} // namespace yz::cli
