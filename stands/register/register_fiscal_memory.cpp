// What the register keeps for the tax inspector and the control tape: the fiscal report over a
// range of closed shifts, which only the tax inspector's password opens, and the status of the
// protected control tape by its last control code.
#include "platform/core/text.h"
#include "stands/register/fiscal_register.h"
#include "stands/register/register_request.h"

namespace tillon::stand {
namespace {

QByteArray DateBytes(const DateTime& moment) {
  const auto fields = moment.Fields();
  QByteArray bytes;
  bytes += static_cast<char>(fields.day);
  bytes += static_cast<char>(fields.month);
  bytes += static_cast<char>(fields.year % 100);
  return bytes;
}

}  // namespace

const FiscalRegister::DriveDocument* FiscalRegister::ShiftClosing(uint16_t session) const {
  for (const DriveDocument& document : drive_documents_) {
    if (document.type == 5 && document.session == session) return &document;
  }
  return nullptr;
}

uint8_t FiscalRegister::FiscalReportBySessions(Request& request) {
  if (static_cast<uint32_t>(request.Take(4)) != tax_password_) return kWrongPassword;
  if (receipt_) return kReceiptOpen;
  const bool full = request.Take(1) != 0;
  const auto first = static_cast<uint16_t>(request.Take(2));
  const auto last = static_cast<uint16_t>(request.Take(2));
  const DriveDocument* first_closing = ShiftClosing(first);
  const DriveDocument* last_closing = ShiftClosing(last);
  if (first > last || !first_closing || !last_closing) return kBadLength;
  Print(full ? u"ПОЛНЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ"_s : u"СОКРАЩЕННЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ"_s);
  Print(u"СМЕНЫ "_s + QString::number(first) + u" - "_s + QString::number(last));
  int64_t sales = 0;
  for (const DriveDocument& document : drive_documents_) {
    if (document.session < first || document.session > last) continue;
    if (document.type == 3 && document.operation == 1) sales += document.sum;
    if (full && document.type == 5) Print(u"СМЕНА "_s + QString::number(document.session));
  }
  Print(u"ПРОДАЖИ "_s + QString::number(sales / 100) + u'.' +
        QString::number(sales % 100).rightJustified(2, u'0'));
  request.Put(DateBytes(first_closing->moment));
  request.Put(DateBytes(last_closing->moment));
  request.Put(first, 2);
  request.Put(last, 2);
  return kOk;
}

uint8_t FiscalRegister::ControlTapeStatus(Request& request) {
  // The last control code is that of the last receipt.
  const DriveDocument* last = nullptr;
  for (const DriveDocument& document : drive_documents_) {
    if (document.type == 3) last = &document;
  }
  if (last) {
    const auto fields = last->moment.Fields();
    request.Put(static_cast<uint64_t>(last->sum), 5);
    request.Put(static_cast<uint64_t>(fields.year % 100), 1);
    request.Put(static_cast<uint64_t>(fields.month), 1);
    request.Put(static_cast<uint64_t>(fields.day), 1);
    request.Put(static_cast<uint64_t>(fields.hour), 1);
    request.Put(static_cast<uint64_t>(fields.minute), 1);
    request.Put(last->number, 4);
  } else {
    request.Put(QByteArray(14, 0));  // no control code yet
  }
  request.Put(kControlTapeNumber, 5);
  request.Put(0, 1);  // flags: the tape is neither near its end nor damaged
  return kOk;
}

}  // namespace tillon::stand
