#include "payments/kit/http_frame.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "payments/kit/slip_fitter.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/http.h"

namespace tillon::payments {
namespace {

using namespace Qt::StringLiterals;

// What the worker leaves for the caller, read only after `done`.
struct Outcome {
  std::optional<HttpResponse> response;
  std::optional<HttpStage> stage;  // of a request that got no answer
  bool may_have_reached = true;    // of a request that got no answer
  QString message;
};

// The worker's half of one request: it only sends and records, so that every log line and error
// is written on the calling thread.
class RequestThread {
 public:
  explicit RequestThread(HttpRequest request) : request_(std::move(request)) {
    worker_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }
  // Aborts the request when it still runs, then joins the worker.
  ~RequestThread() {
    worker_.request_stop();
    worker_.join();
  }

  // True when the request ended within `span`.
  bool WaitFor(Milliseconds span) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, span, [this] { return done_; });
  }
  const Outcome& Result() const { return outcome_; }

 private:
  void Run(std::stop_token stop) {
    Outcome outcome;
    try {
      outcome.response = SendHttp(request_, stop);
    } catch (const HttpError& error) {
      outcome.stage = error.Stage();
      outcome.may_have_reached = error.MayHaveReachedServer();
      outcome.message = ErrorText(error);
    } catch (const std::exception& error) {
      outcome.message = ErrorText(error);
    }
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    done_ = true;
    ended_.notify_all();
  }

  HttpRequest request_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  Outcome outcome_;
  std::jthread worker_;
};

constexpr Milliseconds kPollPeriod = 400ms;

bool IsSocketFailure(HttpStage stage) {
  return stage == HttpStage::kResolve || stage == HttpStage::kConnect || stage == HttpStage::kSend ||
         stage == HttpStage::kReceive;
}

// Moves what the worker found into the communicator: the code, the message and the answer.
void TakeOutcome(const Outcome& outcome, InfoCommunicator& info) {
  if (const std::optional<HttpResponse>& response = outcome.response) {
    if (response->IsSuccess()) {
      info.ret_data = response->body;
      PmLog(7, Format(u"Thread.SendData : Ret= %s  ", QString::fromUtf8(response->body)));
    } else if (response->status == 400 || response->status == 500) {
      info.ret_data = response->body;
      info.SetError(response->status, u"Ошибка терминала."_s);
      PmLog(4, Format(u"Thread.SendData ErrorCode %x:  %s Content= %s", response->status,
                      response->status_line, QString::fromUtf8(response->body)));
    } else {
      info.SetError(kHttpProtocolError, response->status_line);
      PmLog(7, Format(u"Thread.SendData EXCEPTION:  %s ", response->status_line));
    }
    return;
  }
  if (!outcome.stage) {
    info.SetError(kRequestThreadFailed, outcome.message);
  } else if (*outcome.stage == HttpStage::kRequest) {
    info.SetError(kRequestNotPrepared, outcome.message);
    PmLog(7, Format(u"Thread.SendData(2) EXCEPTION:  %s ", outcome.message));
  } else {
    info.SetError(kExchangeFailed, IsSocketFailure(*outcome.stage)
                                       ? u"Нет связи с терминалом.\r\nОписание: "_s + outcome.message
                                       : outcome.message);
    PmLog(7, Format(u"Thread.SendData EXCEPTION:  %s ", outcome.message));
  }
}

}  // namespace

ModuleLog& FrameLog() {
  static constinit ModuleLog log;
  return log;
}

void PmLog(int32_t level, QStringView text) {
  if (FrameLog().IsSet()) FrameLog().Write(level, ToAnsi(text));
}

QString FormatPrintLine(QStringView label, QStringView value, int width) {
  // A width past the widest tape, which the settings file may hold, is held there.
  width = std::min(width, kWidestSlip);
  const qsizetype room = std::max<qsizetype>(0, width - label.size() - 1);
  return label.toString() + u' ' + value.left(room).toString().rightJustified(room, u' ');
}

QString HttpComm::RequestUri(QStringView url, QStringView params) {
  QString uri = url.toString();
  if (!uri.endsWith(u'\\')) uri += u'\\';
  uri += params;
  const qsizetype query = uri.indexOf(u'?');
  for (qsizetype i = 0; i < (query < 0 ? uri.size() : query); ++i) {
    if (uri[i] == u'\\') uri[i] = u'/';
  }
  return uri;
}

bool HttpComm::SendData(const QByteArray& body, const QString& params, bool show_progress) {
  info_.ResetError();
  info_.ret_data.clear();
  delivery_ = Delivery::kNotSent;
  const QString uri = RequestUri(url_, params);
  bool result = false;
  {
    HttpRequest request{
        .method = body.isEmpty() ? "GET" : "POST",
        .url = uri,
        .headers = {{"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
                    {"Accept", "application/json"},
                    {"Accept-Charset", "utf-8"},
                    {"Content-Type", "application/json"}},
        .body = body,
        .follow_redirects = true,
    };
    if (request_timeout_ > 0ms) {
      request.connect_timeout = request_timeout_;
      request.total_timeout = request_timeout_;
    }
    PmLog(7, Format(u"Thread.SendData : URI=%s  Message= %s  ", uri, QString::fromUtf8(body)));
    if (show_progress && info_.show_progress) {
      info_.show_progress({}, {}, u"Выполняется запрос "_s + params, false);
    }
    RequestThread thread(std::move(request));
    // A cancel cannot tell whether the request had left: it counts as one that may have.
    delivery_ = Delivery::kUnanswered;
    bool cancelled = false;
    while (!thread.WaitFor(kPollPeriod)) {
      if (info_.check_cancel && info_.check_cancel()) {
        if (show_progress && info_.show_progress) info_.show_progress({}, {}, u"Отмена операции "_s, false);
        info_.SetError(kRequestCancelled, u"Операция отменена пользователем"_s);
        PmLog(9, u"SendData CANCEL:   ");
        cancelled = true;
        break;
      }
    }
    if (!cancelled) {
      const Outcome& outcome = thread.Result();
      if (outcome.response) {
        delivery_ = Delivery::kAnswered;
      } else if (!outcome.may_have_reached) {
        delivery_ = Delivery::kNotSent;
      }
      TakeOutcome(outcome, info_);
      result = info_.last_error_code == 0;
    }
  }
  PmLog(9, Format(u"SendData END:  Result=%d  Data=%s ErrCode=%d  ErrMessage=%s", result ? 1 : 0,
                  QString::fromUtf8(info_.ret_data), info_.last_error_code, info_.last_error_message));
  return result;
}

}  // namespace tillon::payments
