/*
 * Connects the calls that 1C makes for EGAIS to the compiled procedures of the cashier namespace.
 * Each function takes its parameters from the ArrayForm by position, calls one procedure and,
 * except for the log writer, stores the answer in call.Result(). The accessor used for an index
 * fixes the type in which the procedure sees that parameter. No state is kept between calls, and
 * exceptions are not caught here but pass on to the caller.
 */
#include "cashier/frame/egais_methods.h"

#include "cashier/compiled/egais/cheque.h"
#include "cashier/compiled/egais/egais.h"

namespace tillon::tallix {

// Sets no result; the value is handed over as it is, without a conversion to text.
void EgaisWriteLogMethod(ArrayForm& call) { cashier::записатьлог(call.Value(0)); }

void EgaisErrorCodeMethod(ArrayForm& call) {
  call.Result() = cashier::егс_получитькодошибкипоописанию_инт(call.Text(0));
}

// Reads nothing from the call, so any parameters given are ignored.
void EgaisExchangeFolderMethod(ArrayForm& call) {
  call.Result() = cashier::получитькаталогфайловдляобменаданными_вар();
}

void EgaisLinkFileMethod(ArrayForm& call) {
  // Four texts, then an integer. EgaisFileByLinkMethod has the same layout, so a mix-up of the two
  // would compile without a warning.
  call.Result() = cashier::получитьфайлссылок_с_утм_вар(call.Text(0), call.Text(1), call.Text(2),
                                                        call.Text(3), call.Integer(4));
}

void EgaisLinkListMethod(ArrayForm& call) {
  // The procedure works on this variable, and the assignment after the call gives 1C the filters
  // as it left them. If the procedure throws, parameter 1 is not reassigned.
  cashier::Value filters = call.Value(1);
  call.Result() = cashier::обработатьфайлссылок_с_утм_и_получить_список_вар(call.Text(0), filters,
                                                                            call.Text(2), call.Boolean(3));
  call.Value(1) = filters;
}

void EgaisFileByLinkMethod(ArrayForm& call) {
  call.Result() = cashier::получитьфайлпоссылке_с_утм_вар(call.Text(0), call.Text(1), call.Text(2),
                                                          call.Text(3), call.Integer(4));
}

void EgaisFilesByLinksMethod(ArrayForm& call) {
  // Takes the list of links as a value in parameter 0, so the texts start at index 1 and the
  // integer is at 3, not at 4 as for a single link.
  call.Result() = cashier::получить_с_утм_файлыпоспискуссылок_вар(call.Value(0), call.Text(1), call.Text(2),
                                                                  call.Integer(3));
}

void EgaisDeleteLinkMethod(ArrayForm& call) {
  call.Result() = cashier::удалитьссылкунаутм_вар(call.Text(0), call.Text(1), call.Integer(2));
}

void EgaisFileByReplyIdMethod(ArrayForm& call) {
  // Eight parameters of four types: the value at index 5 sits between texts, and the texts at 4, 6
  // and 7 are easily swapped without the compiler noticing.
  call.Result() = cashier::получитьфайлизутм_по_идентификатору_вар(
      call.Text(0), call.Text(1), call.Integer(2), call.Boolean(3), call.Text(4), call.Value(5), call.Text(6),
      call.Text(7));
}

void EgaisDeleteActLinksMethod(ArrayForm& call) {
  call.Result() =
      cashier::удалитьссылкиотправкиакта_и_получениятикета_вар(call.Text(0), call.Text(1), call.Integer(2));
}

void EgaisWaybillLinksMethod(ArrayForm& call) {
  call.Result() = cashier::получитьспискиссылокнаттн_и_спрб_вар(call.Value(0));
}

void EgaisCertificateParametersMethod(ArrayForm& call) {
  call.Result() = cashier::получитьтаблпараметровсправокб_вар(call.Value(0));
}

void EgaisWaybillPairsMethod(ArrayForm& call) {
  // Both inputs are plain values; neither is assigned back by this function.
  call.Result() = cashier::получитьсвязкиттн_и_спрб_вар(call.Value(0), call.Value(1));
}

void EgaisFilterWaybillsMethod(ArrayForm& call) {
  call.Result() = cashier::отфильтроватьполученныеттн_вар(call.Value(0), call.Value(1));
}

void EgaisValueTreeMethod(ArrayForm& call) {
  call.Result() = cashier::чтениемногоуровневогофайлаxml_в_деревозначений_вар(call.Text(0));
}

void EgaisParseWaybillMethod(ArrayForm& call) {
  // The first two parameters stay untyped and only the last two are read as text.
  call.Result() = cashier::разобратьфайлттн_вар(call.Value(0), call.Value(1), call.Text(2), call.Text(3));
}

void EgaisActConfirmationMethod(ArrayForm& call) {
  call.Result() =
      cashier::егс_проверитьподтверждениеактасостороныегаис_вар(call.Text(0), call.Text(1), call.Integer(2));
}

void EgaisActMethod(ArrayForm& call) {
  call.Result() = cashier::оформитьактподтвержденияотказарасхождения_вар(call.Text(0), call.Value(1));
}

void EgaisSendChequeMethod(ArrayForm& call) {
  // The date, the integer and the flag are read through typed accessors; parameters 0, 1 and 5 are
  // passed untyped.
  call.Result() = cashier::createandsendcheque(call.Value(0), call.Value(1), call.Date(2), call.Integer(3),
                                               call.Boolean(4), call.Value(5));
}

void EgaisCancelChequeMethod(ArrayForm& call) {
  // Parameter 2 goes through GenString, which makes a separate string of it, while the two numbers
  // before it are read as integers.
  call.Result() = cashier::cancelcheque(call.Integer(0), call.Integer(1), cashier::GenString(call.Value(2)),
                                        call.Value(3));
}

void EgaisDataTransferMethod(ArrayForm& call) {
  call.Result() = cashier::передатьданные_в_егаис_вар(call.Value(0));
}

void EgaisProductQueryMethod(ArrayForm& call) {
  call.Result() = cashier::отправитьзапросегаис_товарпокодуегаис_v2_вар(call.Value(0), call.Value(1));
}

void EgaisProductReferenceMethod(ArrayForm& call) {
  call.Result() = cashier::разобратьфайлсправочникаалкогольнойпродукции_v2_вар(call.Text(0));
}

void EgaisStampReplyMethod(ArrayForm& call) {
  call.Result() = cashier::разобратьфайлакцизныхмарок_вар(call.Text(0));
}

void EgaisInventoryReceiptMethod(ArrayForm& call) {
  call.Result() = cashier::разобратьфайлквитанцииорегистрациипоактуинвентаризации_v2_вар(call.Text(0));
}

void EgaisCertificateByLinkMethod(ArrayForm& call) {
  // This method and the two after it share one shape, a text and then a value; only the procedure
  // called differs.
  call.Result() = cashier::получитьструктурусправкиб_вар(call.Text(0), call.Value(1));
}

void EgaisTicketByLinkMethod(ArrayForm& call) {
  call.Result() = cashier::получитьструктуруответаегаис_вар(call.Text(0), call.Value(1));
}

void EgaisUnknownByLinkMethod(ArrayForm& call) {
  call.Result() = cashier::получитьструктурунеизвестногоответаегаис_вар(call.Text(0), call.Value(1));
}

void EgaisCertificateAMethod(ArrayForm& call) {
  call.Result() = cashier::разобратьфайлсправкиа_v2_вар(call.Text(0));
}

void EgaisCertificateBMethod(ArrayForm& call) {
  call.Result() = cashier::разобратьфайлсправкиб_v2_вар(call.Text(0));
}

void EgaisLinksByReplyIdMethod(ArrayForm& call) {
  // Takes two texts and has no filters to hand back, unlike EgaisLinkListMethod, so the result is
  // all that this function stores.
  call.Result() = cashier::обработатьфайлссылок_с_утм_и_получитьссылкипоид_вар(call.Text(0), call.Text(1));
}

}  // namespace tillon::tallix
