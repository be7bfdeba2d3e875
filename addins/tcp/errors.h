// The add-in's exceptions. Each carries a report that tells where a check failed and what it was:
//
//   Throw at <file>:<line> inside <function>
//   Exception: <class>
//   Condition: <the check as written>      (when there is one)
//   Description: <what was found>          (when there is one)
//
// <file> is the source file's name relative to the source folder ("addins/tcp/log.cpp"), so that
// the module names no folder of the machine that built it.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace tillon::tcplet {

class KorvelException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#define TCPLET_EXCEPTION(Name)                  \
  class Name : public KorvelException {         \
   public:                                      \
    static constexpr const char* kName = #Name; \
    using KorvelException::KorvelException;     \
  }

TCPLET_EXCEPTION(ZeroValueEx);     // a required pointer is null
TCPLET_EXCEPTION(InvalidStateEx);  // a socket, name resolution or the memory manager failed
TCPLET_EXCEPTION(EmptyValueEx);    // a required text is empty
TCPLET_EXCEPTION(InvalidParamIndexEx);
TCPLET_EXCEPTION(InvalidParamTypeEx);

#undef TCPLET_EXCEPTION

// The report; `condition` is the check's expression, without "Condition: ".
std::string Report(const char* class_name, const std::string& description, const std::string& condition,
                   const std::source_location& where);

// Raises Ex with the report of a failed check.
template <class Ex>
[[noreturn]] void Throw(const std::string& description, const std::string& condition,
                        const std::source_location& where = std::source_location::current()) {
  throw Ex(Report(Ex::kName, description, condition, where));
}

// Raises ZeroValueEx when `pointer` is null; `expression` is the pointer as the caller names it.
template <class Pointer>
void RequireNonZero(const Pointer& pointer, const char* expression,
                    const std::source_location& where = std::source_location::current()) {
  if (pointer == nullptr) Throw<ZeroValueEx>({}, std::string("((") + expression + ") != 0)", where);
}

}  // namespace tillon::tcplet
