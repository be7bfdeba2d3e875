// Texts looked up by a code in a table written as rows, for the device's models, error codes and
// the like.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>

namespace tillon::driver {

template <class Code>
struct CodeText {
  Code code;
  const char16_t* text;
};

// The text of the first row with `code`, or nothing when no row has it.
template <class Code, std::size_t N>
std::optional<QString> FindText(const CodeText<Code> (&rows)[N], Code code) {
  for (const CodeText<Code>& row : rows) {
    if (row.code == code) return QString::fromUtf16(row.text);
  }
  return std::nullopt;
}

}  // namespace tillon::driver
