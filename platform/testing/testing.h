// The one header that every test includes: the framework, readable failures for our types, and
// the folders a test may use.
//
// Every test starts with an empty state folder of its own ($TILLON_HOME) and Qt's offscreen display.
// A suite whose name ends in "Threads" also runs under ThreadSanitizer.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/testing/folders.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(QStringView text, std::ostream* out) { PrintTo(text.toString(), out); }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << bytes.toHex(' ').toStdString(); }
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << text.toStdString(); }
inline std::ostream& operator<<(std::ostream& out, QStringView text) { return out << text.toString(); }

namespace tillon {

// The bytes of a hexadecimal text such as "02 05 11 1E".
inline QByteArray Hex(const char* digits) { return QByteArray::fromHex(digits); }

// The message of the exception that `action` raises, or "(nothing raised)".
template <class Action>
QString RaisedText(Action&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
  return u"(nothing raised)"_s;
}

// Waits in real time for another thread or process to make `condition` true. The bound is only
// there to end a failing test.
bool Eventually(const std::function<bool()>& condition);

MATCHER_P(HasText, part, "") { return QString(arg).contains(part); }

}  // namespace tillon
