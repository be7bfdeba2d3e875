#include "stands/onec/shop.h"

#include "platform/core/text.h"
#include "stands/onec/data_access.h"
#include "stands/onec/main_form.h"

namespace tillon::onec {
namespace {

using Json = Shop::Json;

QString Text(const Json& json) { return QString::fromStdString(json.get<std::string>()); }

// The register list's own columns.
const QStringView kRegisterColumns[] = {u"номер",         u"наименование", u"секции",       u"форма",
                                        u"типустройства", u"номерлу",      u"имяустройства"};
// What a register keeps of the open check, as the configuration's list has it.
const QStringView kRegisterCheckColumns[] = {u"сумма",
                                             u"суммабезскидки",
                                             u"суммаскидкипокупок",
                                             u"суммаклиента",
                                             u"суммаскидки",
                                             u"суммапредоплаты",
                                             u"суммагашениякредита",
                                             u"остатоккредита",
                                             u"видыоплаты",
                                             u"налоги",
                                             u"группыналогов",
                                             u"номерчека",
                                             u"штрихкодотложенногочека",
                                             u"печпредстроки",
                                             u"текстдлябанковскойкарты",
                                             u"штрихкодчека",
                                             u"дисконтнобонуснаякарта",
                                             u"скидкаокруглением",
                                             u"картавнешнегопроцессинга",
                                             u"текстсообщениядк",
                                             u"составчекаофд",
                                             u"суммаскидкиначекофд",
                                             u"признакспособарасчета",
                                             u"идентификаторпредоплаты",
                                             u"идентификаторкредита",
                                             u"суммагашениясертификата",
                                             u"таблицаслипов",
                                             u"qrкодчека"};
const QStringView kScalesColumns[] = {u"номер",       u"форма",         u"типустройства",
                                      u"номерлу",     u"имяустройства", u"обрабатыватьежесекундно",
                                      u"текстошибки", u"весполучен",    u"масса",
                                      u"признактары"};
const QStringView kSettingsColumns[] = {u"НомерСтроки", u"ИмяОбработки", u"ЛУ", u"ИмяУстройства",
                                        u"Параметры"};

std::shared_ptr<Structure> StructureOf(const Json& object) {
  auto structure = Structure::Make();
  for (const auto& [key, value] : object.items()) {
    structure->Insert(QString::fromStdString(key), FromJson(value));
  }
  return structure;
}

// {"table": [{column: value, ...}, ...]}: a value table whose columns are the rows' keys in the
// order first met.
std::shared_ptr<ValueTable> TableOf(const Json& rows) {
  auto table = ValueTable::Make();
  for (const Json& row : rows)
    for (const auto& [column, value] : row.items())
      if (!table->ColumnIndex(QString::fromStdString(column)))
        table->AddColumn(QString::fromStdString(column));
  for (const Json& row : rows) {
    const auto added = table->AddRow();
    for (const auto& [column, value] : row.items())
      (*added)[QString::fromStdString(column)] = FromJson(value);
  }
  return table;
}

}  // namespace

Variant FromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::boolean: return json.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      const int64_t number = json.get<int64_t>();
      if (number >= INT32_MIN && number <= INT32_MAX) return static_cast<int32_t>(number);
      return number;
    }
    case Json::value_t::number_float: return json.get<double>();
    case Json::value_t::string: return Text(json);
    case Json::value_t::array: {
      VariantArray items;
      for (const Json& item : json) items.push_back(FromJson(item));
      return Array::Make(std::move(items));
    }
    case Json::value_t::object:
      if (json.size() == 1 && json.contains("currency")) return Currency::Parse(Text(json["currency"]), u'.');
      if (json.size() == 1 && json.contains("date")) {
        const auto moment = DateTime::TryParse(Text(json["date"]), u"yyyy-mm-ddThh:nn:ss");
        if (!moment) throw Error(u"Shop file: not a date: " + Text(json["date"]));
        return *moment;
      }
      if (json.size() == 1 && json.contains("table")) return TableOf(json["table"]);
      if (auto value = FormValueOfJson(json)) return *value;
      return StructureOf(json);
    default: throw Error(u"Shop file: a value of an unknown kind");
  }
}

