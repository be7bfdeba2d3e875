/* The binary interface between the payment manager and a payment module.
 *
 * A module is a shared library that the manager opens by path and whose plain functions it finds by
 * their exported names. Every export returns a signed 32-bit integer and takes flat records whose
 * layout is fixed by the module's protocol version (0 to 12, reported in GetInfo). Each newer layout
 * of a record keeps the older one as its prefix and appends fields, so a module of version N reads
 * any record as the layout of version N and nothing beyond it. The manager allocates exactly the
 * size of that layout.
 *
 * All fields are 4 bytes wide on 32-bit x86 (offsets there are checked by layout_check.c), except
 * TInfo.Version (one byte and three of padding) and TDiscountCardStructure8.ClientBirthday (16
 * bytes). Texts are zero-terminated strings in the ANSI code page (1251); a null text is an empty
 * one, and a module accepts null wherever a text is sent. Money is in kopecks.
 *
 * Ownership: a record and every text the manager sends in it are the manager's for one call; the
 * module may overwrite fields (that is how it answers) but frees nothing and keeps no pointer into
 * them. A text the module answers with, its TInfo texts and its capability block are the module's:
 * they stay valid until the module writes the same field again or is finished, and the manager
 * copies answers before its next call and never frees them. */
#ifndef TILLON_PAYMENTS_INTERFACE_PAYMENT_MODULE_H
#define TILLON_PAYMENTS_INTERFACE_PAYMENT_MODULE_H

#include <stdint.h>

#if defined(__i386__)
#define TILLON_CDECL __attribute__((cdecl))
#else
#define TILLON_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The highest protocol version there is. */
#define TILLON_PAYMENT_PROTOCOL_MAX 12

/* Capability flags, each nonzero for yes. A module of version N provides at least the block of N. */
#define TILLON_ADDINFO0_FIELDS   \
  int32_t ReadCardOnCash;        \
  int32_t MultiAuth;             \
  int32_t ReadPhoneNumberOnCash; \
  int32_t ReadServiceProviderOnCash;
#define TILLON_ADDINFO6_FIELDS TILLON_ADDINFO0_FIELDS int32_t MultiCloseDay;
#define TILLON_ADDINFO9_FIELDS TILLON_ADDINFO6_FIELDS int32_t PrePay;
#define TILLON_ADDINFO12_FIELDS TILLON_ADDINFO9_FIELDS int32_t QRPresented;

typedef struct TAddInfo0 {
  TILLON_ADDINFO0_FIELDS
} TAddInfo0; /* versions 0..5 */
typedef TAddInfo0 TAddInfo1, TAddInfo2, TAddInfo3, TAddInfo4, TAddInfo5;
typedef struct TAddInfo6 {
  TILLON_ADDINFO6_FIELDS
} TAddInfo6; /* versions 6..8 */
typedef TAddInfo6 TAddInfo7, TAddInfo8;
typedef struct TAddInfo9 {
  TILLON_ADDINFO9_FIELDS
} TAddInfo9; /* versions 9..11 */
typedef TAddInfo9 TAddInfo10, TAddInfo11;
typedef struct TAddInfo12 {
  TILLON_ADDINFO12_FIELDS
} TAddInfo12; /* version 12 */

/* Filled by GetInfo. Before its Init a module fills only Version; the Version it gives then is the
 * one the manager keeps for the module's whole life. */
typedef struct TInfo {
  uint8_t Version;
  const char* Name;          /* replaces the pay-type name after a successful Init */
  const char* TerminalID;    /* not read by the manager */
  const char* NumberOfPoint; /* not read by the manager */
  const void* AddInfo;       /* the capability block of the module's version, or null */
} TInfo;

/* Filled by Init when it fails. */
typedef struct TErrorStruct {
  int32_t Error;
  const char* ErrorMsg;
} TErrorStruct;

/* One goods line of the check. Texts are never null. MaxBonus and MaxPaidBonus carry the line's
 * Amount when the caller gave -1. */
