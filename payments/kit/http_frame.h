// The frame of the payment modules that drive a terminal over HTTP: the error pair that every layer
// of such a module shares, the transport that runs each request on a worker while the calling thread
// watches for a cancel, and the operation that turns a data record into a request and the answer
// back into the record. A module brings its record and its interpreter; the rest is here.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "payments/kit/module_log.h"
#include "platform/core/clock.h"

namespace tillon::payments {

// Codes that the transport sets.
inline constexpr int32_t kRequestCancelled = -78;
inline constexpr int32_t kRequestThreadFailed = -99;
inline constexpr int32_t kHttpProtocolError = -295;
inline constexpr int32_t kRequestNotPrepared = -297;
inline constexpr int32_t kExchangeFailed = -298;

// The module's log: one per module, since each module links the kit on its own. Texts go to the
// manager in code page 1251. Only the thread that called the export writes to it.
ModuleLog& FrameLog();
void PmLog(int32_t level, QStringView text);

// The label, one blank and the value right-aligned in width - length(label) - 1 characters and cut
// to them; a label too long for the width leaves no room, and the value is dropped.
QString FormatPrintLine(QStringView label, QStringView value, int width);

// The last error and answer, shared by every object of one module, and the progress callbacks of
// the running operation. Any layer that fails writes the pair here; every layer reads it here.
struct InfoCommunicator {
  using ShowProgress = std::function<void(QStringView main, QStringView sub, QStringView data, bool show)>;

  void SetError(int32_t code, QString message) {
    last_error_code = code;
    last_error_message = std::move(message);
  }
  void ResetError() { SetError(0, {}); }
  void ResetFunctions() {
    show_progress = nullptr;
    check_cancel = nullptr;
    close_progress = nullptr;
  }
  void Init() {
    ResetError();
    ResetFunctions();
    ret_data.clear();
  }

  int32_t last_error_code = 0;
  QString last_error_message;
  QByteArray ret_data;  // the body of the last answer
  ShowProgress show_progress;
  std::function<bool()> check_cancel;  // true once the cashier asked to cancel
  std::function<void()> close_progress;
};

// How far the last request got: whether the peer can have seen it, and whether it answered.
enum class Delivery {
  kNotSent,     // certainly never reached the peer: no connection, or the request was unusable
  kUnanswered,  // may have reached it, but no whole answer came: cut, timed out or cancelled
  kAnswered,    // an answer came, whatever its status
};

// Sends requests to one base URL. Each runs on a thread of its own while the caller looks every
// 400 ms whether it ended or the cashier cancelled; a cancel aborts the request, and the worker is
// joined before SendData returns, so nothing outlives the call.
class HttpComm {
 public:
  HttpComm(InfoCommunicator& info, QString url) : info_(info), url_(std::move(url)) {}

  const QString& Url() const { return url_; }
  void SetUrl(QString url) { url_ = std::move(url); }
  // The longest a request may take, its connection included, in real time; 0 sets no limit.
  void SetRequestTimeout(Milliseconds timeout) { request_timeout_ = timeout; }
  Delivery LastDelivery() const { return delivery_; }

  // Requests the base URL followed by `params`: a GET, or a POST of a non-empty `body`. True when the
  // answer came with a status of 2xx. The error pair and the answer land in the communicator; a
  // status of 400 or 500 fails with that status as the code and keeps the body as the answer.
  bool SendData(const QByteArray& body, const QString& params, bool show_progress);
  const QByteArray& RetData() const { return info_.ret_data; }

  // The address SendData requests: the base URL, a separator unless it has one, and `params`; a
  // backslash in front of the query goes as "/".
  static QString RequestUri(QStringView url, QStringView params);

 private:
  InfoCommunicator& info_;
  QString url_;
  Milliseconds request_timeout_ = 0ms;
  Delivery delivery_ = Delivery::kNotSent;
};

// Turns a module's data record into the request text behind the base URL, and an answer back into
// the record.
template <class Data>
class DataInterpreter {
 public:
  virtual ~DataInterpreter() = default;
  virtual QString RequestText(const Data& data) const = 0;
  // False when the answer is not one of the terminal's. Without `edit` the record is cleared first.
  virtual bool ReadAnswer(Data& data, const QByteArray& answer, bool edit) const = 0;
};

// One exchange of a data record over the comm. A repeat sends the last request text again, however
// the record changed since.
template <class Data>
class HttpOperation {
 public:
  HttpOperation(HttpComm& comm, const DataInterpreter<Data>& interpreter)
      : comm_(comm), interpreter_(interpreter) {}
  virtual ~HttpOperation() = default;

  // True when the request succeeded, its answer was read and AfterAnswer agreed. A failed request's
  // body is still read into the record, so that a terminal's error answer fills its message.
  bool DoOperation(Data& data, bool repeat_last) {
    if (!repeat_last) last_text_ = interpreter_.RequestText(data);
    if (!BeforeSend(data)) return false;
    if (!comm_.SendData({}, last_text_, false)) {
      interpreter_.ReadAnswer(data, comm_.RetData(), true);
      return false;
    }
    return interpreter_.ReadAnswer(data, comm_.RetData(), true) && AfterAnswer(data);
  }
  const QString& LastText() const { return last_text_; }

 protected:
  virtual bool BeforeSend(Data&) { return true; }
  virtual bool AfterAnswer(Data&) { return true; }

 private:
  HttpComm& comm_;
  const DataInterpreter<Data>& interpreter_;
  QString last_text_;
};

}  // namespace tillon::payments
