// Fast payments: through the payment server, whose answers the engine copies into its properties,
// with the payment's QR code on the customer display; and through the register's own online
// payment commands.
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/common/string_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/link/qr_display.h"
#include "driver/model/trovin_client.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// The payment server calls share one course: authorise, send a request with a fresh GUID, and copy
// the fields that the answer holds into properties. CreatePayment leaves TrovinClientPaymentID, by
// which status and cancel name the payment, and TrovinServerPaymentID, which a refund needs. The
// register's own path is separate: commands FF 50 to FF 53 go out as frames, and the DecodeFF
// methods unpack the answers to the last three.
constexpr int32_t kQrDisplayBaudRate = 6;  // 115200 bit/s

// QByteArray holds char, which may be signed; without the cast the byte 0xC8 could read as -56 and
// not 200.
uint8_t At(const QByteArray& data, qsizetype index) { return static_cast<uint8_t>(data[index]); }

// A field missing from the answer leaves the property as it was, so a value seen after a call may
// come from an earlier one.
template <class T>
void CopyIf(const std::optional<T>& field, T& property) {
  if (field.has_value()) property = *field;
}

}  // namespace

// Created on first use and kept, so later requests go through the same client that TrovinAuthorize
// set up.
TTrovinClient& TFiscalPrinter::TrovinClient() {
  if (!FTrovinClient) FTrovinClient = std::make_unique<TTrovinClient>();
  return *FTrovinClient;
}

// An empty factory brings back the built-in TIkodDisplay.
void TFiscalPrinter::SetQrDisplayFactory(QrDisplayFactory Factory) { FQrDisplayFactory = std::move(Factory); }

void TFiscalPrinter::TrovinAuthorize() {
  // The address is set before the authorisation, which is itself a request to that server. Both
  // are repeated for each operation, so changed properties apply from the next call.
  TrovinClient().SetBaseUrl(TrovinServerURL);
  TrovinClient().AuthorizeSbp(FSbpAuthorize.Login, FSbpAuthorize.Password, FSbpAuthorize.INN);
}

// The sign is checked before the cast, which would turn a negative sum into a huge unsigned one.
// Half a kopeck goes to the even neighbour: 0.125 gives 12 kopecks, 0.135 gives 14.
uint64_t TFiscalPrinter::TrovinAmount() const {
  if (Summ1 < 0) InvalidProp(u"Summ1");
  return static_cast<uint64_t>(Summ1.ToKopecks(Rounding::kHalfEven));
}

// The display object lives for this call only and is released on return, also when one of the
// calls throws.
void TFiscalPrinter::ShowOnQrDisplay(const QString& Payload) {
  std::unique_ptr<IQrDisplay> display =
      FQrDisplayFactory ? FQrDisplayFactory(QRDisplayPortNumber, kQrDisplayBaudRate)
                        : std::make_unique<TIkodDisplay>(QRDisplayPortNumber, kQrDisplayBaudRate);
  display->ShowQr(Payload);
  display->SetText1(QRDisplayText);
  display->SetText2(CurrencyToStr(Summ1) + u" руб"_s);
}

// With ByCode the payment is tied to the code in TrovinCashRegisterCode, which must be there
// beforehand; without it the server's answer brings the payload for a new QR code, kept in
// BarCode.
int TFiscalPrinter::CreatePayment(const QString& Method, bool ByCode) {
  return Guarded([&] {
    ClearResult();
    FLogger.Debug(Method);
    TrovinAuthorize();
    TTrovinClient& client = TrovinClient();
    // Stored before the request goes out, so TrovinGetPayStatus and TrovinCancel can still name
    // the payment when the answer is lost.
    TrovinClientPaymentID = TTrovinClient::CreateUniqueID();
    const uint64_t amount = TrovinAmount();
    const TSbpCreatePayDataResp answer =
        client.CreatePayData(TTrovinClient::CreateGUID(), TrovinClientPaymentID, amount,
                             ByCode ? TrovinCashRegisterCode : QString());
    if (!ByCode && answer.payData) {
      BarCode = *answer.payData;
      FLogger.Debug(u"PayData: "_s + BarCode);
    }
    CopyIf(answer.processingPaymentId, TrovinProcessingPaymentID);
    CopyIf(answer.serverPaymentId, TrovinServerPaymentID);
    CopyIf(answer.processingResponse, TrovinProcessingResponse);
    FLogger.Debug(u"TrovinClientPaymentID: "_s + TrovinClientPaymentID);
    FLogger.Debug(u"TrovinProcessingPaymentID: "_s + TrovinProcessingPaymentID);
    FLogger.Debug(u"TrovinServerPaymentID: "_s + TrovinServerPaymentID);
    // Comes after the ids are stored. If the display throws, the payment already exists on the
    // server and can still be followed or cancelled by them.
    if (TrovinUseQRDisplay) ShowOnQrDisplay(ByCode ? TrovinCashRegisterCode : BarCode);
    return ClearResult();
  });
}

