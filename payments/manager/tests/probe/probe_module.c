/* A payment module for the manager's tests, built once per protocol version (PROBE_VERSION). Every
 * operation answers with a description of the record it was given, field by field as its version
 * lays it out, in the slip text, and fills each answer field that its version has.
 *
 * The environment steers it: PROBE_CAPS holds the capability flags as digits in block order,
 * PROBE_INIT_ERROR "code:text" makes Init fail (the first PROBE_INIT_FAILS times only, when that is
 * set), PROBE_INFO_COMMAND is a command that the first GetInfo runs to its end, as a module that
 * takes its time while the manager's folder changes, PROBE_LATER_VERSION is the version GetInfo gives
 * after Init, PROBE_RESULT is the result of every operation, PROBE_QUIET leaves the pay record
 * undescribed, and PROBE_PAY_COMMAND is a command that each pay operation runs to its end first, as
 * a module's own window would take the foreground. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "payments/interface/payment_module.h"

/* Keeps a function visible to the loader even when the library is built with hidden symbols by
   default. */
#define EXPORT __attribute__((visibility("default")))

#if PROBE_VERSION <= 1
/* The record type follows the protocol version, and several versions can share one: 0 and 1 use
   this one, 7 to 9 use TPayStructure7. The code below therefore tests PROBE_VERSION before it
   touches a field that only later records have. */
typedef TPayStructure0 PayRecord;
#elif PROBE_VERSION == 2
typedef TPayStructure2 PayRecord;
#elif PROBE_VERSION == 3
typedef TPayStructure3 PayRecord;
#elif PROBE_VERSION == 4
typedef TPayStructure4 PayRecord;
#elif PROBE_VERSION == 5
typedef TPayStructure5 PayRecord;
#elif PROBE_VERSION == 6
typedef TPayStructure6 PayRecord;
#elif PROBE_VERSION <= 9
typedef TPayStructure7 PayRecord;
#elif PROBE_VERSION == 10
typedef TPayStructure10 PayRecord;
#elif PROBE_VERSION == 11
typedef TPayStructure11 PayRecord;
#else
typedef TPayStructure12 PayRecord;
#endif

#if PROBE_VERSION <= 6
/* Discount records change at other versions than pay records, at 7 and 8, so they are chosen
   separately. */
typedef TDiscountCardStructure2 DiscountRecord;
#elif PROBE_VERSION == 7
typedef TDiscountCardStructure7 DiscountRecord;
#else
typedef TDiscountCardStructure8 DiscountRecord;
#endif

static TLogCallback log_callback;
static int initialised;
/* Answer fields still point into this buffer after an operation returns, so it is static. Its text
   lasts until the next operation that describes its record. */
static char slip[65536];
static char init_path[1024];
static char init_error[256];
static TAddInfo12 capabilities;

/* The separate declaration carries the format attribute, with which the compiler checks each
   call's arguments against its format. */
static void Add(const char* format, ...) __attribute__((format(printf, 1, 2)));
/* Appends to the slip at its present end, so an operation first empties it with slip[0] = 0. Text
   that no longer fits is cut, and the buffer stays terminated. */
static void Add(const char* format, ...) {
  size_t used = strlen(slip);
  va_list args;
  va_start(args, format);
  vsnprintf(slip + used, sizeof slip - used, format, args);
  va_end(args);
}

static void AddInt(const char* name, int32_t value) { Add("%s=%d;", name, (int)value); }
/* Null is written as "(null)", which tells it from an empty text. */
static void AddText(const char* name, const char* value) { Add("%s=%s;", name, value ? value : "(null)"); }

/* Without PROBE_RESULT an operation succeeds with 1. */
static int32_t Result(void) {
  const char* result = getenv("PROBE_RESULT");
  return result ? atoi(result) : 1;
}

static void Log(const char* text) {
  /* These lines go out at level 5, so a log limited to level 4 leaves them out. */
  if (log_callback) log_callback(5, text);
}

EXPORT int32_t SetLog(TLogCallback callback) {
  log_callback = callback;
  return 1;
}

