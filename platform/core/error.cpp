#include "platform/core/error.h"

#include <system_error>

#include "platform/core/text.h"

namespace tillon {
namespace {

QString TextOfCode(int code) { return QString::fromStdString(std::system_category().message(code)); }

}  // namespace

Error::Error(QStringView message) : std::runtime_error(message.toUtf8().toStdString()) {}
Error::~Error() = default;
QString Error::Message() const { return ErrorText(*this); }

ConvertError::~ConvertError() = default;

SystemError::SystemError(QStringView action, int code)
    : Error(action.toString() + u": " + TextOfCode(code)), code_(code) {}
SystemError::~SystemError() = default;
QString SystemError::SystemText() const { return TextOfCode(code_); }

QString ErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace tillon