typedef struct TGoodsArray {
  const char* Articul;
  const char* Name;
  int32_t Quant;
  int32_t Price;
  int32_t Amount;
  int32_t DiscountAmount;
  int32_t MaxDiscount;
  const char* Barcode;
  int32_t MaxBonus;
  int32_t MaxPaidBonus;
  int32_t CategoriesCount;
  const char* const* Categories; /* null when there are none */
} TGoodsArray;

/* One pay line of the check. */
typedef struct TPaysArray {
  int32_t Articul;
  int32_t ArticulInKKM;
  const char* PayName; /* never null */
  int32_t Amount;
  int32_t CategoriesCount;
  const char* const* Categories; /* null when there are none */
} TPaysArray;

/* The pay record. Versions 0 and 1 use TPayStructure0, 7 to 9 TPayStructure7; the spelling
 * StringFoPrint and ComissionAmount is the interface's own. */
#define TILLON_PAY0_FIELDS \
  int32_t Amount;          \
  const char* CardNumber;  \
  int32_t KKMNumber;       \
  int32_t CheckNumber;     \
  const char* AuthCode;    \
  const char* RRN;         \
  int32_t Error;           \
  const char* ErrorMsg;    \
  const char* StringFoPrint;
#define TILLON_PAY2_FIELDS TILLON_PAY0_FIELDS const char* DisplayMessage;
#define TILLON_PAY3_FIELDS TILLON_PAY2_FIELDS int32_t DiscountAmount;
#define TILLON_PAY4_FIELDS TILLON_PAY3_FIELDS int32_t MustCommit;
#define TILLON_PAY5_FIELDS  \
  TILLON_PAY4_FIELDS        \
  const char* StringForBuy; \
  int32_t ComissionAmount;
#define TILLON_PAY6_FIELDS TILLON_PAY5_FIELDS int32_t BonusAmount;
#define TILLON_PAY7_FIELDS         \
  TILLON_PAY6_FIELDS               \
  int32_t GoodsCount;              \
  const TGoodsArray* const* Goods; \
  int32_t PaysCount;               \
  const TPaysArray* const* Pays;   \
  int32_t CardInputType;
#define TILLON_PAY10_FIELDS \
  TILLON_PAY7_FIELDS        \
  int32_t CashierCode;      \
  const char* CashierName;
#define TILLON_PAY11_FIELDS TILLON_PAY10_FIELDS const char* CardType;
#define TILLON_PAY12_FIELDS TILLON_PAY11_FIELDS const char* QRCode;

typedef struct TPayStructure0 {
  TILLON_PAY0_FIELDS
} TPayStructure0;
typedef TPayStructure0 TPayStructure1;
typedef struct TPayStructure2 {
  TILLON_PAY2_FIELDS
} TPayStructure2;
typedef struct TPayStructure3 {
  TILLON_PAY3_FIELDS
} TPayStructure3;
typedef struct TPayStructure4 {
  TILLON_PAY4_FIELDS
} TPayStructure4;
typedef struct TPayStructure5 {
  TILLON_PAY5_FIELDS
} TPayStructure5;
typedef struct TPayStructure6 {
  TILLON_PAY6_FIELDS
} TPayStructure6;
typedef struct TPayStructure7 {
  TILLON_PAY7_FIELDS
} TPayStructure7;
typedef TPayStructure7 TPayStructure8, TPayStructure9;
typedef struct TPayStructure10 {
  TILLON_PAY10_FIELDS
} TPayStructure10;
typedef struct TPayStructure11 {
  TILLON_PAY11_FIELDS
} TPayStructure11;
typedef struct TPayStructure12 {
  TILLON_PAY12_FIELDS
} TPayStructure12;

/* The record of ServicePay, from version 1 on. */
typedef struct TServicePayStructure0 {
  int32_t Sum;
  const char* PhoneNumber;
  const char* TransID;
  const char* OperCode;
  const char* OperName;
  const char* SessionID;
  int32_t Comission;
  int32_t ErrorCode;
  const char* ErrMsg;
  const char* StringForPrint;
  const char* StringForBuy;
} TServicePayStructure0;