EXPORT int32_t GetInfo(TInfo* info) {
  static int asked;
  const char* command = getenv("PROBE_INFO_COMMAND");
  /* The counter is raised only when a command is set, and the command runs only while the counter
     is still 0. */
  if (command && !asked++ && system(command) != 0) Log("PROBE_INFO_COMMAND failed");
  const char* later = getenv("PROBE_LATER_VERSION");
  /* Before Init this is the version of the build; after it PROBE_LATER_VERSION may replace it, as
     for a module that names another version once it has started. */
  info->Version = (uint8_t)(initialised && later ? atoi(later) : PROBE_VERSION);
  /* Name and capabilities are given once Init has succeeded; before that both fields are left as
     the caller set them. */
  if (initialised) {
    static char name[64];
    snprintf(name, sizeof name, "Probe %d", PROBE_VERSION);
    info->Name = name;
    info->AddInfo = &capabilities;
  }
  return 1;
}

EXPORT int32_t Init(const char* path, TErrorStruct* error) {
  static int failed;
  const char* fail = getenv("PROBE_INIT_ERROR");
  const char* fails = getenv("PROBE_INIT_FAILS");
  /* The module reuses its text buffer: a failure's text lasts only until the next Init. */
  memset(init_error, 'X', strlen(init_error));
  snprintf(init_path, sizeof init_path, "%s", path ? path : "(null)");
  /* Without PROBE_INIT_FAILS each Init fails. With 1, the first call compares 0 < 1 and fails, and
     the second compares 1 < 1 and goes on. */
  if (fail && (!fails || failed++ < atoi(fails))) {
    /* For "5:text" atoi stops at the colon and gives 5, and the rest becomes the message. "1004:"
       leaves the message empty, which is handed over as NULL. */
    const char* colon = strchr(fail, ':');
    snprintf(init_error, sizeof init_error, "%s", colon ? colon + 1 : "");
    error->Error = atoi(fail);
    error->ErrorMsg = init_error[0] ? init_error : NULL;
    return 0;
  }
  const char* caps = getenv("PROBE_CAPS");
  int32_t* flags = &capabilities.ReadCardOnCash;
  /* Each character less '0' is the flag's value, so "1" sets ReadCardOnCash to 1. At most seven
     are taken, and flags beyond the end of the text keep their value. */
  for (int i = 0; caps && caps[i] && i < 7; ++i) flags[i] = caps[i] - '0';
  initialised = 1;
  Log("Probe initialised");
  return 1;
}

EXPORT int32_t Done(void) {
  /* From here GetInfo gives the build's version again, without name or capabilities. */
  initialised = 0;
  return 1;
}

EXPORT int32_t ShowProperties(void) { return Result(); }

static void DescribeGoods(const PayRecord* r) {
#if PROBE_VERSION >= 7
  AddInt("GoodsCount", r->GoodsCount);
  /* The bracket opened here is closed after the last item, with commas between items. A null array
     is written as (null) and its loop does not run. */
  Add("Goods=%s;", r->Goods ? "[" : "(null)");
  for (int i = 0; r->Goods && i < r->GoodsCount; ++i) {
    const TGoodsArray* g = r->Goods[i];
    Add("%s/%s/%d/%d/%d/%d/%d/%s/%d/%d/", g->Articul, g->Name, g->Quant, g->Price, g->Amount,
        g->DiscountAmount, g->MaxDiscount, g->Barcode, g->MaxBonus, g->MaxPaidBonus);
    for (int c = 0; c < g->CategoriesCount; ++c) Add("<%s>", g->Categories[c]);
    Add("%s", g->Categories ? "" : "(null)");
    Add(i + 1 < r->GoodsCount ? "," : "]");
  }
  AddInt("PaysCount", r->PaysCount);
  Add("Pays=%s;", r->Pays ? "[" : "(null)");
  for (int i = 0; r->Pays && i < r->PaysCount; ++i) {
    const TPaysArray* p = r->Pays[i];
    Add("%d/%d/%s/%d/", p->Articul, p->ArticulInKKM, p->PayName, p->Amount);
    for (int c = 0; c < p->CategoriesCount; ++c) Add("<%s>", p->Categories[c]);
    Add(i + 1 < r->PaysCount ? "," : "]");
  }
  AddInt("CardInputType", r->CardInputType);
#else
  (void)r;
#endif
}