int TFiscalPrinter::TrovinCreatePayData() { return CreatePayment(u"TrovinCreatePayData"_s, false); }

int TFiscalPrinter::TrovinCreatePayDataByCode() {
  return CreatePayment(u"TrovinCreatePayDataByCode"_s, true);
}

int TFiscalPrinter::TrovinGetPayStatus() {
  return Guarded([&] {
    ClearResult();
    FLogger.Debug(u"TrovinGetPayStatus");
    TrovinAuthorize();
    const TSbpGetPayStatusResp answer =
        TrovinClient().GetPayStatus(TTrovinClient::CreateGUID(), TrovinClientPaymentID);
    CopyIf(answer.status, TrovinPayStatus);
    // Kept as 1 or 0. When the server leaves the field out, the earlier value stays, as with
    // CopyIf.
    if (answer.isStatusFinal) TrovinIsStatusFinal = *answer.isStatusFinal ? 1 : 0;
    CopyIf(answer.processingPaymentId, TrovinProcessingPaymentID);
    CopyIf(answer.serverPaymentId, TrovinServerPaymentID);
    CopyIf(answer.processingResponse, TrovinProcessingResponse);
    FLogger.Debug(Format(u"TrovinPayStatus: %d %s", TrovinPayStatus, answer.StatusDesc()));
    return ClearResult();
  });
}

int TFiscalPrinter::TrovinCancel() {
  return Guarded([&] {
    ClearResult();
    FLogger.Debug(u"TrovinCancel");
    TrovinAuthorize();
    // The cancellation has an id of its own besides the request's GUID. Both are new on each call,
    // so calling again sends a new cancellation, not a repeat of the last.
    const QString cancel_id = TTrovinClient::CreateGUID();
    const TSbpCancelResp answer =
        TrovinClient().Cancel(TTrovinClient::CreateGUID(), TrovinClientPaymentID, cancel_id);
    CopyIf(answer.errorCode, TrovinErrorCode);
    CopyIf(answer.errorMessage, TrovinErrorMessage);
    CopyIf(answer.processingResponse, TrovinProcessingResponse);
    CopyIf(answer.status, TrovinPayStatus);
    return ClearResult();
  });
}

int TFiscalPrinter::TrovinRefund() {
  return Guarded([&] {
    ClearResult();
    FLogger.Debug(u"TrovinRefund");
    // A refund carries the token of an authorisation like every other request, also on an engine
    // that has sent none before.
    TrovinAuthorize();
    // The sum comes from Summ1 as it stands now, not from the payment, so the caller sets it
    // before the refund.
    const uint64_t amount = TrovinAmount();
    const QString refund_id = TTrovinClient::CreateGUID();
    const TSbpRefundResp answer =
        TrovinClient().Refund(TTrovinClient::CreateGUID(), TrovinServerPaymentID, amount, refund_id);
    CopyIf(answer.errorCode, TrovinErrorCode);
    CopyIf(answer.errorMessage, TrovinErrorMessage);
    CopyIf(answer.processingResponse, TrovinProcessingResponse);
    CopyIf(answer.status, TrovinPayStatus);
    return ClearResult();
  });
}

