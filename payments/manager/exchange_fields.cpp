#include "payments/manager/exchange_fields.h"
#include "platform/core/text.h"

namespace tillon::tendora {
namespace {

// Drops the records made of the lines, which point into them.
void Forget(auto& records, auto& pointers, auto& categories) {
  records.clear();
  pointers.clear();
  categories.clear();
}

int32_t ClearLines(auto& lines, auto& records, auto& pointers, auto& categories) {
  const auto count = static_cast<int32_t>(lines.size());
  Forget(records, pointers, categories);
  lines.clear();
  return count;
}

// Pointers at a line's own category texts; empty when it has none.
std::vector<const char*> CategoryPointers(const std::vector<QByteArray>& texts) {
  std::vector<const char*> pointers;
  pointers.reserve(texts.size());
  for (const QByteArray& text : texts) pointers.push_back(text.constData());
  return pointers;
}

// The records of `lines` in their order, each made by `make` and given its own category texts;
// nothing when there are no lines. The records of an earlier call are dropped first.
template <class Line, class Record, class Make>
const Record* const* Structure(const std::vector<Line>& lines, std::vector<Record>& records,
                               std::vector<const Record*>& pointers,
                               std::vector<std::vector<const char*>>& categories, Make make) {
  Forget(records, pointers, categories);
  if (lines.empty()) return nullptr;
  records.reserve(lines.size());
  categories.reserve(lines.size());
  for (const Line& line : lines) {
    categories.push_back(CategoryPointers(line.categories));
    const std::vector<const char*>& own = categories.back();
    Record record = make(line);
    record.CategoriesCount = static_cast<int32_t>(own.size());
    record.Categories = own.empty() ? nullptr : own.data();
    records.push_back(record);
  }
  for (const Record& record : records) pointers.push_back(&record);
  return pointers.data();
}

bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

}  // namespace

void TGoodsList::AddGood(Line line) {
  Forget(records_, pointers_, categories_);
  if (line.max_bonus == -1) line.max_bonus = line.amount;
  if (line.max_paid_bonus == -1) line.max_paid_bonus = line.amount;
  lines_.push_back(std::move(line));
}

int32_t TGoodsList::ClearGoods() { return ClearLines(lines_, records_, pointers_, categories_); }

const TGoodsArray* const* TGoodsList::Get_Structure() {
  return Structure(lines_, records_, pointers_, categories_, [](const Line& line) {
    return TGoodsArray{
        .Articul = line.articul.constData(),
        .Name = line.name.constData(),
        .Quant = line.quant,
        .Price = line.price,
        .Amount = line.amount,
        .DiscountAmount = line.discount_amount,
        .MaxDiscount = line.max_discount,
        .Barcode = line.barcode.constData(),
        .MaxBonus = line.max_bonus,
        .MaxPaidBonus = line.max_paid_bonus,
    };
  });
}

void TPaysList::AddPay(Line line) {
  Forget(records_, pointers_, categories_);
  lines_.push_back(std::move(line));
}

int32_t TPaysList::ClearPays() { return ClearLines(lines_, records_, pointers_, categories_); }

const TPaysArray* const* TPaysList::Get_Structure() {
  return Structure(lines_, records_, pointers_, categories_, [](const Line& line) {
    return TPaysArray{
        .Articul = line.articul,
        .ArticulInKKM = line.articul_in_kkm,
        .PayName = line.pay_name.constData(),
        .Amount = line.amount,
    };
  });
}

void TTrovinFields::SetStringForPrint(const QString& text) {
  StringForPrint = text;
  CutIncorrectEndSymbol(StringForPrint);
}

void CutIncorrectEndSymbol(QString& text) {
  if (text.size() < 2) return;
  qsizetype n = text.size();
  if (text[n - 1] == u'\n') --n;
  while (n > 0 && text[n - 1] == u' ') --n;
  if (n > 0 && text[n - 1].unicode() == 1) text.truncate(n - 1);
}

QStringList SplitCategories(QStringView text) {
  QStringList items;
  qsizetype i = 0;
  const qsizetype size = text.size();
  while (i < size) {
    while (i < size && IsBlankOrControl(text[i])) ++i;
    if (i >= size) break;
    QString item;
    if (text[i] == u'"') {
      for (++i; i < size; ++i) {
        if (text[i] == u'"') {
          if (i + 1 < size && text[i + 1] == u'"') {
            item += u'"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          item += text[i];
        }
      }
    } else {
      while (i < size && text[i] != u',' && !IsBlankOrControl(text[i])) item += text[i++];
    }
    items.append(item);
    while (i < size && IsBlankOrControl(text[i])) ++i;
    if (i < size && text[i] == u',') {
      ++i;
      if (i >= size) items.append(QString());
    }
  }
  return items;
}

}  // namespace tillon::tendora