/* Describes the whole record of this version, then answers in every answer field it has. */
static int32_t AnswerPay(const char* export_name, PayRecord* r) {
  const char* command = getenv("PROBE_PAY_COMMAND");
  /* A failing command is only logged; the operation goes on. */
  if (command && system(command) != 0) Log("PROBE_PAY_COMMAND failed");
  /* This way out ignores PROBE_RESULT and leaves the other fields as they came. */
  if (getenv("PROBE_QUIET")) { /* for timing the manager alone */
    r->Error = 0;
    r->StringFoPrint = "quiet";
    return 1;
  }
  slip[0] = 0;
  Add("%s|", export_name);
  AddInt("Amount", r->Amount);
  AddText("CardNumber", r->CardNumber);
  AddInt("KKMNumber", r->KKMNumber);
  AddInt("CheckNumber", r->CheckNumber);
  AddText("AuthCode", r->AuthCode);
  AddText("RRN", r->RRN);
  AddInt("Error", r->Error);
  AddText("ErrorMsg", r->ErrorMsg);
  AddText("StringFoPrint", r->StringFoPrint);
#if PROBE_VERSION >= 2
  AddText("DisplayMessage", r->DisplayMessage);
#endif
#if PROBE_VERSION >= 3
  AddInt("DiscountAmount", r->DiscountAmount);
  /* The incoming value is described before the answer replaces it, here and in the version blocks
     below, so the slip shows what the manager sent. */
  r->DiscountAmount = 7;
#endif
#if PROBE_VERSION >= 4
  AddInt("MustCommit", r->MustCommit);
  r->MustCommit = 1;
#endif
#if PROBE_VERSION >= 5
  AddText("StringForBuy", r->StringForBuy);
  AddInt("ComissionAmount", r->ComissionAmount);
  r->StringForBuy = "buy";
#endif
#if PROBE_VERSION >= 6
  AddInt("BonusAmount", r->BonusAmount);
#endif
  DescribeGoods(r);
#if PROBE_VERSION >= 10
  AddInt("CashierCode", r->CashierCode);
  AddText("CashierName", r->CashierName);
#endif
#if PROBE_VERSION >= 11
  AddText("CardType", r->CardType);
  r->CardType = "VISA";
#endif
#if PROBE_VERSION >= 12
  AddText("QRCode", r->QRCode);
  r->QRCode = "QR-answer";
#endif
  Add("\x01  \n");
  Log(slip);
  /* One more than the request: 100 comes back as 101, so a caller can tell the answer from its own
     value. */
  r->Amount = r->Amount + 1;
  r->CardNumber = "4000001234567899";
  r->AuthCode = "A1";
  r->RRN = NULL;
  /* A result of 0 goes with error 60 and "declined", any other result with 0 and "ok". */
  r->Error = Result() ? 0 : 60;
  r->ErrorMsg = Result() ? "ok" : "declined";
  r->StringFoPrint = slip;
  return Result();
}

/* #name turns the export's name into text, so the slip begins with the name of the function that
   was called. */
