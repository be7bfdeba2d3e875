// The process's standard output given to records alone, such as answers that a reader pairs with
// its requests by their order.
#pragma once

#include <QByteArrayView>
#include <utility>

namespace tillon {

class RecordOutput {
 public:
  // From now on whatever else the process prints to standard output goes to standard error; the
  // original standard output, which no child process inherits, takes the records.
  static RecordOutput DivertStandardOutput();

  RecordOutput(RecordOutput&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  RecordOutput& operator=(RecordOutput other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~RecordOutput();

  // Writes `record` whole before it returns. An output that fails, also one whose reader has gone,
  // raises SystemError with the system's reason and never ends the process by a signal. What was
  // written of the record is taken back where the output allows it: a regular file that ends with
  // that part is cut back to where the record began, so that it holds whole records only. A pipe or
  // a terminal keeps what it was given.
  void Write(QByteArrayView record);
  // Raises SystemError when the system reports at the close a write that failed. Nothing can be
  // written after it.
  void Close();

 private:
  explicit RecordOutput(int number) : number_(number) {}

  int number_ = -1;
};

}  // namespace tillon
