/*
 * Bridges registered calls to the compiled exchange procedures: each method takes its arguments
 * from the call by position, hands them on and stores the answer as the call's result. The Ds20
 * methods and the HMAC authorization also pass the workplace's identity, built anew by
 * ThisWorkplace; the remaining methods work from the call's arguments alone. No state is kept here
 * between calls.
 */
#include "cashier/frame/exchange_methods.h"

#include "cashier/compiled/document_exchange/data_service.h"
#include "cashier/compiled/document_exchange/exchange.h"
#include "cashier/compiled/document_exchange/marking_system.h"
#include "cashier/frame/cloud_processor.h"
#include "cashier/frame/hex_digests.h"
#include "platform/core/text.h"

namespace tillon::tallix {
namespace {

// The workplace's identity, as the cloud exchange's settings keep it, read afresh for each call.
QString получитьуникальныйидентификационныйномер_стр() { return CloudSettings::Load().workplace_id; }
// Upper case affects only the text of the key: the digest functions read hex digits of either
// case, so the bytes behind it stay the same.
QString получитьhexключ_стр() { return CloudSettings::Load().workplace_key.toUpper(); }

// Bundles the identity with both digest functions as callbacks, so the compiled procedures that
// receive it can hash without calling the frame's digest code by name.
cashier::Workplace ThisWorkplace() {
  return {.uin = получитьуникальныйидентификационныйномер_стр(),
          .key = получитьhexключ_стр(),
          .sha256 = [](const QString& hex) { return Sha256OfHex(hex); },
          .hmac_sha256 = [](const QString& key, const QString& hex) { return HmacSha256OfHex(key, hex); }};
}

}  // namespace

void Ds20CheckLinkMethod(ArrayForm& call) {
  call.Result() = cashier::проверитьсвязь_вар(ThisWorkplace(), call.Boolean(0), call.Text(1), call.Text(2));
}

void Ds20GoodsArrayMethod(ArrayForm& call) {
  call.Result() = cashier::получитьмассивтоваровпоштрихкоду_вар(ThisWorkplace(), call.Text(0), call.Text(1));
}

// Argument 1 is output only: the procedure works on a local that starts empty, so what the caller
// passed there is not seen. It is written back after the call returns, which leaves the argument
// unchanged if the call throws.
void Ds20GoodsDataMethod(ArrayForm& call) {
  cashier::Value goods;
  call.Result() = cashier::получитьданныепоштрихкоду_вар(ThisWorkplace(), call.Text(0), goods, call.Text(2));
  call.Value(1) = goods;
}

void HmacAuthorizationMethod(ArrayForm& call) {
  call.Result() = cashier::gethmacauthorization_стр(ThisWorkplace(), call.Text(0), call.Text(1), call.Text(2),
                                                    call.Text(3), call.Text(4), call.Boolean(5));
}

void GismtCreateDocumentMethod(ArrayForm& call) {
  call.Result() =
      cashier::создатьдокумент_вар(call.Text(0), call.Text(1), call.Text(2), call.Text(3), call.Value(4));
}

// Shares its compiled procedure with EdoDocumentStatusMethod; the literal in third place tells the
// two systems apart, and only this one forwards a third argument of the caller.
void GismtDocumentStatusMethod(ArrayForm& call) {
  call.Result() =
      cashier::получитьстатусдокумента_вар(call.Text(0), call.Integer(1), u"ГИСМТ"_s, call.Text(2));
}

// Takes two arguments, so the last place of the shared procedure gets an empty text.
void EdoDocumentStatusMethod(ArrayForm& call) {
  call.Result() =
      cashier::получитьстатусдокумента_вар(call.Text(0), call.Integer(1), u"ЭДОLite"_s, QString());
}

void EdoClarificationMethod(ArrayForm& call) {
  call.Result() = cashier::отправитьзапроснауточнение_вар(call.Text(0), call.Text(1), call.Integer(2));
}

void EdoAcceptanceMethod(ArrayForm& call) {
  call.Result() = cashier::отправитьзапроснаутверждение_вар(call.Text(0), call.Value(1), call.Text(2),
                                                            call.Text(3), call.Boolean(4), call.Boolean(5),
                                                            call.Value(6), call.Integer(7));
}

void EdoDiscrepancyMethod(ArrayForm& call) {
  call.Result() = cashier::проверитьналичиерасхожденийвдокументе_вар(call.Value(0));
}

void EdoDocumentsByFilterMethod(ArrayForm& call) {
  call.Result() = cashier::получитьдокументыпофильтру_вар(call.Value(0), call.Value(1));
}

// Argument 2 is read as a plain value and made text by GenString here, while argument 3 comes as
// text from the call itself.
void GismtCodeStatusesMethod(ArrayForm& call) {
  call.Result() = cashier::получитьстатусыкодовмаркировки(
      call.Value(0), call.Value(1), cashier::GenString(call.Value(2)), call.Text(3), call.Value(4));
}

// The argument order differs from GismtCodeStatusesMethod: the second one is a flag here, and
// there is no fifth, so the two methods cannot be exchanged by position.
void GismtOlderCodeStatusesMethod(ArrayForm& call) {
  call.Result() = cashier::удалить_получитьстатусыкодовмаркировки(
      call.Value(0), cashier::GenToBoolean(call.Value(1)), call.Value(2), call.Text(3));
}

void GismtPlaceStatusesMethod(ArrayForm& call) {
  call.Result() = cashier::получитьстатусыместосуществлениядеятельности(
      cashier::GenToBoolean(call.Value(0)), call.Value(1), call.Value(2), call.Value(3), call.Value(4),
      call.Value(5));
}

}  // namespace tillon::tallix