#define PAY_EXPORT(name) \
  EXPORT int32_t name(PayRecord* r) { return AnswerPay(#name, r); }

PAY_EXPORT(Pay)
PAY_EXPORT(PrePay)
PAY_EXPORT(VoicePay)
PAY_EXPORT(CancelLastTransaction)
PAY_EXPORT(CloseDay)
PAY_EXPORT(PrintReport)
PAY_EXPORT(PrintCheckCopy)
PAY_EXPORT(CorrectDiscountCard)
PAY_EXPORT(ActivateGiftCardArbitraryNominal)
PAY_EXPORT(GiftCardPreActivationSlip)
PAY_EXPORT(Commit)
PAY_EXPORT(ExternalDiscount_UpdateDC)
PAY_EXPORT(GetMaxPayAmountOnCheck)
PAY_EXPORT(GetDiscountAmountOnCheck)
PAY_EXPORT(GetCardInfoByCheck)

EXPORT int32_t ServicePay(int32_t step, TServicePayStructure0* r) {
  slip[0] = 0;
  Add("ServicePay|step=%d;", step);
  AddInt("Sum", r->Sum);
  AddText("PhoneNumber", r->PhoneNumber);
  AddText("TransID", r->TransID);
  AddText("OperCode", r->OperCode);
  AddText("OperName", r->OperName);
  AddText("SessionID", r->SessionID);
  AddInt("Comission", r->Comission);
  AddInt("ErrorCode", r->ErrorCode);
  AddText("ErrMsg", r->ErrMsg);
  AddText("StringForPrint", r->StringForPrint);
  AddText("StringForBuy", r->StringForBuy);
  /* ErrorCode and ErrMsg are left as they came, even when PROBE_RESULT is 0. */
  r->Comission = 25;
  r->SessionID = "S-1";
  r->StringForPrint = slip;
  return Result();
}

/* The nominal and balance queries use this record in every protocol version; activation uses it
   only before version 3 and takes the pay record from then on. */
static int32_t AnswerGiftCard(const char* export_name, TGiftCardStructure2* r) {
  slip[0] = 0;
  Add("%s|", export_name);
  AddInt("Amount", r->Amount);
  AddText("CardNumber", r->CardNumber);
  AddInt("Error", r->Error);
  AddText("ErrorMsg", r->ErrorMsg);
  AddText("StringFoPrint", r->StringFoPrint);
  AddText("DisplayMessage", r->DisplayMessage);
  r->Amount = 50000;
  r->StringFoPrint = slip;
  return Result();
}

EXPORT int32_t GetGiftCardNominal(TGiftCardStructure2* r) { return AnswerGiftCard("GetGiftCardNominal", r); }
EXPORT int32_t GetGiftCardBalance(TGiftCardStructure2* r) { return AnswerGiftCard("GetGiftCardBalance", r); }

#if PROBE_VERSION >= 3
PAY_EXPORT(ActivateGiftCard)
#else
EXPORT int32_t ActivateGiftCard(TGiftCardStructure2* r) { return AnswerGiftCard("ActivateGiftCard", r); }
#endif

static int32_t AnswerDiscountCard(const char* export_name, DiscountRecord* r) {
  slip[0] = 0;
  Add("%s|", export_name);
  AddInt("Balance", r->Balance);
  AddInt("CheckCount", r->CheckCount);
  AddInt("CheckSum", r->CheckSum);
  AddText("CardNumber", r->CardNumber);
  AddInt("Error", r->Error);
  AddText("ErrorMsg", r->ErrorMsg);
  AddText("StringFoPrint", r->StringFoPrint);
  AddText("DisplayMessage", r->DisplayMessage);
#if PROBE_VERSION >= 7
  AddInt("Discount", r->Discount);
  AddInt("CardInputType", r->CardInputType);
  r->Discount = 3;
#endif
#if PROBE_VERSION >= 8
  AddText("AltCardNumber", r->AltCardNumber);
  AddInt("AltCardInputType", r->AltCardInputType);
  AddText("ClientName", r->ClientName);
  Add("ClientBirthday=%d.%d.%d;", r->ClientBirthday.wYear, r->ClientBirthday.wMonth, r->ClientBirthday.wDay);
  r->ClientName = "\xc8\xe2\xe0\xed\xee\xe2"; /* in code page 1251 */
  /* Only the year is replaced; month and day go back as they came. */
  r->ClientBirthday.wYear = 1980;
#endif
  r->Balance = 1200;
  r->StringFoPrint = slip;
  return Result();
}

EXPORT int32_t GetDiscountCardInfo(DiscountRecord* r) { return AnswerDiscountCard("GetDiscountCardInfo", r); }
EXPORT int32_t ConvertDiscountCard(DiscountRecord* r) { return AnswerDiscountCard("ConvertDiscountCard", r); }
EXPORT int32_t ExternalDiscount_GetID(DiscountRecord* r) {
  return AnswerDiscountCard("ExternalDiscount_GetID", r);
}

/* Besides the record's fields the slip shows the path given to Init, so a test can see which file
   the manager loaded. */
EXPORT int32_t CheckConnection(TSimpleOutStruct0* r) {
  slip[0] = 0;
  Add("CheckConnection|ErrorCode=%d;ErrorMsg=%s;StringForPrint=%s;init=%s", r->ErrorCode,
      r->ErrorMsg ? r->ErrorMsg : "(null)", r->StringForPrint ? r->StringForPrint : "(null)", init_path);
  r->StringForPrint = slip;
  r->ErrorMsg = "linked";
  return Result();
}
