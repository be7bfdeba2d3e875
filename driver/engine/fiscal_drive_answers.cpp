// The fixed-field answers of the fiscal drive: its status and version, the receipt and session
// registers, the registration report's totals, and a fiscal document found by its number with the
// fields of each document type. The drive's TLV answers are decoded in fiscal_drive.cpp.
#include <algorithm>

#include "driver/common/driver_error.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

using namespace answer_fields;

// Reads only the first five bytes, three of date, then hour and minute, so callers may pass a
// whole answer that merely begins with them. An hour or minute that makes no valid time gives
// midnight instead of failing the answer.
void TFiscalPrinter::DecodeDataTime(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FECRDate = Ymd(Data, 0);
  const auto time = DateTime::TryMake({.hour = At(Data, 3), .minute = At(Data, 4)});
  FECRTime = time ? time->ToDays() : 0;
}

void TFiscalPrinter::DecodeFF01(const QByteArray& Data) {
  CheckMinLength(Data.size(), 30);
  FNLifeState = At(Data, 0);
  FNCurrentDocument = At(Data, 1);
  FNDocumentData = At(Data, 2);
  FNSessionState = At(Data, 3);
  FNWarningFlags = At(Data, 4);
  FECRDate = Ymd(Data, 5);
  const auto time = DateTime::TryMake({.hour = At(Data, 8), .minute = At(Data, 9)});
  // Unlike DecodeDataTime, an impossible time here becomes 03:00, not midnight.
  FECRTime = time ? time->ToDays() : DateTime::MakeTime(3, 0).ToDays();
  SerialNumber = FromAnsi(Data.mid(10, 16));
  // This replaces the caller's DocumentNumber, so code about to look up a document of its own must
  // keep the number across the call, as FNReadFiscalBarcode does.
  DocumentNumber = static_cast<int32_t>(Bin(Data, 26, 4));
}

void TFiscalPrinter::DecodeFF04(const QByteArray& Data) {
  CheckMinLength(Data.size(), 17);
  FNSoftVersion = TrimText(FromAnsi(Data.left(16)));
  FNSoftType = At(Data, 16);
}

void TFiscalPrinter::DecodeFF1A(const QByteArray& Data) {
  CheckMinLength(Data.size(), 49);
  OperatorNumber = At(Data, 0);
  // The order is that of the answer: four sums of the receipt, then the same four of the session.
  // Each takes six bytes after the operator's byte, so the last (i = 7) starts at 43 and ends the
  // 49 bytes checked above.
  Currency* registers[] = {&RegSaleRec,     &RegBuyRec,     &RegSaleReturnRec,     &RegBuyReturnRec,
                           &RegSaleSession, &RegBuySession, &RegSaleReturnSession, &RegBuyReturnSession};
  for (int i = 0; i < 8; ++i) *registers[i] = BinToAmount(Data, 1 + 6 * i, 6);
}

void TFiscalPrinter::DecodeFF09(const QByteArray& Data) {
  // The length alone tells the forms apart: 48 bytes is the short one, and anything longer must
  // hold the 64 of the long one, so an answer of 50 bytes is refused.
  if (Data.size() > 48) return DecodeFF09_11(Data);
  CheckMinLength(Data.size(), 48);
  DecodeDataTime(Data);
  INN = TrimText(FromAnsi(Data.mid(5, 12)));
  KKTRegistrationNumber = FromAnsi(Data.mid(17, 20));
  TaxType = At(Data, 37);
  WorkMode = At(Data, 38);
  RegistrationReasonCode = At(Data, 39);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 40, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 44, 4));
  // The short form lacks these fields; they are reset so that values of an earlier long answer
  // don't linger.
  WorkModeEx = 0;
  RegistrationReasonCodeEx = 0;
  INNOFD.clear();
}

void TFiscalPrinter::DecodeFF09_11(const QByteArray& Data) {
  CheckMinLength(Data.size(), 64);
  DecodeDataTime(Data);
  INN = TrimText(FromAnsi(Data.mid(5, 12)));
  KKTRegistrationNumber = FromAnsi(Data.mid(17, 20));
  TaxType = At(Data, 37);
  WorkMode = At(Data, 38);
  WorkModeEx = At(Data, 39);
  INNOFD = TrimText(FromAnsi(Data.mid(40, 12)));
  // The long form carries a four-byte reason at 52 in place of the single byte, so the one-byte
  // code is zeroed.
  RegistrationReasonCode = 0;
  RegistrationReasonCodeEx = static_cast<int32_t>(Bin(Data, 52, 4));
  DocumentNumber = static_cast<int32_t>(Bin(Data, 56, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 60, 4));
}

