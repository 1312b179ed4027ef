/*
 * Implements the clip command. parse builds a ClipRequest: it starts from the saved options when
 * --from-settings appears, lets a recipe replace values, and lets later flags replace values
 * again. It also collects batch flags and paths. resolveFont then picks the subtitle's font file.
 * runClip checks the options before any tool or file work, gathers the videos, and narrows them by
 * retry and shard. It then either writes one preview picture per video or runs a ClipJob through a
 * JobSession on the console. The helpers that split comma-joined values read the numbers from the
 * end, or pick the split that names existing files, because file names may hold commas.
 */
#include "cli/clip_command.h"

#include "cli/argument_reader.h"
#include "cli/batch_flags.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/encoder_flags.h"
#include "cli/job_session.h"
#include "jobs/clip/clip_checks.h"
#include "jobs/clip/clip_job.h"
#include "jobs/clip/clip_preview.h"
#include "jobs/clip/clip_recipes.h"
#include "jobs/clip/clip_settings.h"
#include "jobs/clip/clip_values.h"
#include "jobs/clip/font_list.h"
#include "jobs/frame/start_checks.h"
#include "lists/video_list.h"
#include "tool/language.h"
#include "tool/output_safety.h"
#include "tool/path_helpers.h"
#include "tool/run_directory.h"
#include "tool/settings_file.h"
#include "tool/settings_keys.h"
#include "tool/stream_probe.h"
#include "tool/tool_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>