Variant NewFigures(const Json& json) {
  const auto figures = Structure::Make();
  for (const QString& part : {u"продажа"_s, u"покупка"_s, u"возвратпродажи"_s, u"возвратпокупки"_s}) {
    const Variant values[] = {0, Variant(std::make_shared<Map>())};
    figures->Insert(part, Structure::Make(u"Количество,ВидыОплат"_s, values));
  }
  for (const QString& part : {u"внесение"_s, u"выплата"_s}) {
    const Variant values[] = {0, Currency()};
    figures->Insert(part, Structure::Make(u"Количество,Сумма"_s, values));
  }
  figures->Insert(u"необнуляемаясумма"_s,
                  Currency::Parse(QString::fromStdString(json.value("необнуляемаясумма", "0")), u'.'));
  figures->Insert(
      u"необнуляемаясумманаконецдня"_s,
      Currency::Parse(QString::fromStdString(json.value("необнуляемаясумманаконецдня", "0")), u'.'));
  figures->Insert(u"закрытаясмена"_s, 0);
  figures->Insert(u"номерсмены"_s, json.value("номерсмены", 1));
  return figures;
}

Shop::Shop(Stand&, const Json& file) : file(file) {
  try {
    const Json& metadata = file.at("metadata");
    metadata_name = Text(metadata.at("name"));
    metadata_version = Text(metadata.at("version"));
    connection_string = Text(file.value("connection_string", Json("")));
    launch_parameter = Text(file.value("launch_parameter", Json("")));
    settings = StructureOf(file.value("settings", Json::object()));
    const Json granted_rights = file.value("rights", Json::object());
    for (const auto& [right, granted] : granted_rights.items()) {
      rights[QString::fromStdString(right).toLower()] = granted.get<bool>();
    }
    const Json texts = file.value("language", Json::object());
    for (const auto& [number, text] : texts.items()) {
      language[StrToInt(QString::fromStdString(number))] = Text(text);
    }
    user = FromJson(file.value("user", Json()));
    own_user = user;
    open_shift_from = file.value("open_shift_from", 0);
    standalone_terminal = file.value("standalone_terminal", false);
    const Json answers = file.value("base_answers", Json::array());
    for (const Json& answer : answers) base_answers.push_back(answer.get<int>());
    const Json analogs = file.value("transaction_analogs", Json::object());
    for (const auto& [kind, analog] : analogs.items())
      transaction_analogs[StrToInt(QString::fromStdString(kind))] = analog.get<int>();
    granting_user = FromJson(file.value("granting_user", Json()));
    const Json kkms = file.value("registers", Json::array());
    registers = ValueTable::Make();
    // A row that the component adds has the typed columns' empty values, as the configuration's list
    // has.
    for (const QStringView column : kRegisterColumns) registers->AddColumn(column.toString());
    registers->AddColumn(u"протоколрегистрации"_s, {}, 0);
    registers->AddColumn(u"ошибкапечати"_s, {}, false);
    // The number of earlier lines still to be printed: empty until a print leaves some behind.
    if (!registers->ColumnIndex(u"печпредстроки")) registers->AddColumn(u"печпредстроки"_s);
    if (!registers->ColumnIndex(u"чекзакрыт")) registers->AddColumn(u"чекзакрыт"_s, {}, false);
    for (const QStringView column : kRegisterCheckColumns)
      if (!registers->ColumnIndex(column)) registers->AddColumn(column.toString());
    for (const Json& kkm : kkms) {
      for (const auto& [column, value] : kkm.items()) {
        if (!registers->ColumnIndex(QString::fromStdString(column)))
          registers->AddColumn(QString::fromStdString(column));
      }
    }
    for (const Json& kkm : kkms) {
      const auto row = registers->AddRow();
      for (const auto& [column, value] : kkm.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    register_settings = ValueTable::Make();
    for (const QStringView column : kSettingsColumns) register_settings->AddColumn(column.toString());
    const Json settings_rows = file.value("register_settings", Json::array());
    for (const Json& settings_row : settings_rows) {
      const auto row = register_settings->AddRow();
      (*row)[u"НомерСтроки"] = register_settings->Count();
      for (const auto& [column, value] : settings_row.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    scales = ValueTable::Make();
    for (const QStringView column : kScalesColumns) scales->AddColumn(column.toString());
    scale_settings = ValueTable::Make();
    for (const QStringView column : kSettingsColumns) scale_settings->AddColumn(column.toString());
    const Json scale_rows = file.value("scale_settings", Json::array());
    for (const Json& scale_row : scale_rows) {
      const auto row = scale_settings->AddRow();
      (*row)[u"НомерСтроки"] = scale_settings->Count();
      for (const auto& [column, value] : scale_row.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    scanners = ValueTable::Make();
    for (const QStringView column : {u"номер", u"форма", u"типустройства", u"имяустройства", u"текстошибки"})
      scanners->AddColumn(column.toString());
    scanner_settings = ValueTable::Make();
    for (const QStringView column : kSettingsColumns) scanner_settings->AddColumn(column.toString());
    const Json scanner_rows = file.value("scanner_settings", Json::array());
    for (const Json& scanner_row : scanner_rows) {
      const auto row = scanner_settings->AddRow();
      (*row)[u"НомерСтроки"] = scanner_settings->Count();
      for (const auto& [column, value] : scanner_row.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
    verification_methods = ValueTable::Make();
    for (const QStringView column : {u"типустройства", u"имяустройства"})
      verification_methods->AddColumn(column.toString());
    processings = file.value("processings", Json::object());
    const Json peers = file.value("exchange", Json::object());
    exchange.session_offset = peers.value("session_offset", exchange.session_offset);
    exchange.platform_version =
        Text(peers.value("platform_version", Json(exchange.platform_version.toStdString())));
    exchange.crypto_provider = peers.value("crypto_provider", true);
    exchange.winhttp = peers.value("winhttp", true);
    exchange_catalogs = peers.value("catalogs", Json::object());
    exchange_documents = peers.value("documents", Json::array());
    exchange_refuse_write = peers.value("refuse_write", false);
    const Json gismt_tokens = peers.value("gismt_tokens", Json::object());
    for (const auto& [key, token] : gismt_tokens.items())
      exchange.gismt_tokens[QString::fromStdString(key)] = Text(token);
    const Json register_certificates = peers.value("certificates", Json::object());
    for (const auto& [number, certificate] : register_certificates.items())
      exchange.certificates[StrToInt(QString::fromStdString(number))] = FromJson(certificate);
    const Json stored_certificates = peers.value("store", Json::array());
    for (const Json& stored : stored_certificates)
      exchange.store.push_back({Text(stored.at("certificate")), Text(stored.at("key")),
                                Text(stored.value("chain", Json(""))), Text(stored.value("pin", Json("")))});
    session = StructureOf(file.value("session", Json::object()));
    database_disk = Text(file.value("database_disk", Json("/")));
    base_settings = Structure::Make();
    const Json figure_rows = file.value("figures", Json::object());
    for (const auto& [key, value] : figure_rows.items())
      figures[StrToInt(QString::fromStdString(key))] = NewFigures(value);

    goods = ValueTable::Make();
    const Json goods_rows = file.value("goods", Json::array());
    for (const Json& good : goods_rows) {
      for (const auto& [column, value] : good.items()) {
        if (value.is_structured()) continue;
        if (!goods->ColumnIndex(QString::fromStdString(column)))
          goods->AddColumn(QString::fromStdString(column));
      }
    }
    for (const Json& good : goods_rows) {
      const auto row = goods->AddRow();
      for (const auto& [column, value] : good.items()) {
        if (value.is_structured()) continue;
        (*row)[QString::fromStdString(column)] = FromJson(value);
      }
      goods_items.push_back(GoodsFromJson(good));
    }
    weight_barcodes = file.value("weight_barcodes", Json::array());
    discount_cards = file.value("discount_cards", Json::array());
    gift_cards = file.value("gift_cards", Json::array());
    certificates = file.value("certificates", Json::array());
    data_service = file.value("data_service", Json::object());
    gs1_identifiers = ValueTable::Make();
    for (const QStringView column : {u"AI", u"name", u"point", u"maxlength", u"minlength", u"datatype"})
      gs1_identifiers->AddColumn(column.toString());
    const Json identifiers = file.value("gs1_identifiers", Json::array());
    for (const Json& identifier : identifiers) {
      const auto row = gs1_identifiers->AddRow();
      for (const auto& [column, value] : identifier.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }

    transactions = ValueTable::Make();
    for (const QStringView column : kTransactionColumns) transactions->AddColumn(column.toString());
    transactions->AddColumn(u"ДатаТранзакции"_s);
    transactions->AddColumn(u"КодКассира"_s);
    journal = ValueTable::Make();
    journal->AddColumn(u"КодТранзакции"_s);
    for (const QStringView column : kJournalColumns) journal->AddColumn(column.toString());
    // Transactions written before the stand started ("journal"), each numbered by its place.
    const Json written = file.value("journal", Json::array());
    for (const Json& transaction : written) {
      const auto row = journal->AddRow();
      (*row)[u"КодТранзакции"] = journal->Count();
      for (const auto& [column, value] : transaction.items())
        (*row)[QString::fromStdString(column)] = FromJson(value);
    }
  } catch (const Json::exception& error) {
    throw Error(u"Shop file: " + QString::fromUtf8(error.what()));
  }
}

}  // namespace tillon::onec
