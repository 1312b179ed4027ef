/*
 * Turns the words after the program name into a Command. The first word picks the command: a help
 * word ends parsing at once, merge and clip keep the remaining words unparsed in rest, and convert
 * and info are read here word by word with ArgumentReader. For convert, each option word is
 * offered first to readBatchFlag, then to readEncoderFlag, and then to the convert options below;
 * info accepts only paths. After the loop, checks that span several options run, and
 * resolveBatchFlags settles the shard and retry file before the batch values are copied into the
 * options.
 */
#include "cli/cli_args.h"

#include "cli/argument_reader.h"
#include "cli/clip_command.h"
#include "cli/encoder_flags.h"
#include "cli/merge_command.h"
#include "lists/folder_scan.h"

namespace yz::cli {

namespace {

// Builds a Command of kind UsageError that carries the message. Every rejection in parseArguments
// returns one at the first problem found.
Command usageError(const QString &message) {
    Command c;
    c.kind = Command::Kind::UsageError;
    c.error = message;
    return c;
}

// Words wrapped into lines of at most `width` characters, each indented by `indent` blanks.
QString wrapped(const QString &text, int indent, int width) {
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A word joins the current line while the indent, the line, a blank and the word still fit
        // in width; a word longer than width gets a line of its own. Example with indent 2 and
        // width 10: "mp4 mkv flv" gives "  mp4 mkv" (2+3+1+3=9) and "  flv", since 2+7+1+3=13 is
        // over 10.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            lines << QString(indent, u' ') + line;
            line.clear();
        }
        // The first word of a line gets no leading blank.
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << QString(indent, u' ') + line;
    return lines.join(u'\n');
}

// Unlike ArgumentReader, which knows only --help and -h, this also accepts the bare word help. It
// is checked only on the command's word.
bool isHelp(const QString &arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("help");
}

} // namespace

// The convert and info part comes first, followed by merge, clip, the batch options and the
// encoder options, each joined by a newline.
QString helpText() {
    return convertHelpText() + u'\n' + mergeHelpText() + u'\n' + clipHelpText() + u'\n' + batchHelpText() +
           u'\n' + encoderHelpText();
}