void TFiscalPrinter::DecodeFF4C(const QByteArray& Data) {
  if (Data.size() > 48) return DecodeFF09_11(Data);
  CheckMinLength(Data.size(), 47);
  DecodeDataTime(Data);
  INN = FromAnsi(Data.mid(5, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(17, 20));
  TaxType = At(Data, 37);
  WorkMode = At(Data, 38);
  WorkModeEx = 0;
  RegistrationReasonCodeEx = 0;
  INNOFD.clear();
  // Only 47 or 48 bytes get here. The shorter answer has no reason byte, which moves the number
  // from 40 to 39 and the sign from 44 to 43.
  if (Data.size() == 48) {
    RegistrationReasonCode = At(Data, 39);
    DocumentNumber = static_cast<int32_t>(Bin(Data, 40, 4));
    FiscalSign = static_cast<int32_t>(Bin(Data, 44, 4));
  } else {
    DocumentNumber = static_cast<int32_t>(Bin(Data, 39, 4));
    FiscalSign = static_cast<int32_t>(Bin(Data, 43, 4));
  }
}

void TFiscalPrinter::DecodeFF0A(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  // The document decoders count their offsets from here, past the type and ticket bytes.
  const QByteArray document = Data.mid(2);
  DocumentType = At(Data, 0);
  OFDTicketReceived = At(Data, 1) != 0;
  DocumentData = FromAnsi(document);
  // A type not listed sets no fields beyond the three above; the rest keep what an earlier answer
  // left.
  switch (DocumentType) {
    case 1: DecodeDocType1(document); break;
    case 2:
    case 5: DecodeDocType2(document); break;
    case 3:
    case 4:
    case 31: DecodeDocType3(document); break;
    case 6: DecodeDocType6(document); break;
    case 11: DecodeDocType11(document); break;
    case 21: DecodeDocType21(document); break;
  }
}

// The head takes 13 bytes: date and time, number, sign. Callers pass the full length of their
// type, 15 or more, so one check covers the head and the fields they read after it.
void TFiscalPrinter::DecodeDocumentHead(const QByteArray& Data, int min_length) {
  CheckMinLength(Data.size(), std::max(min_length, 5));
  DecodeDataTime(Data);
  DocumentNumber = static_cast<int32_t>(Bin(Data, 5, 4));
  FiscalSign = static_cast<int32_t>(Bin(Data, 9, 4));
}

void TFiscalPrinter::DecodeDocType1(const QByteArray& Data) {
  // The long form's length is checked before anything is set, so that a short answer changes nothing.
  DecodeDocumentHead(Data, Data.size() < 48 ? 47 : 60);
  INN = FromAnsi(Data.mid(13, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
  TaxType = At(Data, 45);
  WorkMode = At(Data, 46);
  if (Data.size() < 48) {
    WorkModeEx = 0;
    INNOFD.clear();
    return;
  }
  WorkModeEx = At(Data, 47);
  INNOFD = FromAnsi(Data.mid(48, 12));
}

void TFiscalPrinter::DecodeDocType2(const QByteArray& Data) {
  DecodeDocumentHead(Data, 15);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 13, 2));
}

void TFiscalPrinter::DecodeDocType3(const QByteArray& Data) {
  DecodeDocumentHead(Data, 19);
  OperationType = At(Data, 13);
  // The sum depends on the money factor, which FNFindDocument obtains before it sends the request.
  Summ1 = BinToAmount(Data, 14, 5);
}

void TFiscalPrinter::DecodeDocType6(const QByteArray& Data) {
  DecodeDocumentHead(Data, 45);
  INN = FromAnsi(Data.mid(13, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
}

void TFiscalPrinter::DecodeDocType11(const QByteArray& Data) {
  // The short form has a reason byte at 47, so it is 48 bytes long, one more than in
  // DecodeDocType1, and the border between the forms lies one byte higher.
  if (Data.size() > 48) {
    DecodeDocumentHead(Data, 64);
    INN = FromAnsi(Data.mid(13, 12));
    KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
    TaxType = At(Data, 45);
    WorkMode = At(Data, 46);
    WorkModeEx = At(Data, 47);
    INNOFD = TrimText(FromAnsi(Data.mid(48, 12)));
    RegistrationReasonCodeEx = static_cast<int32_t>(Bin(Data, 60, 4));
    RegistrationReasonCode = 0;
    return;
  }
  DecodeDocumentHead(Data, 48);
  INN = FromAnsi(Data.mid(13, 12));
  KKTRegistrationNumber = FromAnsi(Data.mid(25, 20));
  TaxType = At(Data, 45);
  WorkMode = At(Data, 46);
  RegistrationReasonCode = At(Data, 47);
  RegistrationReasonCodeEx = 0;
  WorkModeEx = 0;
  INNOFD.clear();
}

void TFiscalPrinter::DecodeDocType21(const QByteArray& Data) {
  DecodeDocumentHead(Data, 20);
  DocumentCount = static_cast<int32_t>(Bin(Data, 13, 4));
  Date2 = Ymd(Data, 17);
  // The answer has a date only; zeroing the time keeps an older one from being joined to it.
  Time2 = 0;
}

}  // namespace tillon::driver
