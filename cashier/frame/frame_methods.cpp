/*
 * Carries out methods directly in the frame: hex digests, the transaction journal, barcode and
 * marking code parsing, the start and end of a run, and the loading of external processings.
 * Arguments and results pass through the ArrayForm, while settings and helper procedures are
 * reached by name through DataAccess() and GlobalContext(). State that outlives a call sits
 * elsewhere: the journal in Component(), the list of loaded processings and the disk name in
 * cashier::Modules().
 */
#include "cashier/frame/frame_methods.h"

#include <array>

#include "cashier/compiled/document_exchange/exchange.h"
#include "cashier/compiled/egais/egais.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/marking/gs1.h"
#include "cashier/frame/component.h"
#include "cashier/frame/hex_digests.h"
#include "cashier/frame/transaction_journal.h"
#include "cashier/runtime/library.h"
#include "cashier/runtime/module_variables.h"
#include "cashier/runtime/shared_procedures.h"
#include "platform/core/text.h"

namespace tillon::tallix {
namespace {

// The main parts of the compiled modules, in the order they run; each module adds its own here.
constexpr std::array<void (*)(), 3> kMainParts{&cashier::checkoperation_goods_initglobalvar,
                                               &cashier::edofunctions_initglobalvar,
                                               &cashier::egaisfunctions_initglobalvar};

}  // namespace

void HmacSha256OfHexMethod(ArrayForm& call) { call.Result() = HmacSha256OfHex(call.Text(0), call.Text(1)); }

void Sha256OfHexMethod(ArrayForm& call) { call.Result() = Sha256OfHex(call.Text(0)); }

// The compiled check receives the digest as a callback, so it exercises the same Sha256OfHex that
// Sha256OfHexMethod uses.
void TestSha256Method(ArrayForm& call) {
  call.Result() = cashier::testsha256_стр([](const QString& hex) { return Sha256OfHex(hex); });
}

void KeepParametersMethod(ArrayForm&) {}

// Copies one transaction object, property by property, into a Transaction and writes it to the
// journal. The method sets no result.
void AddJournalTransactionMethod(ArrayForm& call) {
  const Variant& transaction = call.Value(0);
  const Variant data = DataAccess();
  // Anything but 1 in the archiving setting ends the call here, before a journal is created or a
  // folder looked up.
  if (!(data.Call(u"использоватьархивациютранзакций") == Variant(1))) return;

  std::unique_ptr<TransactionJournal>& journal = Component().journal;
  // The journal is created at the first archived transaction and kept in the component, so later
  // calls reuse the same object.
  if (!journal) journal = std::make_unique<TransactionJournal>();
  journal->Activate();
  // The folder is read again for each transaction; a blank archive folder falls back to the one
  // for external components.
  QString folder = data.Call(u"каталогархивациитранзакций").ToText();
  if (Trim(folder).isEmpty()) folder = data.Call(u"каталогвнешнихкомпонент").ToText();
  journal->SetFolder(folder);

  Transaction read;
  read.date = transaction.Get(u"дататранзакции").ToDate();
  read.pos_number = transaction.Get(u"номерпос").ToInt();
  read.check_number = transaction.Get(u"номерчека").ToInt();
  read.cashier_code = transaction.Get(u"кодкассира").ToInt();
  // The goods code stays text while the other codes become integers, so a textual code such as
  // 00012 keeps its leading zeros.
  read.goods_code = transaction.Get(u"кодтовара").ToText();
  read.section = transaction.Get(u"секция").ToInt();
  read.price = transaction.Get(u"цена").ToCurrency();
  read.quantity = transaction.Get(u"количество").ToCurrency();
  read.sum = transaction.Get(u"сумма").ToCurrency();
  read.type = transaction.Get(u"типтранзакции").ToInt();
  read.code = transaction.Get(u"код").ToInt();
  journal->Write(read);
}

// The module variable goes by reference, so a value the context's procedure assigns to it remains
// in cashier::Modules() for later calls.
void FlushDiskBufferMethod(ArrayForm&) {
  Variant& disk_name = cashier::Modules().имядискабазы;
  GlobalContext().Call(u"сброситьбуфердиска", ByRef(disk_name));
}

// Arguments 3 and 4 go in as local copies and come back after the check, whether the condition
// held or not.
void MaxQuantityHoldsMethod(ArrayForm& call) {
  cashier::Value rest = call.Value(3);
  cashier::Value maximum = call.Value(4);
  call.Result() = cashier::условиемаксимальногоколичестватоваравчекесоблюдено(call.Value(0), call.Value(1),
                                                                              call.Value(2), rest, maximum);
  call.Value(3) = rest;
  call.Value(4) = maximum;
}

// Reduces a scanned text to a goods barcode. Up to 13 characters it is taken as it is; a longer
// text is parsed as GS1 and replaced by the value of application identifier 01. If the parse is
// empty or has no such row, the whole trimmed text remains.
void ExtractBarcodeFromGs1Method(ArrayForm& call) {
  QString text = cashier::GenTrimAll(call.Text(0));
  if (text.size() > 13) {
    const Variant parsed = cashier::parsegs1(text);
    if (!parsed.IsEmpty()) {
      const Variant row = parsed.Call(u"найти", u"01", u"ai");
      if (!row.IsEmpty()) text = GlobalContext().Call(u"глФормат", row.Get(u"value"), u"ЧГ=;ЧН=").ToText();
    }
  }
  // Filling up depends on the setting and concerns short codes only: an eight-character code goes
  // to the helper with the width 13 and the filler 0, while one of 13 or more skips this step.
  if (DataAccess().Call(u"дополнятьштрихкод").ToBool() && text.size() < 13) {
    // ByRef needs a variable to refer to, hence the Variant; the new text is taken from the
    // helper's return value, not from this variable.
    Variant padded = text;
    text = GlobalContext().Call(u"дополнитьстрокуслева", ByRef(padded), 13, u"0").ToText();
  }
  call.Result() = text;
}

// A code that already holds a group separator is returned unchanged, so separators are not
// inserted a second time.
void AddMarkingSeparatorsMethod(ArrayForm& call) {
  const QString& code = call.Text(0);
  call.Result() = code.contains(QChar(cashier::kGroupSeparator)) ? code : cashier::adddelimitermc(code);
}

void ParseGs1Method(ArrayForm& call) { call.Result() = cashier::parsegs1(call.Text(0)); }

// A Null parse is turned into an empty value, so the compiled procedure meets a single form of a
// missing parse.
void BarcodeTypeMethod(ArrayForm& call) {
  const Variant& parse = call.Value(1);
  call.Result() = cashier::getbarcodetype_стр(call.Value(0), parse.IsNull() ? Variant() : parse);
}

void Tag1162ByMarkMethod(ArrayForm& call) {
  call.Result() = cashier::разобратьмаркупотипумаркировки(call.Text(0), call.Text(1), call.Value(2));
}

// Runs the initializers in the order of kMainParts. The result becomes true only after the last
// one returns, so an exception from any of them leaves it unset.
void RunMainPartsMethod(ArrayForm& call) {
  for (void (*main_part)() : kMainParts) main_part();
  call.Result() = true;
}

// ClearObjects runs first, being the argument: its number, cast to ExitKind, tells ReleaseMarker
// how the run ended.
void FreeObjectsMethod(ArrayForm&) { ReleaseMarker(static_cast<ExitKind>(cashier::ClearObjects())); }

// Creates an external processing or opens its form, returns it, then records its file in the
// epflist module variable. A failure to create it does not reach the caller as an exception: the
// result stays unset, and the message is shown only in debug mode.
void LoadExternalProcessingMethod(ArrayForm& call) {
  const Variant& path = call.Value(0);
  const Variant& form_name = call.Value(1);
  const Variant& form_parameters = call.Value(2);
  const Variant global = GlobalContext();
  const Variant processings = global.Get(u"внешниеобработки");
  const Variant session = global.Get(u"параметрысеанса");

  Variant object;
  try {
    // With managed forms the object is always created directly; the form name and parameters play
    // no part. Otherwise the name decides: Null creates the object, a blank text asks for a form
    // without naming one, and any other text asks for the form of that name.
    if (session.Get(u"тиллон5управляемыеформы").ToBool()) {
      object = processings.Call(u"создать", path, false);
    } else if (form_name.IsNull()) {
      object = processings.Call(u"создать", path);
    } else if (!Trim(form_name.ToText()).isEmpty()) {
      // Form parameters belong in the fourth place, so an empty Variant holds the third; without
      // parameters the shorter call is made.
      object = form_parameters.IsNull()
                   ? processings.Call(u"получитьформу", path, form_name)
                   : processings.Call(u"получитьформу", path, form_name, Variant(), form_parameters);
    } else {
      object = form_parameters.IsNull()
                   ? processings.Call(u"получитьформу", path)
                   : processings.Call(u"получитьформу", path, Variant(), Variant(), form_parameters);
    }
  } catch (const Error& error) {
    if (session.Get(u"режимотладки").ToBool()) global.Call(u"интерфошибка", error.Message());
    return;
  }
  // The result is set before the bookkeeping below, which serves only the list and the language
  // pack. An empty object is returned but not recorded.
  call.Result() = object;
  if (object.IsEmpty()) return;

  DataAccess().Call(u"загрузитьязыковойпакет", path);
  const Variant file = global.Call(u"NewObject", u"файл", path);
  const QString file_name = file.Get(u"имя").ToText();
  const QString folder_name = global.Call(u"NewObject", u"файл", file.Get(u"путь")).Get(u"имя").ToText();

  Variant& list_variable = cashier::Modules().epflist;
  const QString list = list_variable.IsEmpty() ? QString() : list_variable.ToText();
  // Each record has the form ;file;version;synonym;folder and a line break, for instance
  // ;a.epf;1.2.0;Scales;devices. The leading semicolon lets this search for ;a.epf; match the
  // first record too. The folder is not compared, so a file of the same name from elsewhere adds
  // no second record.
  if (list.contains(u";" + file_name + u";")) return;
  QString synonym;
  try {
    const bool is_form =
        global
            .Call(u"СравнитьДваЗначения", global.Call(u"получитьтипзначенияпеременной", object),
                  global.Call(u"получитьтиппоимени", u"Форма"))
            .ToBool();
    // A form has to be followed to its processing object, because the synonym is read from that
    // object's metadata. If any step fails, the file name stands in for the synonym.
    const Variant owner = is_form ? object.Get(u"обработкаобъект") : object;
    synonym = owner.Get(u"метаданные").Get(u"синоним").ToText();
  } catch (const Error&) {
    synonym = file_name;
  }
  QString version;
  try {
    // A processing that cannot answer this call is listed as version 0.0.0, so the record keeps
    // its number of fields.
    version = object.Call(u"получитьверсиювнешнейобработки").ToText();
  } catch (const Error&) {
    version = QStringLiteral("0.0.0");
  }
  list_variable = list + u";" + file_name + u";" + version + u";" + synonym + u";" + folder_name + u"\n";
}

// Asks the device's form about its driver and builds a substitute when that fails. A device
// without a form leaves the result unset.
void OutputDeviceDriverInfoMethod(ArrayForm& call) {
  const Variant& device = call.Value(0);
  const Variant form = device.Get(u"ссылканаформу");
  if (form.IsEmpty()) return;
  Variant answer;
  try {
    answer = form.Call(u"получитьинформациюодрайвере", device.Get(u"номерлу"));
  } catch (const Error&) {
    // the fallback below describes the device by its processing file
  }
  // An empty answer and a failed call are treated alike.
  if (answer.IsEmpty()) {
    answer = GlobalContext().Call(u"получитьструктуруинформацииодрайвере");
    QString type = device.Get(u"тип").ToText();
    // Cuts the four characters of the extension: Scales.epf becomes Scales. A type of four
    // characters or fewer becomes empty.
    type.chop(4);
    answer.Set(u"epf", type);
  }
  call.Result() = answer;
}

}  // namespace tillon::tallix
