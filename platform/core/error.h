#pragma once

#include <QString>
#include <stdexcept>

namespace tillon {

// The base of every exception that Tillon raises. what() is the message in UTF-8.
class Error : public std::runtime_error {
 public:
  explicit Error(QStringView message);
  explicit Error(const QString& message) : Error(QStringView(message)) {}
  ~Error() override;

  QString Message() const;
};

// A text or value that does not convert to the type asked for.
class ConvertError : public Error {
 public:
  using Error::Error;
  ~ConvertError() override;
};

// A refusal of the operating system. The message is "<action>: <the system's text>".
class SystemError : public Error {
 public:
  SystemError(QStringView action, int code);
  ~SystemError() override;

  int Code() const { return code_; }
  QString SystemText() const;

 private:
  int code_;
};

// The message of any exception.
QString ErrorText(const std::exception& error);

}  // namespace tillon
