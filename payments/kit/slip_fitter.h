// Fits the lines of a slip to the width of the tape, widening short lines the way bank slips are
// widened: rules grow by their own character, and other lines at their gaps.
#pragma once

#include <QByteArray>
#include <functional>

namespace tillon::payments {

// No tape is wider. A wider receipt width, which the settings dialogs take as typed, is held here:
// a receipt laid out after the bank or the host has taken the money then costs a few kilobytes,
// never the gigabytes and the minutes that would leave the payment without its receipt.
inline constexpr int kWidestSlip = 1000;

// Widens a line shorter than `width` (held at kWidestSlip) one character at a time. A line with a
// run of four "=", "+", "-" or "_" (in that order of preference) gets that character inserted at
// index 1; any other line gets one more space at every pair of spaces, pass after pass, and stays
// short when it has no pair. Lines are never cut.
void FitLineToWidth(QByteArray& line, qsizetype width);

// Fits every non-empty line between the line feeds, which stay as they are. `on_line` sees each such
// line before it is fitted.
QByteArray FitSlipLines(QByteArrayView slip, qsizetype width,
                        const std::function<void(const QByteArray&)>& on_line = {});

}  // namespace tillon::payments