namespace yz::cli {

namespace {

// Formats that --format accepts; the value is compared and stored in lower case, so "MP4" is taken
// as "mp4".
const QStringList kFormats = {QStringLiteral("mp4"), QStringLiteral("flv"), QStringLiteral("mov"),
                              QStringLiteral("mkv"), QStringLiteral("ts"),  QStringLiteral("wmv")};

/// What the command line asks for.
struct ClipRequest {
    // Built up by parse; it holds the saved options only when --from-settings appears anywhere in
    // the arguments.
    ClipOptions options;
    // Filled by readBatchFlag while reading and resolved by resolveBatchFlags as parse's last
    // step.
    BatchFlags batch;
    // Words read as paths, kept as given, including empty ones; collectVideos makes them absolute
    // later.
    QStringList paths;
    QString font; ///< --font as given
    // Set on the help word, which ends parsing at once; runClip then prints the help and does
    // nothing else.
    bool help = false;
    std::optional<double> previewAt; ///< --preview SECONDS: write preview frames, run nothing
};

// Resolves against the current directory and drops "." and ".." parts: "a/../b.png" becomes
// CWD/b.png.
QString absolute(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// "FILE,X,Y": the file may hold commas itself, so the numbers are taken from the end.
// "FILE" or "FILE,X,Y"; a file whose name holds commas is taken whole. Empty when it reads,
// else what is wrong.
QString splitWatermark(const QString &value, QString *file, QString *x, QString *y) {
    // The first group is greedy, so only the last two commas split: "a,b.png,5,7" gives file
    // "a,b.png", X "5" and Y "7".
    static const QRegularExpression tail(QStringLiteral("^(.*),([^,]*),([^,]*)$"));
    const QRegularExpressionMatch m = tail.match(value);
    *file = value;
    // A value that names an existing file is kept whole even when it ends like ",X,Y".
    if (m.hasMatch() && !QFileInfo(value).isFile()) {
        const QString left = m.captured(2).trimmed();
        const QString top = m.captured(3).trimmed();
        // Both tails must read as integers to be taken. When they don't but the head is a file,
        // the error names the bad numbers. When the head is not a file either, the whole value
        // stays as the file name.
        if (readInteger(left) && readInteger(top)) {
            *file = m.captured(1);
            *x = left;
            *y = top;
        } else if (QFileInfo(m.captured(1)).isFile()) {
            return QStringLiteral("--watermark FILE,X,Y: X and Y must be whole numbers of pixels, not \"%1\" "
                                  "and \"%2\"")
                .arg(left, top);
        }
    }
    // X and Y are only written on a full match, so a plain "FILE" keeps the X and Y already in the
    // options (defaults, saved or recipe values).
    return file->isEmpty() ? QStringLiteral("--watermark needs FILE or FILE,X,Y") : QString();
}

// "TOP,BOTTOM": when the names hold commas themselves, the split where both files exist wins.
bool splitPair(const QString &value, QString *first, QString *second) {
    const QStringList parts = value.split(u',');
    // With exactly one comma the halves are taken without any file check; "a.png," fails because
    // the second half is empty.
    if (parts.size() == 2) {
        *first = parts.at(0);
        *second = parts.at(1);
        return !first->isEmpty() && !second->isEmpty();
    }
    // With more commas, each split point is tried from the left, and the first one where both
    // halves are existing files wins. For "a,b.png,c.png" the code tries "a" | "b.png,c.png" and
    // then "a,b.png" | "c.png".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString a = parts.mid(0, i).join(u',');
        const QString b = parts.mid(i).join(u',');
        if (QFileInfo(a).isFile() && QFileInfo(b).isFile()) {
            *first = a;
            *second = b;
            return true;
        }
    }
    // A value without a comma gives one part, so the loop never runs and the value is refused.
    return false;
}

// "RRGGBB" (a leading "#" allowed) as the colour value with red in the lowest byte.
std::optional<quint32> readColour(QString text) {
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    // Exactly six hex digits after the optional "#"; "FFF" and "FFFF00AA" are refused.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    const quint32 rgb = text.toUInt(nullptr, 16);
    // Swaps the red and blue bytes: "FF8000" reads as 0xFF8000 and becomes 0x0080FF, so red 0xFF
    // sits in the lowest byte.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

/// Reads the arguments; returns an error text, empty when they are usable.
QString parse(const QStringList &arguments, ClipRequest &request) {
    ClipOptions &o = request.options;
    // The saved options are the base that the options given here override, wherever
    // --from-settings stands.
    if (arguments.contains(QStringLiteral("--from-settings")))
        o = readClipOptions(SettingsFile::standard());
    // Whatever the saved options hold, format, folder and dry run start fresh. The format becomes
    // mp4, the folder the clip page's saved output folder, and dry run off; flags below may still
    // change them.
    o.format = QStringLiteral("mp4");
    o.folder = readSetting(settingKeys::outputFolder(settingSections::Clip));
    o.dryRun = false;

    // Set by every option that shapes the subtitle. It is checked after the loop, so styling
    // without --subtitle is refused, and --recipe resets it.
    bool subtitleStyleGiven = false;
    // Counts rotation flags since the last recipe; more than one is refused after the loop, even
    // the same flag twice.
    int rotationsGiven = 0;
    ArgumentReader reader(arguments);
    ArgumentReader::Word word;
    while (reader.next(word)) {
        if (word.kind == ArgumentReader::Word::Kind::Path) {
            request.paths.append(word.text);
            continue;
        }
        // Returning here skips every later word, so errors after the help word are never reported.
        if (word.kind == ArgumentReader::Word::Kind::Help) {
            request.help = true;
            return {};
        }
        QString error;
        std::optional<QString> subtitleSpeed;
        // Batch and encoder flags are tried first; a reader can claim the word and still report an
        // error through error.
        if (readBatchFlag(reader, word, request.batch, &error) ||
            readEncoderFlag(reader, word, o.encoding, &error, &subtitleSpeed)) {
            if (!error.isEmpty())
                return error;
            // The encoder reader hands back a --speed value meant for the subtitle through
            // subtitleSpeed; it becomes the subtitle speed and counts as subtitle styling.
            if (subtitleSpeed) {
                o.speed = *subtitleSpeed;
                subtitleStyleGiven = true;
            }
            continue;
        }
        const QString &name = word.name;
        const QString &value = word.value;
        const bool inlineValue = word.inlineValue;
        // A switch written as --name=value is refused; otherwise the field is set true. A switch
        // only turns an edit on, so none turns off a saved or recipe value.
        const auto flag = [&](bool &field) -> QString {
            if (inlineValue)
                return QStringLiteral("%1 takes no value").arg(name);
            field = true;
            return {};
        };
        // Maps each switch to the ClipOptions member that it sets through the member pointer.
        const std::pair<const char *, bool ClipOptions::*> flags[] = {
            {"--sharpen", &ClipOptions::sharpen},  {"--grey", &ClipOptions::removeColour},
            {"--mute", &ClipOptions::removeSound}, {"--flicker-halo", &ClipOptions::flickerHalo},
            {"--hflip", &ClipOptions::hflip},      {"--vflip", &ClipOptions::vflip},
            {"--fade-in", &ClipOptions::fadeIn},   {"--colour-cycle", &ClipOptions::colourCycle},
            {"--halo", &ClipOptions::halo},        {"--dry-run", &ClipOptions::dryRun},
            {"--one-pass", &ClipOptions::onePass},
        };
        bool handled = false;
        for (const auto &[flagName, field] : flags) {
            if (name == QLatin1String(flagName)) {
                if (const QString error = flag(o.*field); !error.isEmpty())
                    return error;
                handled = true;
            }
        }
        if (handled)
            continue;
        // The saved options were already taken before the loop; here the word is only checked for
        // a value.
        if (name == QLatin1String("--from-settings")) {
            if (inlineValue)
                return QStringLiteral("--from-settings takes no value");
            continue;
        }
        // Both fields are set, so exactly one rotation is on afterwards and a saved or recipe
        // rotation is replaced.
        if (name == QLatin1String("--rotate-cw") || name == QLatin1String("--rotate-ccw")) {
            if (inlineValue)
                return QStringLiteral("%1 takes no value").arg(name);
            // One rotation at a time, as on the page: the one given replaces a saved one.
            o.rotateCw = name == QLatin1String("--rotate-cw");
            o.rotateCcw = !o.rotateCw;
            ++rotationsGiven;
            continue;
        }

        // Everything else takes a value.
        if (!reader.takeValue(word))
            return QStringLiteral("%1 needs a value").arg(name);
        // The recipe is applied over the options built so far; only options that follow it replace
        // its values.
        if (name == QLatin1String("--recipe")) {
            // A file of a recipe, or the name of a saved one; the options after it replace its values.
            std::optional<ClipOptions> recipe;
            // An existing file is imported as a recipe file; any other value is looked up as a
            // saved recipe name, and the error lists the saved names.
            if (QFileInfo(value).isFile()) {
                const clipRecipes::Imported imported = clipRecipes::importFrom(value);
                if (!imported.problem.isEmpty())
                    return imported.problem;
                recipe = imported.options;
            } else {
                recipe = clipRecipes::load(SettingsFile::standard(), value);
                if (!recipe) {
                    const QStringList saved = clipRecipes::names(SettingsFile::standard());
                    return QStringLiteral("no recipe file or saved recipe named \"%1\"%2")
                        .arg(value, saved.isEmpty()
                                        ? QStringLiteral(" (no recipes are saved)")
                                        : QStringLiteral("; saved: ") + saved.join(QStringLiteral(", ")));
                }
            }
            // After applying, the font given so far is cleared so the recipe's font entry counts
            // unless --font follows. The style and rotation counters restart so flags before the
            // recipe don't count against it.
            clipRecipes::apply(*recipe, o);
            request.font.clear();
            subtitleStyleGiven = false;
            rotationsGiven = 0;
        } else if (name == QLatin1String("--preview")) {
            // The start value of -1 makes a failed read fail the range check too; 0 is accepted.
            double at = -1;
            if (!readDecimal(value, &at) || at < 0)
                return QStringLiteral("--preview needs a number of seconds of at least 0, not \"%1\"")
                    .arg(value);
            request.previewAt = at;
        } else if (name == QLatin1String("--format")) {
            if (!kFormats.contains(value.toLower()))
                return QStringLiteral("unknown format \"%1\": use one of %2")
                    .arg(value, kFormats.join(QStringLiteral(", ")));
            o.format = value.toLower();
        } else if (name == QLatin1String("--into")) {
            if (value.isEmpty())
                return QStringLiteral("--into needs a folder");
            // A relative folder is taken against the current directory at parse time.
            o.folder = absolute(value);
        } else if (name == QLatin1String("--trim-head")) {
            // Trim, frame rate, subtitle and size values are stored as the given text; giving the
            // option turns its edit on, and parse does not check the numbers.
            o.trimHead = true;
            o.headSeconds = value;
        } else if (name == QLatin1String("--trim-tail")) {
            o.trimTail = true;
            o.tailSeconds = value;
        } else if (name == QLatin1String("--fps")) {
            o.frameRate = true;
            o.fps = value;
        } else if (name == QLatin1String("--subtitle")) {
            o.subtitle = true;
            o.subtitleText = value;
        } else if (name == QLatin1String("--font")) {
            request.font = value;
            subtitleStyleGiven = true;
        } else if (name == QLatin1String("--font-size")) {
            o.fontSize = value;
            subtitleStyleGiven = true;
        } else if (name == QLatin1String("--colour")) {
            const std::optional<quint32> colour = readColour(value);
            if (!colour)
                return QStringLiteral("--colour needs six hexadecimal digits RRGGBB, not \"%1\"").arg(value);
            o.colour = *colour;
            subtitleStyleGiven = true;
        } else if (name == QLatin1String("--direction")) {
            // Only "left" and "right" are accepted; each is stored as the word the options use for
            // that direction.
            if (value == QLatin1String("left"))
                o.direction = QStringLiteral("向左");
            else if (value == QLatin1String("right"))
                o.direction = QStringLiteral("向右");
            else
                return QStringLiteral("--direction is left or right, not \"%1\"").arg(value);
            subtitleStyleGiven = true;
        } else if (name == QLatin1String("--shadow")) {
            o.shadow = value;
            subtitleStyleGiven = true;
        } else if (name == QLatin1String("--bottom")) {
            o.bottom = value;
            subtitleStyleGiven = true;
        } else if (name == QLatin1String("--speed")) {
            o.speed = value;
            subtitleStyleGiven = true;
        } else if (name == QLatin1String("--audio")) {
            if (value.isEmpty())
                return QStringLiteral("--audio needs a file");
            o.mergeAudio = true;
            o.audioPath = absolute(value);
        } else if (name == QLatin1String("--delogo")) {
            // Exactly four comma-separated parts are needed; "10,10,50" is refused, and the parts
            // are not checked as numbers here.
            const QStringList parts = value.split(u',');
            if (parts.size() != 4)
                return QStringLiteral("--delogo needs X,Y,W,H, not \"%1\"").arg(value);
            o.delogo = true;
            o.delogoX = parts.at(0);
            o.delogoY = parts.at(1);
            o.delogoWidth = parts.at(2);
            o.delogoHeight = parts.at(3);
        } else if (name == QLatin1String("--watermark")) {
            QString file;
            // splitWatermark writes X and Y straight into the options; on "FILE" alone they keep
            // their earlier values.
            if (const QString error = splitWatermark(value, &file, &o.watermarkX, &o.watermarkY);
                !error.isEmpty())
                return error;
            o.watermark = true;
            o.watermarkPath = absolute(file);
        } else if (name == QLatin1String("--top-bottom")) {
            QString top;
            QString bottom;
            if (!splitPair(value, &top, &bottom))
                return QStringLiteral("--top-bottom needs TOP,BOTTOM (two image files), not \"%1\"")
                    .arg(value);
            o.topBottom = true;
            o.topImage = absolute(top);
            o.bottomImage = absolute(bottom);
        } else if (name == QLatin1String("--resize")) {
            const QStringList parts = value.split(u',');
            // With two parts the ratio keeps its earlier value; three parts replace it.
            if (parts.size() != 2 && parts.size() != 3)
                return QStringLiteral("--resize needs W,H or W,H,RATIO, not \"%1\"").arg(value);
            o.resize = true;
            o.width = parts.at(0);
            o.height = parts.at(1);
            if (parts.size() == 3)
                o.ratio = parts.at(2);
        } else if (name == QLatin1String("--blur-border")) {
            o.blurBorder = true;
            o.blurPercent = value;
        } else {
            // Reports the whole word as given, so "--foo=1" appears with its value.
            return QStringLiteral("unknown option \"%1\" for clip").arg(word.text);
        }
    }
    // The checks after the loop see the final state, so the order of the flags doesn't matter to
    // them.
    if (rotationsGiven > 1)
        return QStringLiteral("--rotate-cw and --rotate-ccw exclude each other");
    if (subtitleStyleGiven && !o.subtitle)
        return QStringLiteral("--font, --font-size, --colour, --direction, --shadow, --bottom and --speed "
                              "shape the subtitle: give --subtitle TEXT too");
    // A run may give no paths only when it retries the failures of an earlier run.
    if (request.paths.isEmpty() && request.batch.retryFailed.isEmpty())
        return QStringLiteral("clip needs at least one file or folder");
    if (request.previewAt && o.dryRun)
        return QStringLiteral("--preview and --dry-run exclude each other");
    // The job reads these batch settings from the options, so they are copied there.
    o.skipDone = request.batch.skipDone;
    o.workers = request.batch.workers;
    // Resolving the batch flags is the last step; its error text, or an empty one, is parse's
    // result.
    return resolveBatchFlags(request.batch);
}

/// Gives the subtitle its font file: --font as a file, or the first font whose entry begins
/// with --font (or with the saved font name); the first font of all when the saved one is
/// not there. Returns an error text for a --font that names no font.
QString resolveFont(ClipRequest &request) {
    ClipOptions &o = request.options;
    // Without a subtitle the font is never looked up, and a --font given alone was already refused
    // by parse.
    if (!o.subtitle)
        return {};
    // An existing file wins over the font list and is used as given, made absolute.
    if (!request.font.isEmpty() && QFileInfo(request.font).isFile()) {
        o.fontFile = absolute(request.font);
        return {};
    }
    const QList<FontEntry> fonts = listFonts();
    // A --font that is not a file is matched as the start of a font entry; without --font the
    // saved entry is matched.
    const QString wanted = request.font.isEmpty() ? o.fontEntry : request.font;
    int index = findFontEntry(fonts, wanted);
    // Only a --font that matches nothing is an error; a saved entry that is gone falls back to the
    // first listed font.
    if (index < 0 && !request.font.isEmpty())
        return QStringLiteral("no font file or font name beginning with \"%1\"").arg(request.font);
    if (index < 0 && !fonts.isEmpty())
        index = 0;
    // When the font list is empty, fontEntry and fontFile keep what the options held.
    if (index >= 0) {
        o.fontEntry = fonts.at(index).entry;
        o.fontFile = fonts.at(index).file;
    }
    return {};
}

/// Writes the preview frame of every video into the output folder as NAME.png, replacing the
/// picture of an earlier preview once the new one is made; returns the exit status.
int writePreviews(const QStringList &videos, const ClipOptions &options, double at, Console &console) {
    // An empty or blank --into falls back to the default output folder, as runClip does for the
    // scan.
    const QString folder = options.folder.trimmed().isEmpty() ? defaultOutputFolder() : options.folder;
    if (!ensureFolder(folder))
        return startRefused(console, QStringLiteral("无法创建保存位置“%1”。").arg(folder));
    // Scratch space for the preview's work files; QTemporaryDir removes it when this function
    // returns.
    QTemporaryDir scratch;
    // Named as a run names its outputs: a picture never takes the name of a given video nor of
    // another picture of this run ("_new" then); one left by an earlier preview is replaced.
    PathSet taken;
    // Seeded with the source videos, so a picture can never take a source's path.
    for (const QString &video : videos)
        taken.insert(video);
    int failed = 0;
    SubtitlePicture subtitle; // drawn for the first video, laid over every other one too
    for (const QString &video : videos) {
        // The picture is named after the video's title, so "a.mp4" gives FOLDER/a.png. runTarget
        // appends "_new" when the name is already taken in this run.
        const QString target = runTarget(joinPath(folder, fileTitle(video) + QStringLiteral(".png")), taken);
        // Recording each target means "a.mp4" and "a.mov" don't share a.png; the second one gets
        // the "_new" name.
        taken.insert(target);
        ClipPreviewRequest request;
        request.options = options;
        request.source = video;
        request.at = at;
        // checked is true because runClip checks the files the edits name once, before this loop.
        request.sourceFrame = false;
        request.editedFile = target;
        request.checked = true;
        // Passes the subtitle picture drawn for an earlier video, empty for the first, so it is
        // drawn only once.
        request.subtitlePicture = subtitle;
        const ClipPreview preview =
            makeClipPreview(request, scratch.path(), QStringLiteral("preview"), toolPath());
        if (preview.subtitlePicture.isValid())
            subtitle = preview.subtitlePicture;
        // A failed video is reported with its reason and counted, and the others still run.
        if (preview.edited.isEmpty()) {
            ++failed;
            console.printMessage(QStringLiteral("yanzhou-cli: %1: %2")
                                     .arg(QDir::toNativeSeparators(video), displayReason(preview.problem)));
            continue;
        }
        // Each success prints the source and the picture path, separated by a tab.
        console.printLine(QDir::toNativeSeparators(video) + u'\t' + QDir::toNativeSeparators(preview.edited));
    }
    // Exit status 1 when any video failed, 0 otherwise.
    return failed == 0 ? 0 : 1;
}

} // namespace

QString clipHelpText() {
    return QStringLiteral(
        "clip     Sends every video through the chosen edits, one ffmpeg run per edit, and\n"
        "         saves it in one format, the same way the window's clip page does.\n"
        "  yanzhou-cli clip [--format FORMAT] [--into DIR] [--from-settings] [--recipe NAME|FILE] "
        "[--one-pass] [EDITS]\n"
        "                   [--dry-run | --preview SECONDS] [--encoder NAME] [--speed PRESET] [--quality N]\n"
        "                   [--shard I/N | --shard auto [--shard-count N]] [--skip-done] [--json] PATH...\n"
        "  --format FORMAT     mp4 (default), flv, mov, mkv, ts or wmv\n"
        "  --into DIR          write the outputs into DIR as NAME.FORMAT (DIR is created); default:\n"
        "                      the clip page's output folder\n"
        "  --from-settings     start from the clip page's saved options; edits given here are added\n"
        "                      and their values replace the saved ones\n"
        "  --recipe NAME|FILE  take the options of a recipe saved on the clip page (by name) or of an\n"
        "                      exported recipe file; options given after it replace its values\n"
        "  --preview SECONDS   run nothing: write the frame at SECONDS of each video (in the video's\n"
        "                      own time) with every edit applied, as DIR/NAME.png (see --into),\n"
        "                      replacing an earlier preview's picture once the new one is made; a\n"
        "                      moment the trim cuts away, or options that cannot be used, fail that\n"
        "                      video with the reason (an earlier picture then stays)\n"
        "  --one-pass          all edits of a video in one ffmpeg run, encoded once (the page's\n"
        "                      \"一次完成全部剪辑\"): the same result several times faster\n"
        "  --dry-run           print every ffmpeg command of every video instead of running it\n"
        "  Edits, run in this order:\n"
        "  --trim-head S       cut S seconds at the start (exact to a frame)\n"
        "  --trim-tail S       cut S seconds at the end; a trim as long as the video fails it.\n"
        "                      An H.264 video is trimmed fast: only the pictures from the cut to\n"
        "                      the next key frame (and from the last key frame to a cut end) are\n"
        "                      encoded, the rest is copied, and the result is checked (frame count,\n"
        "                      first picture, clean joins); a video where that cannot be done\n"
        "                      is encoded whole, as is a trim that one pass joins to other edits.\n"
        "                      The fifth field says which way it went\n"
        "  --fps R             frame rate R (also given to the save)\n"
        "  --sharpen --grey --mute --flicker-halo --hflip --vflip --rotate-cw | --rotate-ccw\n"
        "  --fade-in --colour-cycle --halo\n"
        "  --subtitle TEXT     a line of text scrolling across the bottom, drawn exactly as given;\n"
        "                      shaped by --font NAME|FILE (a font file, or the first font whose name\n"
        "                      begins with NAME), --font-size N (35), --colour RRGGBB (FFFF00),\n"
        "                      --direction left|right (left), --shadow N (0), --bottom N (30),\n"
        "                      --speed N pixels per frame (2; a preset name is the encoder's speed);\n"
        "                      characters the font lacks (emoji, other scripts) are drawn with the\n"
        "                      system's other fonts, emoji in colour; one no font has is left out\n"
        "                      with a warning\n"
        "  --audio FILE        mix FILE 10 dB lower into the sound; with --mute it becomes the sound\n"
        "  --delogo X,Y,W,H    blur away a logo in that box\n"
        "  --watermark FILE[,X,Y]  lay an image (a GIF animates) at X,Y (10,10)\n"
        "  --top-bottom TOP,BOTTOM  lay one image at the top and one at the bottom\n"
        "  --resize W,H[,RATIO]     scale to W x H with sample aspect ratio RATIO (1:1)\n"
        "  --blur-border P     shrink the picture to P percent (80 or 80%) over a blurred copy\n"
        "  Output lines as for convert; STATUS is >任务完成< when the output was written and\n"
        "  ffmpeg reads it, 失败：<step> naming the step that failed (nothing is saved then),\n"
        "  不是视频文件 (not a video), 文件名过长 (the output's name is too long for the file\n"
        "  system), 已停止, 未开始, 已完成，跳过 (see --skip-done) or \"<ffmpeg path> 不存在\";\n"
        "  REASON says why it failed.\n"
        "  A file of the output's name from an earlier run is replaced, once the new one has been\n"
        "  checked; an output never replaces one of the given videos nor another output of the\n"
        "  same run: such a name gets \"_new\" appended.\n");
}

int runClip(const QStringList &arguments) {
    Console console;
    ClipRequest request;
    // Parse errors come before help, but parse stops at the help word, so only errors in earlier
    // words win over it.
    if (const QString error = parse(arguments, request); !error.isEmpty())
        return usageError(console, error);
    if (request.help) {
        std::fputs(clipHelpText().toUtf8().constData(), stdout);
        return 0;
    }
    // Runs after parse so that request.font and the subtitle flag are final.
    if (const QString error = resolveFont(request); !error.isEmpty())
        return usageError(console, error);
    ClipOptions &options = request.options;
    // Copied before the check, which may reset the size, so the warning can show the value that
    // was given.
    const QString fontSize = options.fontSize;
    const ClipStartCheck check = checkClipStart(options);
    if (!check.passed())
        return usageError(console, check.message);
    if (check.fontSizeReset)
        console.printMessage(
            QStringLiteral("yanzhou-cli: font size \"%1\" is no number of at least 1; using 35")
                .arg(fontSize));
    // Characters no font can draw are left out of the subtitle; the videos are made all the same.
    if (!check.warning.isEmpty())
        console.printMessage(QStringLiteral("yanzhou-cli: ") + check.warning);

    // A missing ffmpeg only stops a real run; a dry run only prints the commands.
    if (!provideTool(console) && !options.dryRun)
        return 1;
    // The output folder is passed to the folder scan, with the same blank-folder default as the
    // previews use.
    QStringList videos = collectVideos(
        request.paths, console, options.folder.trimmed().isEmpty() ? defaultOutputFolder() : options.folder);
    // A retry that leaves nothing to make ends with status 0.
    if (!takeWhatWasNotMade(videos, request.batch, console))
        return 0;
    if (videos.isEmpty()) {
        console.printMessage(QStringLiteral("yanzhou-cli: nothing to clip"));
        return 1;
    }
    // An empty share is reported and ends with status 0.
    if (!takeShard(videos, request.batch, console))
        return 0;
    // A preview checks only the files the edits name, not the whole start, then returns without
    // running the job.
    if (request.previewAt) {
        // The files the edits name are checked once, as for a run, not again for every video.
        if (const QString problem = startChecks::joined(clipNamedFileProblems(options, toolPath(), false));
            !problem.isEmpty())
            return startRefused(console, problem);
        return writePreviews(videos, options, *request.previewAt, console);
    }
    if (const QString problem = clipStartProblem(options); !problem.isEmpty())
        return startRefused(console, problem);
    // The trim and the audio cut measure against each video's duration, as the list holds it.
    QStringList durations;
    // Durations are probed only for edits that need them; otherwise the list gets an empty
    // duration list.
    if (options.trimHead || options.trimTail || (options.mergeAudio && options.removeSound)) {
        for (const QString &video : videos)
            durations.append(probeDuration(video));
    }
    VideoList list(ListKind::Clip);
    list.appendVideos(videos, durations);
    const int items = list.itemCount();

    ClipJob job(&list);
    JobSession session;
    session.items = items;
    session.dryRun = options.dryRun;
    applyBatchFlags(session, request.batch);
    // Progress lines name each item by its source's title.
    session.progressName = [](const QString &source, const QString &) { return fileTitle(source, true); };
    // Captures options by reference, so the job starts with the final, checked options when the
    // session calls it.
    session.start = [&] { return job.start(options); };
    // Runs the job on the console until it ends and turns the tally into the exit status.
    return exitStatusOf(runJobOnConsole(job, console, session), session, console);
}

} // namespace yz::cli
