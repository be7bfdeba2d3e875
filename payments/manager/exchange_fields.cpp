#include "payments/manager/exchange_fields.h"
#include "platform/core/text.h"

namespace tillon::tendora {
namespace {

int32_t ClearLines(auto& lines, auto& records, auto& pointers, auto& categories) {
  const auto count = static_cast<int32_t>(lines.size());
  records.clear();
  pointers.clear();
  categories.clear();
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

bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

}  // namespace

void TGoodsList::AddGood(Line line) {
  records_.clear();
  pointers_.clear();
  categories_.clear();
  if (line.max_bonus == -1) line.max_bonus = line.amount;
  if (line.max_paid_bonus == -1) line.max_paid_bonus = line.amount;
  lines_.push_back(std::move(line));
}

int32_t TGoodsList::ClearGoods() { return ClearLines(lines_, records_, pointers_, categories_); }

const TGoodsArray* const* TGoodsList::Get_Structure() {
  records_.clear();
  pointers_.clear();
  categories_.clear();
  if (lines_.empty()) return nullptr;
  records_.reserve(lines_.size());
  categories_.reserve(lines_.size());
  for (const Line& line : lines_) {
    categories_.push_back(CategoryPointers(line.categories));
    const std::vector<const char*>& categories = categories_.back();
    records_.push_back({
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
        .CategoriesCount = static_cast<int32_t>(categories.size()),
        .Categories = categories.empty() ? nullptr : categories.data(),
    });
  }
  for (const TGoodsArray& record : records_) pointers_.push_back(&record);
  return pointers_.data();
}

void TPaysList::AddPay(Line line) {
  records_.clear();
  pointers_.clear();
  categories_.clear();
  lines_.push_back(std::move(line));
}

int32_t TPaysList::ClearPays() { return ClearLines(lines_, records_, pointers_, categories_); }

const TPaysArray* const* TPaysList::Get_Structure() {
  records_.clear();
  pointers_.clear();
  categories_.clear();
  if (lines_.empty()) return nullptr;
  records_.reserve(lines_.size());
  categories_.reserve(lines_.size());
  for (const Line& line : lines_) {
    categories_.push_back(CategoryPointers(line.categories));
    const std::vector<const char*>& categories = categories_.back();
    records_.push_back({
        .Articul = line.articul,
        .ArticulInKKM = line.articul_in_kkm,
        .PayName = line.pay_name.constData(),
        .Amount = line.amount,
        .CategoriesCount = static_cast<int32_t>(categories.size()),
        .Categories = categories.empty() ? nullptr : categories.data(),
    });
  }
  for (const TPaysArray& record : records_) pointers_.push_back(&record);
  return pointers_.data();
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