// The single placeholder %1 is filled with the known video extensions, wrapped to 90 columns with
// a two-blank indent, so the list stays readable however many extensions videoExtensions returns.
QString convertHelpText() {
    return QStringLiteral(
               "Usage:\n"
               "  yanzhou-cli convert [--format FORMAT] [--into DIR | --beside] [--delete-sources] "
               "[--dry-run]\n"
               "                      [--shard I/N | --shard auto [--shard-count N]] [--skip-done] [--json] "
               "PATH...\n"
               "  yanzhou-cli info PATH...\n"
               "  yanzhou-cli merge [OPTIONS] --first PATH... --second PATH...   (see below)\n"
               "  yanzhou-cli clip [OPTIONS] PATH...      (see below)\n"
               "  yanzhou-cli --help\n"
               "  yanzhou-cli --version\n"
               "\n"
               "--lang zh|en  (any command) the language of the statuses in the output lines: Chinese\n"
               "              (zh, the default, whatever the locale) or English (en).\n"
               "\n"
               "convert  Re-packages every video into one format with ffmpeg, one run per video, the\n"
               "         same way the window's conversion page does.\n"
               "  --format FORMAT   mp4 (default), flv, mov, mkv, ts, wmv or mp3 (audio only)\n"
               "  --beside          write each output next to its source as NAME_new.FORMAT (default)\n"
               "  --into DIR        write the outputs into DIR as NAME.FORMAT (DIR is created)\n"
               "  --delete-sources  delete each source once its output has been checked\n"
               "  --dry-run         print the ffmpeg command of each video instead of running it\n"
               "  An output never replaces one of the given videos, nor the output of another video of\n"
               "  the same run: such a name gets \"_new\" appended.\n"
               "  An earlier output is replaced only by a checked new one (ffmpeg ended with success\n"
               "  and wrote a non-empty file).\n"
               "\n"
               "info     Prints, for each video, what the jobs read from it:\n"
               "         duration=HH:MM:SS.FF size=WxH path=PATH (the size as shown, a phone's rotation\n"
               "         and the pixels' shape applied: a 16:9 DVD's 720x576 is 1024x576; empty duration\n"
               "         and 0x0 when unreadable).\n"
               "\n"
               "PATH may be a file or a folder; a folder is searched with its subfolders for video\n"
               "files by their extension, in any case (folders and files whose names begin with a dot\n"
               "are skipped; how many other files were passed over is printed on standard error):\n"
               "%1\n"
               "\n"
               "Output: one line per video on standard output, fields separated by tabs:\n"
               "  STATUS<TAB>OUTPUT<TAB>SOURCE<TAB>REASON[<TAB>STREAMS]\n"
               "STATUS is 任务完成 (done), 文件不存在 (no such file), 输入输出错误 (input/output error),\n"
               "不是视频文件 (not a video: sound only, empty, cut off, a picture, a pipe or a folder),\n"
               "没有声音 (no sound to make an MP3 of), 文件名过长 (the output's name is longer than the\n"
               "file system allows), 转换失败 (conversion failed), 已停止 (cut off by a second Ctrl+C),\n"
               "未开始 (not reached after a stop), 已完成，跳过 (made already, see --skip-done) or\n"
               "\"<ffmpeg path> 不存在\" (ffmpeg missing); OUTPUT is the file written, or - when none was.\n"
               "REASON says in a few words why an item failed, empty when it did not: 磁盘空间不足 (no\n"
               "space left), 没有读写权限 (permission denied), 磁盘只读, 文件不存在, "
               "不是视频文件或文件已损坏\n"
               "(not a media file), \"MP4 格式不支持 vp8 编码\" (a codec the container cannot hold),\n"
               "内存不足 (out of memory), or ffmpeg's own last error line after \"ffmpeg：\".\n"
               "STREAMS follows when a stream had to be re-encoded for the container, or could not be\n"
               "kept at all: what was copied, what was encoded, what the container cannot hold\n"
               "(\"复制：视频 h264；重新编码：音频 opus→aac；容器放不下：字幕 subrip\"). Streams the\n"
               "container takes are always copied; every audio and subtitle track it can hold is kept.\n"
               "--delete-sources deletes a source only when its output holds all of it: a source with a\n"
               "stream the container cannot hold is kept. A source kept, or one that could not be\n"
               "deleted (原视频无法删除：没有权限, a read-only disk), says so in its REASON.\n"
               "Progress goes to standard error: a bar on a terminal, plain lines otherwise; at the end\n"
               "a summary: 完成 N 个，失败 M 个，已停止 K 个 (and 未开始 L 个 after a stop, 原视频未删除 S\n"
               "个 when --delete-sources kept sources).\n"
               "\n"
               "Before the first ffmpeg run every command checks what it can: the output folder (and\n"
               "the work folder of merge and clip) can be made and written, every file an option names\n"
               "exists and is of its kind, every number is in range. A failed check is printed and\n"
               "nothing is run (exit status 1).\n"
               "\n"
               "Ctrl+C stops after the video being converted; a second Ctrl+C ends ffmpeg at once and\n"
               "removes its unfinished output (never a source).\n"
               "\n"
               "ffmpeg: the program runs <run directory>/bin/ffmpeg and links the ffmpeg found on the\n"
               "PATH there when it is missing. The run directory is this program's folder when it is\n"
               "writable and not a system folder (an installed copy), otherwise ~/.local/share/yanzhou;\n"
               "YANZHOU_RUN_DIR sets it.\n"
               "\n"
               "Exit status: 0 when every video was converted (or listed), 1 when any failed or was\n"
               "left out after a stop or a check before the run failed, 2 on a usage error.\n")
        .arg(wrapped(videoExtensions().join(u' '), 2, 90));
}

