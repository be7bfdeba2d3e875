// The global context's files, XML values and document exchange: folders and files of the client,
// the platform's and the configuration's HTTP functions, the document catalogues, and the Data
// Service's goods.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "stands/onec/client_files.h"
#include "stands/onec/edo_documents.h"
#include "stands/onec/enumerations.h"
#include "stands/onec/exchange_services.h"
#include "stands/onec/global_context.h"
#include "stands/onec/global_functions.h"
#include "stands/onec/xml_values.h"

namespace tillon::onec {

std::vector<Member<GlobalContext>> GlobalContext::ExchangeRows() {
  using Row = Member<GlobalContext>;
  return {
      // The disk by reference; an empty one is that of the information base, and is written back.
      Row::Method(30, u"FlushDiskBuffer", u"СброситьБуферДиска",
                  [](Self& self, Variant& disk) {
                    if (!disk.IsEmpty() && !disk.IsText()) Raise(u"Неверный тип параметра: ожидается строка");
                    if (disk.IsEmpty() || Trim(disk.ToText()).isEmpty())
                      disk = self.stand_->GetShop().database_disk;
                    self.stand_->Record(u"СброситьБуферДиска: " + disk.ToText());
                  }),
      // The client's temporary files: the state folder's own, with the separator at the end.
      Row::Method(41, u"TempFilesDir", u"КаталогВременныхФайлов", [](Self&) { return TempFolder() + u'/'; }),
      // The files of a folder that match a mask of * and ?; the folder stays. Without a mask the
      // path may name one file, which goes.
      Row::Method(42, u"DeleteFiles", u"УдалитьФайлы",
                  [](Self& self, const QString& path, const std::optional<QString>& mask) {
                    if (!mask && QFileInfo(Slashed(path)).isFile()) {
                      QFile::remove(Slashed(path));
                      self.stand_->Record(u"УдалитьФайлы: "_s + Slashed(path));
                      return;
                    }
                    QDir folder(Slashed(path));
                    const QString pattern = mask.value_or(u"*.*"_s) == u"*.*" ? u"*"_s : *mask;
                    const QStringList names = folder.entryList({pattern}, QDir::Files);
                    for (const QString& name : names) folder.remove(name);
                    self.stand_->Record(
                        Format(u"УдалитьФайлы: %s %s", Slashed(path), mask.value_or(u"*.*"_s)));
                  }),
      // The Data Service's goods by barcode: created in the catalogue, or the empty reference with
      // the service's refusal.
      Row::Method(150, u"DataServiceGoodsByBarcode", u"ds20_создатьтоварпоштрихкодунепосредственно",
                  [](Self& self, Variant& barcode, Variant&, Variant& error) {
                    return self.DataServiceGoods(barcode.ToText(), &error);
                  }),
      Row::Method(
          151, u"DataServiceGoodsEdited", u"ds20_создатьтоварпоштрихкодусредактированием",
          [](Self& self, Variant& barcode) { return self.DataServiceGoods(barcode.ToText(), nullptr); }),
      // The document exchange's platform and configuration functions.
      Row::Method(402, u"HttpConnection", u"получитьhttpсоединениетиллон",
                  [](Self&, Args args) { return ConfigurationConnection(args); }),
      Row::Method(403, u"HttpRequest", u"получитьhttpзапростиллон",
                  [](Self&, Args args) { return ConfigurationRequest(args); }),
      Row::Method(404, u"UrlStructure", u"структураurl",
                  [](Self&, const QString& url) { return UrlStructure(url); }),
      Row::Method(405, u"EncodeUrlFull", u"encodeurlfull",
                  [](Self&, const Variant& value) { return EncodeUrlFull(value); }),
      Row::Method(406, u"ClientPlatformVersion", u"получитьверсиюплатформынаклиенте",
                  [](Self& self) { return self.stand_->GetShop().exchange.platform_version; }),
      Row::Method(407, u"CompareVersions", u"сравнитьверсииконфигураций",
                  [](Self&, const QString& a, const QString& b) { return CompareVersions(a, b); }),
      Row::Method(408, u"ComObject", u"глcomобъект",
                  [](Self& self, const QString& prog_id) { return ComObject(self.stand_, prog_id); }),
      Row::Method(417, u"Catalogs", u"Справочники", [](Self& self) { return Catalogs(self.stand_); }),
      Row::Method(419, u"Documents", u"Документы", [](Self& self) { return Documents(self.stand_); }),
      Row::ReadOnly(420, u"DocumentWriteMode", u"РежимЗаписиДокумента", [](Self&) { return WriteModes(); }),
      Row::Method(421, u"FormattedRequisite", u"получитьформатированноезначениереквизитадокумента",
                  [](Self&, const Variant& value, const Variant&, const Variant&) {
                    return FormattedRequisite(value);
                  }),
      Row::Method(410, u"WinHttpObject", u"получитьобъектwinhttp",
                  [](Self& self) { return WinHttpObject(self.stand_); }),
      Row::Method(411, u"HttpGet", u"http_отправитьgetзапрос",
                  [](Self&, const Variant& winhttp, const QString& url, const Variant& headers) {
                    return ConfigurationGet(winhttp, url, headers);
                  }),
      Row::Method(412, u"HttpRequest1C", u"http_отправитьзапрос1с",
                  [](Self&, const Variant& connection, const QString& method, const QString& base,
                     const QString& path, int, const Variant& headers) {
                    if (!connection.IsEmpty()) Raise(u"Неверный тип параметра: ожидается Неопределено");
                    return ConfigurationRequest1C(method, base, path, headers);
                  }),
      Row::Method(413, u"HttpPost", u"http_отправитьpostзапрос",
                  [](Self&, const Variant&, const QString& address, const QString& text, bool,
                     const Variant& parameters) { return ConfigurationPost(address, text, parameters); }),
      // The platform's folders and XML values, and the configuration's empty date and text of a
      // value, as the EGAIS exchange asks for them.
      Row::Method(200, u"CreateDirectory", u"СоздатьКаталог",
                  [](Self&, const QString& path) {
                    try {
                      MakeFolders(Slashed(path));
                    } catch (const Error&) {
                      Raise(u"Ошибка создания каталога: " + path);
                    }
                  }),
      // КопироватьФайл, with the shares that the shop file lets stand as folders.
      Row::Method(220, u"FileCopy", u"КопироватьФайл",
                  [](Self& self, const QString& source, const QString& target) {
                    CopyClientFile(self.stand_->GetShop().file, source, target);
                    self.stand_->Record(Format(u"КопироватьФайл: %s %s", source, target));
                  }),
      // ЗаписатьXML of a value under an element name: the element with the value's XML text; an
      // empty text gives an empty element. The stand knows only the form with a name.
      Row::Method(203, u"WriteXML", u"ЗаписатьXML",
                  [](Self&, const Variant& writer, const Variant& value, const std::optional<QString>& name) {
                    if (!name || name->isEmpty())
                      Raise(u"Стенд записывает значение XML только под именем элемента");
                    writer.Call(u"ЗаписатьНачалоЭлемента", *name);
                    const QString text = value.IsText() ? value.ToText() : XmlString(value);
                    if (!text.isEmpty()) writer.Call(u"ЗаписатьТекст", text);
                    writer.Call(u"ЗаписатьКонецЭлемента");
                  }),
      Row::Method(201, u"XMLString", u"XMLСтрока",
                  [](Self&, const Variant& value) { return XmlString(value); }),
      Row::ReadOnly(202, u"XMLNodeType", u"ТипУзлаXML", [](Self&) { return NewEnumeration(u"ТипУзлаXML"); }),
      Row::Method(204, u"EmptyDate", u"ПолучитьПустуюДату",
                  [](Self&) { return Variant(DateTime::Make(1, 1, 1)); }),
      Row::Method(205, u"ValueAsText", u"ВернутьЗначениеКакСтроку",
                  [](Self&, const Variant& value) { return PresentationOf(value); }),
      // A document requisite's value as the type of its code: 1 text, 2 number, 3 date, 4 Boolean
      // ("true", "Да", "1" or a number other than 0); `otherwise` when it does not read.
      Row::Method(206, u"TypedRequisite", u"ПолучитьТипизированноеЗначениеРеквизитаДокумента",
                  [](Self&, const Variant& value, int type, const Variant& otherwise) {
                    switch (type) {
                      case 1: return Variant(value.IsEmpty() ? QString() : PresentationOf(value));
                      case 2: return CommonNumber(value, otherwise);
                      case 3: return value.IsDate() ? value : otherwise;
                      case 4: {
                        if (value.IsBool()) return value;
                        if (value.IsNumber()) return Variant(value.ToCurrency() != Currency());
                        const QString text = value.IsText() ? Trim(value.ToText()) : QString();
                        return Variant(SameText(text, u"true") || SameText(text, u"Да") || text == u"1");
                      }
                      default: Raise(Format(u"Неизвестный тип реквизита: %d", type));
                    }
                  }),
      // "1.2.3.4" as Версия, Подверсия, Релиз and Сборка; missing parts are 0.
      Row::Method(207, u"VersionStructure", u"ПолучитьСтруктуруВерсия",
                  [](Self&, const QString& version) {
                    const QStringList parts = version.split(u'.');
                    std::array<Variant, 4> numbers;
                    for (size_t i = 0; i < numbers.size(); ++i)
                      numbers[i] = i < size_t(parts.size()) ? parts[i].toInt() : 0;
                    return Variant(Structure::Make(u"Версия, Подверсия, Релиз, Сборка"_s, numbers));
                  }),
  };
}

Variant GlobalContext::DataServiceGoods(const QString& barcode, Variant* error) {
  Shop& shop = stand_->GetShop();
  const auto entry = shop.data_service.find(barcode.toStdString());
  if (entry == shop.data_service.end()) {
    if (error) *error = u"Товар со штрихкодом " + barcode + u" не найден в дата-сервисе";
    return EmptyGoods();
  }
  shop.goods_items.push_back(GoodsFromJson(*entry));
  return shop.goods_items.back();
}

}  // namespace tillon::onec
