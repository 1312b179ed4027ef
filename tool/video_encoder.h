#pragma once

#include "tool/tool_runner.h"

#include <QString>
#include <QStringList>

#include <functional>

// The one place that decides how a picture is encoded to H.264: libx264 with its preset and
// constant quality, or a hardware encoder (VAAPI, NVENC, QSV) with what each needs (a device,
// uploading the frames, a pixel format it takes). The jobs build their lines as they always
// have, for the tool's default H.264 encoder; withEncoder() turns such a line into the line
// for the encoder chosen. With the encoder's own defaults every line stays exactly as it was.
namespace yz {

namespace encoderNames {
inline const QString Auto = QStringLiteral("auto");
inline const QString Software = QStringLiteral("libx264");
inline const QString Vaapi = QStringLiteral("h264_vaapi");
inline const QString Nvenc = QStringLiteral("h264_nvenc");
inline const QString Qsv = QStringLiteral("h264_qsv");
} // namespace encoderNames

/// The H.264 hardware encoders the program can drive, in the order "auto" prefers them.
QStringList hardwareEncoderNames();
/// The speeds, fastest first: libx264's presets, which the other encoders' presets follow.
QStringList speedPresets();
/// The constant-quality values: 0 (best) to 51.
inline constexpr int kBestQuality = 0;
inline constexpr int kWorstQuality = 51;

/// The user's choice for every encode of a picture ("编码器", "编码速度", "画质").
struct EncoderSettings {
    QString encoder = encoderNames::Auto; ///< "auto", "libx264" or one of hardwareEncoderNames()
    QString speed;                        ///< empty: the encoder's own; else one of speedPresets()
    QString quality;                      ///< empty: the encoder's own; else a whole number 0 to 51

    bool operator==(const EncoderSettings &) const = default;
};

/// Whether each value is one the settings may hold (empty speed and quality included).
bool isEncoderName(const QString &name);
bool isSpeedPreset(const QString &speed);
bool isQuality(const QString &quality);

/// One encoder as an encode line uses it.
struct VideoEncoder {
    enum class Kind { Software, Vaapi, Nvenc, Qsv };
    Kind kind = Kind::Software;
    QString speed;
    QString quality;
    QString device; ///< VAAPI: the render node it opens

    /// "libx264", "h264_vaapi" …
    QString name() const;
    bool hardware() const { return kind != Kind::Software; }
    /// libx264 at its own speed and quality: the lines as they have always been.
    bool classic() const { return kind == Kind::Software && speed.isEmpty() && quality.isEmpty(); }

    /// libx264 with the settings' speed and quality.
    static VideoEncoder software(const EncoderSettings &settings);
    /// The encoder of that name with the settings' speed and quality (libx264 for an unknown name).
    static VideoEncoder named(const QString &name, const EncoderSettings &settings);

    bool operator==(const VideoEncoder &) const = default;
};

/// Whether the line encodes a picture to H.264: a video codec option naming h264 or libx264,
/// or no video codec option at all (nor -vn, nor a copy of every stream) for an output whose
/// container's default video encoder is libx264 (.mkv, .mp4, .mov, .m4v).
bool encodesH264(const ArgLine &line);

/// The line with every H.264 encode made by `encoder`: the codec with its speed and quality
/// options, and for hardware what it needs: VAAPI's device before the inputs, the frames
/// uploaded at the end of the picture's filters and no -pix_fmt of its own; NVENC and QSV
/// 8-bit 4:2:0 frames (NV12 for QSV). A line that encodes no picture, and any line for the
/// classic encoder, comes back as it is.
ArgLine withEncoder(const ArgLine &line, const VideoEncoder &encoder);

/// The software part of an encode that must be libx264 whatever was chosen (a piece that joins
/// copied frames): "-c:v libx264" followed by the speed and quality options.
ArgLine softwareEncodeOptions(const VideoEncoder &encoder);

/// The H.264 hardware encoders an "ffmpeg -encoders" listing names, in the order of
/// hardwareEncoderNames().
QStringList listedHardwareEncoders(const QString &listing);
/// The trial of an encoder: one small black frame encoded to nowhere.
ArgLine trialLine(const VideoEncoder &encoder);
/// Whether a trial's run shows the encoder made the frame: the tool succeeded and its stream
/// mapping names the encoder.
bool trialSucceeded(const ToolResult &result, const QString &output, const VideoEncoder &encoder);

/// The render node VAAPI and QSV open: YANZHOU_RENDER_NODE when set, else the first
/// /dev/dri/renderD* there is; empty when there is none.
QString renderNode();

/// Runs one line of the tool and collects its output (a job's run, so that a stop ends it).
using LineRunner = std::function<ToolResult(const ArgLine &line, QString *output)>;

/// The hardware encoders of the ffmpeg at `tool` that encoded a trial frame on this machine,
/// in the order of hardwareEncoderNames(). Found at the first use: the encoders the tool lists
/// (only where a device they could open exists), each tried once. Kept per binary (its path,
/// size and time) and device, in memory and in the run directory's data folder, so that the
/// trials run once per ffmpeg.
QStringList confirmedHardwareEncoders(const QString &tool, const LineRunner &runner = {});
/// Forgets what this process found (the file stays): for tests.
void forgetHardwareEncoders();

/// The encoders a job's encodes use.
struct EncoderChoice {
    VideoEncoder primary;
    /// "auto" took a hardware encoder: an item whose encode fails with it goes on with libx264.
    bool fallsBack = false;

    VideoEncoder fallback() const;
};
/// "auto": the first confirmed hardware encoder, else libx264; libx264 or a hardware encoder
/// when named (a named hardware encoder is used as named; its failures are the items').
/// Looks for hardware only when the settings could use it.
EncoderChoice chooseEncoder(const EncoderSettings &settings, const QString &tool,
                            const LineRunner &runner = {});

/// One item's encoder: the job's choice until a hardware encode fails under "auto", libx264
/// for the rest of the item from then on.
class ItemEncoder {
public:
    ItemEncoder() = default;
    explicit ItemEncoder(const EncoderChoice &choice) : m_choice(choice), m_current(choice.primary) {}

    /// The line as this item runs it now.
    ArgLine line(const ArgLine &classic) const { return withEncoder(classic, m_current); }
    /// After a failed run of `classic`: switches to libx264 and returns true when the run used
    /// hardware that "auto" chose, so that the caller runs the line again.
    bool fallBack(const ArgLine &classic);
    bool fellBack() const { return m_fellBack; }
    const VideoEncoder &current() const { return m_current; }

private:
    EncoderChoice m_choice;
    VideoEncoder m_current;
    bool m_fellBack = false;
};

/// The words an item's detail carries after a fallback: "硬件编码失败，用 libx264 重新编码".
QString fallbackNote(const VideoEncoder &failed);

} // namespace yz
