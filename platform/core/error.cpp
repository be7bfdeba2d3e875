/*
 * Keeps messages as UTF-8 inside std::runtime_error and decodes them again for Message(), which
 * shares ErrorText with all other exceptions.
 */
#include "platform/core/error.h"

#include "platform/core/system_reason.h"
#include "platform/core/text.h"

namespace tillon {

Error::Error(QStringView message) : std::runtime_error(message.toUtf8().toStdString()) {}
// Defined out of line so that the vtable is emitted in this unit alone.
Error::~Error() = default;
QString Error::Message() const { return ErrorText(*this); }

ConvertError::~ConvertError() = default;

SystemError::SystemError(QStringView action, int code)
    : Error(action.toString() + u": " + SystemReason(code)), code_(code) {}
SystemError::~SystemError() = default;
QString SystemError::SystemText() const { return SystemReason(code_); }

QString ErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace tillon
