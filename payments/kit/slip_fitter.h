// Fits the lines of a slip to the width of the tape, widening short lines the way bank slips are
// widened: rules grow by their own character, and other lines at their gaps.
#pragma once

#include <QByteArray>
#include <functional>

namespace tillon::payments {

// Widens a line shorter than `width` one character at a time. A line with a run of four "=", "+",
// "-" or "_" (in that order of preference) gets that character inserted at index 1; any other line
// gets one more space at every pair of spaces, pass after pass, and stays short when it has no pair.
// Lines are never cut.
void FitLineToWidth(QByteArray& line, qsizetype width);

// Fits every non-empty line between the line feeds, which stay as they are. `on_line` sees each such
// line before it is fitted.
QByteArray FitSlipLines(QByteArrayView slip, qsizetype width,
                        const std::function<void(const QByteArray&)>& on_line = {});

}  // namespace tillon::payments
