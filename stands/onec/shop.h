// The cashier configuration's data: the workplace's settings, rights, user, registers, goods, the
// interface texts, the open check's temporary transactions and the journal. Read from the shop
// file; what the component changes stays for the life of the stand.
#pragma once

#include <deque>

#include <set>

#include <nlohmann/json.hpp>

#include "platform/io/http.h"
#include "stands/onec/exchange_services.h"
#include "stands/onec/registration.h"
#include "stands/onec/value_table.h"

namespace tillon::onec {

class Stand;

class Shop {
 public:
  using Json = nlohmann::ordered_json;

  // Raises Error for a part of the file that does not read.
  Shop(Stand& stand, const Json& file);

  // тиллон5_dataaccess. It keeps the stand alive.
  ObjectPtr DataAccess(std::shared_ptr<Stand> stand);

  // The shop file as it was read: the main form's layout reads its part on every call.
  const Json file;
  QString metadata_name;
  QString metadata_version;
  QString connection_string;
  QString launch_parameter;
  // Readable and writable members of the data module, by name blind to case.
  std::shared_ptr<Structure> settings;
  std::map<QString, bool> rights;  // keys in lower case
  std::map<int, QString> language;
  Variant user;
  // The user who grants a right that праводоступно is asked to confirm ("granting_user"); Empty
  // when the cashier holds every right granted.
  Variant granting_user;
  Variant own_user;  // the shop file's user, whom установитьтекущегопользователя may bring back
  // The register list списокккм: a row a register, with номер and секции from the file and the
  // fields that a register's initialisation fills.
  std::shared_ptr<ValueTable> registers;
  // таблицанастроекккм: НомерСтроки, ИмяОбработки, ЛУ, ИмяУстройства, Параметры.
  std::shared_ptr<ValueTable> register_settings;
  // списоквесов and таблицанастроеквесов, the same for the scales.
  std::shared_ptr<ValueTable> scales;
  std::shared_ptr<ValueTable> scale_settings;
  // списоксканеров and таблицанастроексканеров.
  std::shared_ptr<ValueTable> scanners;
  std::shared_ptr<ValueTable> scanner_settings;
  // списокспособовверификации: a row a verification method initialised.
  std::shared_ptr<ValueTable> verification_methods;
  // The processing files of the external-components folder, by path below it ("FPrinters/x.epf").
  Json processings = Json::object();
  // параметрысеанса.
  std::shared_ptr<Structure> session;
  // The accumulated figures of each register that has them, by the key the module is asked with.
  std::map<int, Variant> figures;
  // The registers whose shift the data module opened, by their place in the list.
  std::set<int> open_shifts;
  // The journal code from which the open shift runs ("open_shift_from"); earlier ones lie in closed
  // shifts.
  int open_shift_from = 0;
  // What отт_обработатьрезультатвыполнения answers for the reads of the shared base, in turn
  // ("base_answers"); 0 once they are used up.
  std::deque<int> base_answers;
  // получитьаналогитиповтранзакций: a transaction type and the type it counts as
  // ("transaction_analogs").
  std::map<int, int> transaction_analogs;
  // The basic type that `type` stands for: its analog, or itself without one.
  int BasicType(int type) const {
    const auto it = transaction_analogs.find(type);
    return it == transaction_analogs.end() ? type : it->second;
  }
  // The disk of the information base, which сброситьбуфердиска flushes when given none.
  QString database_disk;
  // The processings whose language files загрузитьязыковойпакет loaded, in order.
  QStringList language_packs;
  // отт_установитьнастройкубд's settings of the shared transaction table.
  std::shared_ptr<Structure> base_settings;
  // The attributes written to the information register, in order.
  QStringList saved_attributes;
  std::shared_ptr<ValueTable> goods;
  // The same goods as catalogue items, which registration reads and may change.
  std::vector<std::shared_ptr<CatalogItem>> goods_items;
  // The kinds of weight barcodes, as получитьвесовыештрихкода gives them.
  Json weight_barcodes = Json::array();
  // Discount cards, gift-card kinds and certificate kinds of the shop file, as 1C values.
  Json discount_cards = Json::array();
  Json gift_cards = Json::array();
  Json certificates = Json::array();
  // The goods that the Data Service knows by barcode, as the shop file gives goods.
  Json data_service = Json::object();
  // The configuration's description of the GS1 application identifiers: AI, name, point,
  // maxlength, minlength, datatype.
  std::shared_ptr<ValueTable> gs1_identifiers;
  // Whether the goods cache for a barcode search is open.
  bool search_cache = false;
  // Whether the input devices are on (активироватьманипуляторы).
  bool devices_active = true;
  // The open check's temporary transactions; КодКассира is the code of the user who wrote each.
  std::shared_ptr<ValueTable> transactions;
  // The depth of начать / закончить. A write outside them is a change of its own, which the
  // configuration's store commits at once.
  int changing_transactions = 0;
  // The permanent transactions, each with its КодТранзакции, from 1 on; the shop file's "journal"
  // gives those written before.
  std::shared_ptr<ValueTable> journal;
  // What the document exchange finds of 1C and the configuration ("exchange").
  ExchangeSettings exchange;
  // The catalogues типыдокумента and типыреквизитовдокумента ("document_types", "requisite_types":
  // items with code, prefix and requisites, or code, type and subtype) and the stored documents of
  // the kind Документ (ref, type, deleted, requisites of code and value), from "exchange".
  Json exchange_catalogs = Json::object();
  Json exchange_documents = Json::array();
  // The last number given to a new document or reference, and whether writing a document is refused
  // ("refuse_write").
  int exchange_numbers = 0;
  bool exchange_refuse_write = false;
  // The requests that the Windows HTTP objects sent, in order.
  std::vector<HttpRequest> exchange_requests;
  // Whether the shop takes cards on a standalone terminal ("standalone_terminal"): the bank card is
  // then paid without the payment manager, under an RRN of the stand's own.
  bool standalone_terminal = false;
  // Why the payment manager could not be made ready, when the last try failed: a card payment then
  // fails with that text.
  std::optional<QString> payment_manager_failure;
};

// A value of the shop file: null, Booleans, numbers, texts, arrays (Массив), objects (Структура),
// {"currency": "10.50"} and {"date": "2024-02-29T13:05:00"}.
Variant FromJson(const Shop::Json& json);

// Accumulated figures as the data module keeps them: the four check types with Количество and a
// map ВидыОплат, внесение and выплата with Количество and Сумма, the grand totals, the shift
// number. `json` may give номерсмены, необнуляемаясумма and необнуляемаясумманаконецдня.
Variant NewFigures(const Shop::Json& json);

}  // namespace tillon::onec
