/* The record layouts as a 32-bit module sees them, checked at compile time. The build compiles this
 * file for 32-bit x86 (syntax only) and natively, where only the prefix rule is checked. */
#include <stddef.h>

#include "payments/interface/payment_module.h"

#define AT(type, field, offset) _Static_assert(offsetof(type, field) == (offset), #type "." #field)
#define SIZE(type, size) _Static_assert(sizeof(type) == (size), "size of " #type)
/* Each newer layout keeps the older one as its prefix, at any pointer width. */
#define PREFIX(older, newer, field) \
  _Static_assert(offsetof(older, field) == offsetof(newer, field), #newer " keeps " #older)

PREFIX(TAddInfo0, TAddInfo12, ReadServiceProviderOnCash);
PREFIX(TAddInfo6, TAddInfo12, MultiCloseDay);
PREFIX(TAddInfo9, TAddInfo12, PrePay);
PREFIX(TPayStructure0, TPayStructure12, StringFoPrint);
PREFIX(TPayStructure2, TPayStructure12, DisplayMessage);
PREFIX(TPayStructure3, TPayStructure12, DiscountAmount);
PREFIX(TPayStructure4, TPayStructure12, MustCommit);
PREFIX(TPayStructure5, TPayStructure12, ComissionAmount);
PREFIX(TPayStructure6, TPayStructure12, BonusAmount);
PREFIX(TPayStructure7, TPayStructure12, CardInputType);
PREFIX(TPayStructure10, TPayStructure12, CashierName);
PREFIX(TPayStructure11, TPayStructure12, CardType);
PREFIX(TDiscountCardStructure2, TDiscountCardStructure8, DisplayMessage);
PREFIX(TDiscountCardStructure7, TDiscountCardStructure8, CardInputType);

#if defined(__i386__)
SIZE(TInfo, 20);
AT(TInfo, Version, 0);
AT(TInfo, Name, 4);
AT(TInfo, TerminalID, 8);
AT(TInfo, NumberOfPoint, 12);
AT(TInfo, AddInfo, 16);

SIZE(TAddInfo0, 16);
SIZE(TAddInfo6, 20);
SIZE(TAddInfo9, 24);
SIZE(TAddInfo12, 28);
AT(TAddInfo12, ReadCardOnCash, 0);
AT(TAddInfo12, MultiAuth, 4);
AT(TAddInfo12, ReadPhoneNumberOnCash, 8);
AT(TAddInfo12, ReadServiceProviderOnCash, 12);
AT(TAddInfo12, MultiCloseDay, 16);
AT(TAddInfo12, PrePay, 20);
AT(TAddInfo12, QRPresented, 24);

SIZE(TErrorStruct, 8);
AT(TErrorStruct, ErrorMsg, 4);

SIZE(TPayStructure0, 36);
SIZE(TPayStructure2, 40);
SIZE(TPayStructure3, 44);
SIZE(TPayStructure4, 48);
SIZE(TPayStructure5, 56);
SIZE(TPayStructure6, 60);
SIZE(TPayStructure7, 80);
SIZE(TPayStructure10, 88);
SIZE(TPayStructure11, 92);
SIZE(TPayStructure12, 96);
AT(TPayStructure12, Amount, 0);
AT(TPayStructure12, CardNumber, 4);
AT(TPayStructure12, KKMNumber, 8);
AT(TPayStructure12, CheckNumber, 12);
AT(TPayStructure12, AuthCode, 16);
AT(TPayStructure12, RRN, 20);
AT(TPayStructure12, Error, 24);
AT(TPayStructure12, ErrorMsg, 28);
AT(TPayStructure12, StringFoPrint, 32);
AT(TPayStructure12, DisplayMessage, 36);
AT(TPayStructure12, DiscountAmount, 40);
AT(TPayStructure12, MustCommit, 44);
AT(TPayStructure12, StringForBuy, 48);
AT(TPayStructure12, ComissionAmount, 52);
AT(TPayStructure12, BonusAmount, 56);
AT(TPayStructure12, GoodsCount, 60);
AT(TPayStructure12, Goods, 64);
AT(TPayStructure12, PaysCount, 68);
AT(TPayStructure12, Pays, 72);
AT(TPayStructure12, CardInputType, 76);
AT(TPayStructure12, CashierCode, 80);
AT(TPayStructure12, CashierName, 84);
AT(TPayStructure12, CardType, 88);
AT(TPayStructure12, QRCode, 92);

SIZE(TGoodsArray, 48);
AT(TGoodsArray, Articul, 0);
AT(TGoodsArray, Name, 4);
AT(TGoodsArray, Quant, 8);
AT(TGoodsArray, Price, 12);
AT(TGoodsArray, Amount, 16);
AT(TGoodsArray, DiscountAmount, 20);
AT(TGoodsArray, MaxDiscount, 24);
AT(TGoodsArray, Barcode, 28);
AT(TGoodsArray, MaxBonus, 32);
AT(TGoodsArray, MaxPaidBonus, 36);
AT(TGoodsArray, CategoriesCount, 40);
AT(TGoodsArray, Categories, 44);

SIZE(TPaysArray, 24);
AT(TPaysArray, Articul, 0);
AT(TPaysArray, ArticulInKKM, 4);
AT(TPaysArray, PayName, 8);
AT(TPaysArray, Amount, 12);
AT(TPaysArray, CategoriesCount, 16);
AT(TPaysArray, Categories, 20);

SIZE(TServicePayStructure0, 44);
AT(TServicePayStructure0, Sum, 0);
AT(TServicePayStructure0, PhoneNumber, 4);
AT(TServicePayStructure0, TransID, 8);
AT(TServicePayStructure0, OperCode, 12);
AT(TServicePayStructure0, OperName, 16);
AT(TServicePayStructure0, SessionID, 20);
AT(TServicePayStructure0, Comission, 24);
AT(TServicePayStructure0, ErrorCode, 28);
AT(TServicePayStructure0, ErrMsg, 32);
AT(TServicePayStructure0, StringForPrint, 36);
AT(TServicePayStructure0, StringForBuy, 40);

SIZE(TGiftCardStructure2, 24);
AT(TGiftCardStructure2, Amount, 0);
AT(TGiftCardStructure2, CardNumber, 4);
AT(TGiftCardStructure2, Error, 8);
AT(TGiftCardStructure2, ErrorMsg, 12);
AT(TGiftCardStructure2, StringFoPrint, 16);
AT(TGiftCardStructure2, DisplayMessage, 20);

SIZE(TSystemTime, 16);
AT(TSystemTime, wMonth, 2);
AT(TSystemTime, wMilliseconds, 14);

SIZE(TDiscountCardStructure2, 32);
SIZE(TDiscountCardStructure7, 40);
SIZE(TDiscountCardStructure8, 68);
AT(TDiscountCardStructure8, Balance, 0);
AT(TDiscountCardStructure8, CheckCount, 4);
AT(TDiscountCardStructure8, CheckSum, 8);
AT(TDiscountCardStructure8, CardNumber, 12);
AT(TDiscountCardStructure8, Error, 16);
AT(TDiscountCardStructure8, ErrorMsg, 20);
AT(TDiscountCardStructure8, StringFoPrint, 24);
AT(TDiscountCardStructure8, DisplayMessage, 28);
AT(TDiscountCardStructure8, Discount, 32);
AT(TDiscountCardStructure8, CardInputType, 36);
AT(TDiscountCardStructure8, AltCardNumber, 40);
AT(TDiscountCardStructure8, AltCardInputType, 44);
AT(TDiscountCardStructure8, ClientName, 48);
AT(TDiscountCardStructure8, ClientBirthday, 52);

SIZE(TSimpleOutStruct0, 12);
AT(TSimpleOutStruct0, ErrorMsg, 4);
AT(TSimpleOutStruct0, StringForPrint, 8);
#endif
