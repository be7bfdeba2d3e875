// The error code table, the event log, the date stamp and the exchange directory.
#include "cashier/compiled/egais/frame.h"
#include "cashier/runtime/module_variables.h"

namespace tillon::cashier {
namespace {

// Supplies what the EGAIS exchange code shares: numeric codes for error names, the exchange
// directory, the event log entry and the current date. Names and codes are paired in a constant
// array, which is copied on first use into a structure kept among the module variables and read
// from there afterwards. The directory function shows how the parts combine: on failure it looks
// up a code, fills the result for the caller and a separate record for the log.
struct ErrorName {
  int32_t code;
  const char16_t* name;
};

// clang-format off
constexpr ErrorName kErrorCodes[] = {
    {1, u"ПараметрыПодключенияНеНайдены"}, {2, u"ОшибкаСозданияКаталога"}, {3, u"НеЗаданХост"},
    {4, u"ОшибкаСозданияHTTP_Соединения"}, {5, u"ОшибкаПолученияОтветаПоHTTP_Запросу"},
    {6, u"ОшибкаДоступа_к_УТМ_Серверу"}, {7, u"ОшибкаЧтенияXMLФайла"}, {8, u"ОшибкаУдаленияСсылкиНаУТМ_Сервере"},
    {9, u"ФайлНаСервереУТМ_по_СсылкеНеНайден"}, {10, u"ВФайлеНеНайденНомерТТН"}, {11, u"ОшибочныйКод_в_ФайлеТТН"},
    {12, u"НеНайденыПодходящиеПоФильтруТТН"}, {13, u"ВФайлеТТН_НеНайденУзел"},
    {14, u"ВФайлеТТН_НеУказанFSRAR_Отправителя"}, {15, u"ВФайлеТТН_ПустойНомерТТН"},
    {16, u"ВФайлеТТН_ПустаяДатаСоставленияТТН"}, {17, u"ВФайлеТТН_ПустаяДатаОтгрузкиПродукции"},
    {18, u"ФайлТТН_НеСодержитИнформацию_о_Товарах"}, {19, u"ВФайлеСправкиБ_НеНайденУзел"}, {20, u"ОшибочныйТипАкта"},
    {21, u"ОшибкаЗаписиАкта"}, {22, u"ОшибкаЗаписиАктаВФорматеUTF"}, {23, u"ОшибкаЗаписиАктаВФорматеUTF_без_BOM"},
    {24, u"ОшибкаФормированияДереваЗначенийФайлаПодписи"}, {25, u"ВФайлеПодписи_НеНайденУзел"},
    {26, u"ВФайлеПодписиПолеURL_Пустое"}, {27, u"ВФайлеПодписиПолеSIGN_Пустое"},
    {28, u"НеНайденыСсылкиДляУдаленияЗапросаНаОтправкуАкта"}, {29, u"НеЗаполненИдентификаторТТН_в_ЕГАИС"},
    {30, u"НеЗаполненFSRAR_ID"}, {31, u"НеЗаполненНомерТТН"}, {32, u"ПустойИдентификаторСсылки"},
    {33, u"НеНайденыСсылкиНаTicket"}, {34, u"НеНайденУзел"}, {35, u"АктНеПринят_в_ЕГАИС"}, {36, u"ФильтрНеПодошел"},
    {37, u"НекритичнаяОшибкаФайлаТТН"}, {38, u"ОшибкаРазбораУзлаКонтрагента"}, {39, u"ВФайлеXML_НеНайденУзел"},
    {40, u"ОшибкиПолученияПараметровСправокБ"}, {41, u"ОшибкиПолученияПараметровТТН"},
    {42, u"ДляТТН_не_найденаСправкаБ"}, {43, u"ДляТТН_НайденоНесколькоСправокБ"},
    {44, u"ОшибкиПроверкиXMLФайлаПоФильтру"}, {45, u"НекритичнаяОшибкаФайлаСправкиБ"}, {46, u"ОшибочныйТикет"},
    {47, u"ТикетСодержитОшибки"}, {48, u"ДокументНеПроведенВЕГАИС"}, {49, u"НеизвестныйСтатусАктаВЕГАИС"},
    {50, u"НаУТМ_НеНайденыСсылкиПоИдентификатору"}, {51, u"ОшибкаФормированияДереваЗначений"},
    {52, u"ОшибкаПолученияДанныхИзУзла"}, {53, u"НеправильныйТипЗапросаВЕГАИС"}, {54, u"НеЗаданИДСсылки"},
    {55, u"НеЗаданоИмяФайла"}, {56, u"НеЗаданУТМ"}, {57, u"НеЗаданРеквизит"}, {58, u"ОшибочныйТипДокумента"},
    {59, u"ВФайлеАктаПодтверждения_НеНайденУзел"}, {60, u"ВФайлеАктаПодтверждения_НеУказанFSRAR_Отправителя"},
    {61, u"ВФайлеАктаПодтверждения_ПустойНомер"}, {62, u"ВФайлеАктаПодтверждения_ПустаяДата"},
    {63, u"НекритичнаяОшибкаФайлаАктаПодтверждения"}, {64, u"ОшибкаЗаписиXMLФайла"},
    {65, u"ОшибкаПреобразованияСтрокиВЧисло"}, {66, u"ОшибкаПреобразованияСтрокиВДату"},
    {101, u"ЗапросНаМодерации"}, {102, u"ЗапросОтклонен"}, {103, u"ЗапросСОшибкой"}, {104, u"СистемныйСбойГИСМ"},
    {105, u"НеЗаполненGLN"}, {106, u"НеЗаполненОбязательныйРеквизит"}, {107, u"НеверныйЗапрос"},
    {108, u"ОшибкаСозданияДокумента"},
};
// clang-format on

// The module's table, built once the module variables are cleared.
const Value& ErrorCodes() {
  // This is a reference to the module variable, so the structure assigned below outlives the call.
  // Once the variables are cleared it is Empty again and the next call rebuilds it.
  Value& table = Modules().egaiserrorcodes;
  if (table.IsEmpty()) {
    table = NewObject(u"структура");
    // The names become structure keys and must stay unique, since inserting an existing key
    // replaces its value and the earlier code would be lost.
    for (const ErrorName& error : kErrorCodes)
      table.Call(u"вставить", QString::fromUtf16(error.name), error.code);
  }
  return table;
}

}  // namespace

// A name outside the table gives -999, which no entry uses: НеЗаданХост returns 3, a misspelt name
// -999.
int32_t егс_получитькодошибкипоописанию_инт(const QString& name) {
  const Value& table = ErrorCodes();
  if (!GenToBoolean(table.Call(u"свойство", name))) return -999;
  Value code;
  // The same platform method is called again with a second argument, through which it hands back
  // the stored value.
  table.Call(u"свойство", name, ByRef(code));
  return GenToInteger(code);
}

// A second name for the same lookup, so both give equal codes.
int32_t получитькодошибкипоописанию_инт(const QString& name) {
  return егс_получитькодошибкипоописанию_инт(name);
}

// Composes a path under the platform's temporary directory, creates it and returns it trimmed. A
// failed creation is reported in the result and not thrown.
Value получитькаталогфайловдляобменаданными_вар() {
  const Value result = egais::NewResult({{u"КаталогФайлов", QString()}});
  const Value log = egais::NewLogRecord();
  const Value global = AppDispatch();
  QString path = GenString(global.Call(u"каталогвременныхфайлов")) + u"EGAIS\\";
  // The path is adapted after the EGAIS part and its backslash were added, so that the piece
  // written here in Windows form is converted as well.
  path = GenString(
      global.Get(u"альтернативныефункциинасервере").Call(u"адаптироватьописаниепутиподтекос", path));
  try {
    global.Call(u"создатькаталог", path);
  } catch (const Error& error) {
    const int32_t code = получитькодошибкипоописанию_инт(u"ОшибкаСозданияКаталога"_s);
    // The caller's text names the directory, while the log gets the platform's own error message.
    egais::Fail(result, code,
                u"Ошибка получения каталога файлов для обмена данными: возможно, каталог \"" + path +
                    u"\" недоступен для записи");
    // The flag has to be set before the record is handed over, as the log function drops records
    // without it.
    egais::Put(log, u"ЭтоОшибка", true);
    egais::Put(log, u"ОписаниеОшибки",
               u"Ошибка получения каталога файлов для обмена данными: " + error.Message());
    egais::Put(log, u"КодОшибки", code);
    egais::Put(log, u"КраткоеОписаниеОшибки", u"ОшибкаСозданияКаталога"_s);
    записатьлог(log);
    return result;
  }
  egais::Succeed(result);
  egais::Put(result, u"КаталогФайлов", GenTrimAll(path));
  return result;
}

QString егс_обработатькаталогфайлов_стр(const QString& folder) {
  QString trimmed = GenTrimAll(folder);
  const QString separator =
      GenString(AppDispatch().Get(u"альтернативныефункциинасервере").Call(u"символразделенияпапоквпути"));
  if (GenRight(trimmed, 1) != separator) trimmed += separator;
  return trimmed;
}

// Writes errors only. Code 2 with the name ОшибкаСозданияКаталога gives the event
// ЕГАИС:ОшибкаСозданияКаталога and a comment that starts with [2].
void записатьлог(const Value& record) {
  if (!GenToBoolean(record.Get(u"ЭтоОшибка"))) return;
  const QString comment = u"[" + GenString(GenToInteger(record.Get(u"КодОшибки"))) + u"] " +
                          GenString(record.Get(u"ОписаниеОшибки"));
  const QString event = u"ЕГАИС:" + GenString(record.Get(u"КраткоеОписаниеОшибки"));
  const Value global = AppDispatch();
  // The two omitted arguments are the platform's metadata object and data, which keeps the comment
  // in fifth place.
  global.Call(u"записьжурналарегистрации", event, global.Get(u"уровеньжурналарегистрации").Get(u"ошибка"),
              kOmitted, kOmitted, comment);
}

// In automatic-test mode the date is fixed at 25 May 2018, so documents stamped with it come out
// the same on each run.
DateTime получитьтекущуюдату_дат() {
  const Value global = AppDispatch();
  if (GenToBoolean(global.Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования")))
    return GenTextToDate(u"20180525"_s);
  return global.Call(u"текущаядата").ToDate();
}

}  // namespace tillon::cashier