/* The gift-card record, from version 2 on. */
typedef struct TGiftCardStructure2 {
  int32_t Amount;
  const char* CardNumber;
  int32_t Error;
  const char* ErrorMsg;
  const char* StringFoPrint;
  const char* DisplayMessage;
} TGiftCardStructure2;

/* A Windows SYSTEMTIME, copied both ways unchanged. */
typedef struct TSystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} TSystemTime;

/* The discount-card record: versions 2 to 6 use TDiscountCardStructure2, 7 TDiscountCardStructure7,
 * 8 to 12 TDiscountCardStructure8. */
#define TILLON_DISCOUNT2_FIELDS \
  int32_t Balance;              \
  int32_t CheckCount;           \
  int32_t CheckSum;             \
  const char* CardNumber;       \
  int32_t Error;                \
  const char* ErrorMsg;         \
  const char* StringFoPrint;    \
  const char* DisplayMessage;
#define TILLON_DISCOUNT7_FIELDS \
  TILLON_DISCOUNT2_FIELDS       \
  int32_t Discount;             \
  int32_t CardInputType;
#define TILLON_DISCOUNT8_FIELDS \
  TILLON_DISCOUNT7_FIELDS       \
  const char* AltCardNumber;    \
  int32_t AltCardInputType;     \
  const char* ClientName;       \
  TSystemTime ClientBirthday;

typedef struct TDiscountCardStructure2 {
  TILLON_DISCOUNT2_FIELDS
} TDiscountCardStructure2;
typedef struct TDiscountCardStructure7 {
  TILLON_DISCOUNT7_FIELDS
} TDiscountCardStructure7;
typedef struct TDiscountCardStructure8 {
  TILLON_DISCOUNT8_FIELDS
} TDiscountCardStructure8;

/* The record of CheckConnection, every version. */
typedef struct TSimpleOutStruct0 {
  int32_t ErrorCode;
  const char* ErrorMsg;
  const char* StringForPrint;
} TSimpleOutStruct0;

/* The manager's log callback: the module's level and a text the manager copies during the call.
 * It stays valid while the module is loaded, and may be called from any thread of the module. */
typedef void(TILLON_CDECL* TLogCallback)(int32_t level, const char* text);

/* The exports, by the types their addresses have. Every record argument is a pointer to the
 * record of the module's version named beside it (the manager's, for the one call). */
typedef int32_t(TILLON_CDECL* TGetInfoFn)(TInfo* info);
typedef int32_t(TILLON_CDECL* TInitFn)(const char* module_path, TErrorStruct* error);
typedef int32_t(TILLON_CDECL* TDoneFn)(void);
typedef int32_t(TILLON_CDECL* TShowPropertiesFn)(void);
typedef int32_t(TILLON_CDECL* TSetLogFn)(TLogCallback callback);
/* Pay, PrePay, VoicePay, CancelLastTransaction, CloseDay, PrintReport, PrintCheckCopy,
 * CorrectDiscountCard, ActivateGiftCardArbitraryNominal, GiftCardPreActivationSlip, Commit,
 * ExternalDiscount_UpdateDC, GetMaxPayAmountOnCheck, GetDiscountAmountOnCheck,
 * GetCardInfoByCheck, and ActivateGiftCard from version 3: the pay record. */
typedef int32_t(TILLON_CDECL* TPayFn)(void* pay_record);
typedef int32_t(TILLON_CDECL* TServicePayFn)(int32_t step, TServicePayStructure0* record);
/* GetGiftCardNominal, GetGiftCardBalance, and ActivateGiftCard in version 2. */
typedef int32_t(TILLON_CDECL* TGiftCardFn)(TGiftCardStructure2* record);
/* GetDiscountCardInfo, ConvertDiscountCard, ExternalDiscount_GetID: the discount-card record. */
typedef int32_t(TILLON_CDECL* TDiscountCardFn)(void* discount_card_record);
typedef int32_t(TILLON_CDECL* TCheckConnectionFn)(TSimpleOutStruct0* record);

#ifdef __cplusplus
}
#endif

#endif