// The first argument is the command's word, since the program name is not included.
Command parseArguments(const QStringList &arguments) {
    if (arguments.isEmpty())
        return usageError(QStringLiteral("no command given (convert, merge, clip or info)"));
    const QString &verb = arguments.first();
    // Help as the first word wins before anything else is looked at, so "help convert" is a Help
    // command, just like "help" alone.
    if (isHelp(verb)) {
        Command c;
        c.kind = Command::Kind::Help;
        return c;
    }
    Command c;
    // merge and clip read their own options elsewhere; here they only receive every word after the
    // command's word, unchecked.
    if (verb == QLatin1String("clip") || verb == QLatin1String("merge")) {
        c.kind = verb == QLatin1String("clip") ? Command::Kind::Clip : Command::Kind::Merge;
        c.rest = arguments.mid(1);
        return c;
    }
    if (verb == QLatin1String("convert"))
        c.kind = Command::Kind::Convert;
    else if (verb == QLatin1String("info"))
        c.kind = Command::Kind::Info;
    else
        return usageError(QStringLiteral("unknown command \"%1\" (convert, merge, clip or info)").arg(verb));
    const bool convert = c.kind == Command::Kind::Convert;

    bool into = false;
    bool beside = false;
    // Reading starts at index 1, past the command's word. A word after "--" is a path even if it
    // starts with a dash.
    ArgumentReader reader(arguments, 1);
    ArgumentReader::Word word;
    while (reader.next(word)) {
        if (word.kind == ArgumentReader::Word::Kind::Path) {
            c.paths.append(word.text);
            continue;
        }
        // --help or -h anywhere among the words turns the command into Help, unless an earlier
        // word has already returned a usage error.
        if (word.kind == ArgumentReader::Word::Kind::Help) {
            c.kind = Command::Kind::Help;
            return c;
        }
        const QString &arg = word.text;
        const QString &name = word.name;
        // value is a reference into word, so it shows the word that takeValue() below stores
        // there.
        const QString &value = word.value;
        const bool inlineValue = word.inlineValue;
        const auto takeValue = [&] { return reader.takeValue(word); };
        if (convert) {
            QString error;
            // The || stops at the first reader that claims the word, so each word is read by at
            // most one of them. A claimed word with an error ends parsing; a claimed word without
            // one is done.
            if (readBatchFlag(reader, word, c.batch, &error) ||
                readEncoderFlag(reader, word, c.options.encoding, &error)) {
                if (!error.isEmpty())
                    return usageError(error);
                continue;
            }
        }
        const bool known = name == QLatin1String("--format") || name == QLatin1String("--into") ||
                           name == QLatin1String("--beside") || name == QLatin1String("--delete-sources") ||
                           name == QLatin1String("--dry-run");
        // For info, every option word lands here, since the batch and encoder readers run only for
        // convert.
        if (!known || !convert)
            return usageError(QStringLiteral("unknown option \"%1\" for %2").arg(arg, verb));
        if (name == QLatin1String("--format")) {
            if (!takeValue())
                return usageError(QStringLiteral("--format needs a format: %1")
                                      .arg(convertFormats().join(QStringLiteral(", "))));
            // The format is matched in lower case, so --format MKV picks mkv; the error message
            // still shows the word as given.
            const QString format = value.toLower();
            if (!convertFormats().contains(format))
                return usageError(QStringLiteral("unknown format \"%1\": use one of %2")
                                      .arg(value, convertFormats().join(QStringLiteral(", "))));
            c.options.format = format;
        } else if (name == QLatin1String("--into")) {
            if (!takeValue() || value.isEmpty())
                return usageError(QStringLiteral("--into needs a folder"));
            into = true;
            // --into turns off writing beside the sources, while --beside only records that it was
            // given. The clash between the two is checked after the loop, so their order does not
            // matter.
            c.options.beside = false;
            c.options.folder = value;
        } else if (inlineValue) {
            return usageError(QStringLiteral("%1 takes no value").arg(name));
        } else if (name == QLatin1String("--beside")) {
            beside = true;
        } else if (name == QLatin1String("--delete-sources")) {
            c.options.deleteSources = true;
        } else if (name == QLatin1String("--dry-run")) {
            c.options.dryRun = true;
        }
    }
    if (into && beside)
        return usageError(QStringLiteral("--into and --beside exclude each other"));
    // convert with --retry-failed may be given no paths, since with no sources keepWhatWasNotMade
    // supplies the earlier run's not-made sources; info always needs at least one path.
    if (c.paths.isEmpty() && c.batch.retryFailed.isEmpty())
        return usageError(QStringLiteral("%1 needs at least one file or folder").arg(verb));
    // This also runs for info, where the batch flags stay at their defaults and so give no error.
    if (const QString error = resolveBatchFlags(c.batch); !error.isEmpty())
        return usageError(error);
    // ConvertOptions receives its own copies of these two batch values, and only after every check
    // has passed.
    c.options.skipDone = c.batch.skipDone;
    c.options.workers = c.batch.workers;
    return c;
}

} // namespace yz::cli
