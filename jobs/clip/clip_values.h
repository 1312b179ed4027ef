#pragma once

#include <QString>

// The values of the clip edits: the numbers read from the option boxes, as strictly as the
// lines need them; numbers and times written the way the lines write them; and text escaped
// for the filter graph, so that every character reaches the tool as typed.
namespace yz {

/// Whole seconds of an "h:m:s" text (each piece cut to an integer); 0 without two colons.
/// "00:01:23" gives 83, "1:02:03.9" 3723, "83" 0.
int secondsFromClock(const QString &text);
/// "hh:mm:ss" of whole seconds; hours above 99 keep their last two digits. 83 gives "00:01:23".
QString clockFromSeconds(int seconds);

/// A strict decimal number ("3", "-2", "2.9", ".5"); no blanks, exponents, "inf" or "nan".
bool readDecimal(const QString &text, double *value = nullptr);
/// A strict whole number ("1280", "-2").
bool readInteger(const QString &text, long long *value = nullptr);

/// Seconds as the lines write a time: whole milliseconds, no trailing zeros (3, 2.9, 115.04).
QString secondsText(double seconds);

/// A number the way the lines write computed values: integers plainly, fractions with at most
/// 13 significant digits and no trailing zeros (48, 21.5).
QString decimalText(double value);

/// The number of video frames a run reports having written (its last "frame=" count); -1 when
/// the output shows none (no video in the output).
int writtenFrames(const QString &output);

/// The percentage of a "90%" or "90" text (every "%" removed); false when it is no number.
bool readPercent(const QString &text, double *percent);

/// Six upper-case hexadecimal digits red, green, blue of a colour value with red in the
/// lowest byte: 65535 gives "FFFF00".
QString hexColour(quint32 colour);

/// The subtitle text as it goes between the quotes of "text='…'": escaped for the three
/// readings the tool gives it (filter graph, option value, text expansion), so that every
/// character is drawn as typed. Ordinary text comes out unchanged.
QString drawtextText(const QString &text);
/// A value that stands unquoted in a filter's option list (the font file's name), escaped for
/// the filter graph and the option reading; ordinary names come out unchanged.
QString filterValue(const QString &value);

} // namespace yz
