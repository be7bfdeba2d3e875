// The exchange fields of one manager object: what the cashier configuration puts before an
// operation and reads back after it, with the goods and pay lines of the check.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "payments/interface/payment_module.h"

namespace tillon::tendora {

// The goods lines of the check, and the array of records that a pay record points to. The array
// borrows the lines' texts, so any change of the list frees it first.
class TGoodsList {
 public:
  struct Line {
    QByteArray articul, name, barcode;  // ANSI
    int32_t quant = 0, price = 0, amount = 0, discount_amount = 0, max_discount = 0;
    int32_t max_bonus = 0, max_paid_bonus = 0;
    std::vector<QByteArray> categories;
  };

  // A MaxBonus or MaxPaidBonus of -1 stands for the line's amount.
  void AddGood(Line line);
  // The number of lines there were.
  int32_t ClearGoods();
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  const std::vector<Line>& Lines() const { return lines_; }

  // Builds the array anew; null when there are no lines. Valid until the list changes or the next
  // call.
  const TGoodsArray* const* Get_Structure();

 private:
  std::vector<Line> lines_;
  std::vector<TGoodsArray> records_;
  std::vector<const TGoodsArray*> pointers_;
  std::vector<std::vector<const char*>> categories_;
};

class TPaysList {
 public:
  struct Line {
    int32_t articul = 0, articul_in_kkm = 0;
    QByteArray pay_name;  // ANSI
    int32_t amount = 0;
    std::vector<QByteArray> categories;
  };

  void AddPay(Line line);
  int32_t ClearPays();
  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }

  const TPaysArray* const* Get_Structure();

 private:
  std::vector<Line> lines_;
  std::vector<TPaysArray> records_;
  std::vector<const TPaysArray*> pointers_;
  std::vector<std::vector<const char*>> categories_;
};

// A calendar date as the discount-card record carries it.
using SystemTime = TSystemTime;

// The empty date: 1 January of year 1.
constexpr SystemTime kEmptyBirthday{1, 1, 1, 1, 0, 0, 0, 0};

struct TTrovinFields {
  QString CardNumber;
  int32_t PayType = 0;
  int32_t TerminalID = 0;
  int32_t NumberOfPoint = 0;
  int32_t Amount = 0;
  int32_t PayTypeCount = 0;
  int32_t LastError = 0;
  QString LastErrorMsg;
  QString StringForPrint;  // set through SetStringForPrint only
  int32_t KKMNumber = 0;
  int32_t CheckNumber = 0;
  QString Provider;
  QString AuthCode;
  QString RRN;
  int32_t ServiceComission = 0;
  QString ServiceSessionID;
  QString ProviderCode;
  int32_t Version = 0;
  QString ServicePhoneNumber;
  QString ServiceTransID;
  QString StringForBuy;
  int32_t UseVoicePay = 0;
  QString DisplayMessage;
  int32_t DiscountAmount = 0;
  int32_t MustCommit = 0;
  int32_t UseArbitraryNominal = 0;
  int32_t Commission = 0;
  int32_t BonusAmount = 0;
  int32_t Discount = 0;
  TGoodsList Goods;
  TPaysList Pays;
  int32_t CardInputType = 0;
  int32_t AltCardInputType = 0;
  QString AltCardNumber;
  QString ClientName;
  SystemTime ClientBirthday{};
  QString CashierName;
  int32_t CashierCode = 0;
  QString CardType;
  QString QRCode;

  // Stores a slip text less the code-1 end mark that some modules leave (CutIncorrectEndSymbol).
  void SetStringForPrint(const QString& text);
};

// Cuts a trailing code-1 character with what follows it (blanks and one line feed); any other
// text stays as it is.
void CutIncorrectEndSymbol(QString& text);

// The items of a categories argument: split at commas, blanks and control characters ending an
// item outside double quotes; a quoted item may hold both, "" standing for one quote. A comma at
// the very end adds an empty item.
QStringList SplitCategories(QStringView text);

}  // namespace tillon::tendora
