#include "driver/model/gs1_barcode.h"

#include "driver/common/resources.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {

void TGS1Tokens::Decode(QStringView text) {
  items_.clear();
  QString id;
  QString data;
  bool reading_data = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool last = i == text.size() - 1;
    if (!reading_data) {
      if (c == u'(') {
        id.clear();
        data.clear();
      } else if (c == u')') {
        reading_data = true;
      } else {
        id.append(c);
      }
    } else if (c == u'(' || last) {
      if (last) data.append(c);
      items_.push_back({id, data});
      id.clear();
      data.clear();
      reading_data = false;
    } else {
      data.append(c);
    }
  }
}

const TGS1Token* TGS1Tokens::ItemByID(QStringView id) const {
  for (const TGS1Token& token : items_) {
    if (token.id == id) return &token;
  }
  return nullptr;
}

TGS1Barcode DecodeGS1(QStringView text) {
  TGS1Tokens tokens;
  tokens.Decode(text);
  const TGS1Token* gtin = tokens.ItemByID(u"01");
  if (gtin == nullptr) throw Error(GetRes(u"Тег %s не найден").replace(u"%s"_s, u"GTIN(01)"_s));
  const TGS1Token* serial = tokens.ItemByID(u"21");
  if (serial == nullptr) throw Error(GetRes(u"Тег %s не найден").replace(u"%s"_s, u"SerialNumber(21)"_s));
  return {gtin->Data, serial->Data};
}

}  // namespace tillon::driver