int TFiscalPrinter::TrovinCreateCashRegisterCode() {
  return Guarded([&] {
    ClearResult();
    FLogger.Debug(u"TrovinCreateCashRegisterCode");
    TrovinAuthorize();
    const TSbpCreateCashRegisterCodeResp answer =
        TrovinClient().CreateCashRegisterCode(TTrovinClient::CreateGUID());
    CopyIf(answer.errorCode, TrovinErrorCode);
    CopyIf(answer.errorMessage, TrovinErrorMessage);
    CopyIf(answer.processingResponse, TrovinProcessingResponse);
    // This is the code that TrovinCreatePayDataByCode later sends and shows on the display.
    CopyIf(answer.payData, TrovinCashRegisterCode);
    return ClearResult();
  });
}

// Answers from the engine's own settings without a request to the server. Names must match
// exactly, including case, and any other name is refused as an invalid property.
int TFiscalPrinter::TrovinReadParam() {
  return Guarded([&] {
    ClearResult();
    FLogger.Debug(u"sbp read param: "_s + TrovinParamName);
    if (TrovinParamName == u"sbp.Login") {
      TrovinParamValue = FSbpAuthorize.Login;
    } else if (TrovinParamName == u"sbp.Password") {
      TrovinParamValue = FSbpAuthorize.Password;
    } else if (TrovinParamName == u"sbp.INN") {
      TrovinParamValue = FSbpAuthorize.INN;
    } else {
      InvalidProp(u"TrovinParamName");
    }
    return ClearResult();
  });
}

int TFiscalPrinter::ShowPayParams() { return NotSupported(); }

int TFiscalPrinter::OnlinePay() {
  return Guarded([&] {
    // Each is named by its reader, as the register's online payment reports it.
    CheckIntProp(u"GetOPSystem"_s, OPSystem, 0, 255);
    // Byte sends just the low eight bits, so without these checks 256 would go out as 0.
    CheckIntProp(u"GetOPTransactionType"_s, OPTransactionType, 0, 255);
    CheckIntProp(u"GetOPBarcodeType"_s, OPBarcodeInputType, 0, 255);
    // The sum takes five bytes. The payment id has no length field: it is cut to 255 characters
    // and ended by the zero byte.
    return Send(Frame(0xFF, 0x50)
                    .Byte(OPSystem)
                    .Byte(OPTransactionType)
                    .Byte(OPBarcodeInputType)
                    .Bytes(AmountToBin(5, Summ1, u"Summ1"_s))
                    .Bytes(ToAnsi(OPIdPayment.left(255)))
                    .Byte(0));
  });
}

int TFiscalPrinter::OPGetLastStatus() {
  return Guarded([&] { return Send(Frame(0xFF, 0x51)); });
}

int TFiscalPrinter::OPGetLastRequisite() {
  return Guarded([&] { return Send(Frame(0xFF, 0x52).Byte(GetOPRequisiteNumber())); });
}

int TFiscalPrinter::GenerateMonoToken() {
  return Guarded([&] { return Send(Frame(0xFF, 0x53)); });
}

// The eight fixed bytes are the system (0), the transaction type (1), the sum (2 to 6) and the
// status (7).
void TFiscalPrinter::DecodeFF51(const QByteArray& Data) {
  // An answer too short for its fixed fields is a failure, not a status of zeros.
  CheckMinLength(Data.size(), 8);
  OPSystem = At(Data, 0);
  OPTransactionType = At(Data, 1);
  Summ1 = BinToAmount(Data, 2, 5);
  OPTransactionStatus = At(Data, 7);
  // The id is whatever follows, so an answer of exactly 8 bytes gives an empty one. The loop below
  // cuts trailing spaces and control characters, the closing zero among them.
  QString id = FromAnsi(Data.mid(8, 255));
  while (!id.isEmpty() && id.back() <= u' ') id.chop(1);
  OPIdPayment = id;
}

// There is no minimum length here: an empty answer is an empty requisite.
void TFiscalPrinter::DecodeFF52(const QByteArray& Data) {
  QString value = FromAnsi(Data);
  while (value.endsWith(u' ')) value.chop(1);
  OPRequisiteValue = value;
}

// The token is the first ten bytes; anything after them is ignored, and a shorter answer fails.
void TFiscalPrinter::DecodeFF53(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  Token = FromAnsi(Data.left(10));
}

}  // namespace tillon::driver
