#pragma once

#include <QString>

namespace yz {

/// The text with its characters in reverse order, as "文字颠倒" shows it. Whole characters
/// move: a character outside the basic plane (an emoji, a rare CJK ideograph) and a
/// character with its combining marks or joiners stay intact, so reversing twice gives back
/// the text. The rare text that no reversal could restore (a combining mark with nothing
/// before it) stays as it is.
QString reverseText(const QString &text);

} // namespace yz
