// The video-control adapter: what happens at the cash desk, passed to the surveillance system
// through one processing of the "VideoControl\" folder. The processing tells its protocol version:
// at 0 it receives the receipt as print arrays laid out from a check template of its own; from 1 on
// typed events with their values; at 2 also named events of any kind.
//
// An event never stops the cashier: a failed event call is only written to the event log, and when
// no processing is loaded, or its version does not take the event, a sender returns without a call
// into 1C. Initialisation, settings and unloading report their failures to the cashier. All of it
// runs on 1C's calling thread.
//
//   vc_addbuy(3, quantity, price, sum, barcode, 0);  // a line added by the scanner
#pragma once

#include <span>

#include "cashier/compiled/devices/device_processing.h"

namespace tillon::cashier {

// Loads processing `name`; a processing loaded under that name already answers true at once, one
// under another name is unloaded first. The answer of the processing's инициализация as it was:
// true, false, or empty when it raised.
Value vc_init(const QString& name, const QString& parameters);
// The settings dialog of the loaded processing, or of the named one opened for this call alone.
// `settings` gets what the dialog left when it answers true.
Value vc_settings(const Value& name, Value& settings);
// Unloads the processing; true when none is loaded. A failed деинициализация keeps it loaded.
Value vc_done();
bool vc_isinited();

// The events, each a row of the table in video_control.cpp: the processing method named in the
// comment and the protocol version it needs.
enum class VideoEvent {
  kOpenCheck,  // ОткрытьЧек: sale, number, base check, prepayment, result code
  kAddBuy,     // ДобавитьПокупку: way, quantity, price, sum, barcode (its last 13), result
  kEditQuantOfBuy,  // ИзменитьКоличествоПокупки: line, result code
  kEditPriceOfBuy,  // ИзменитьЦенуПокупки: line, result code
  kStorno,          // Сторно: line, result code
  kReturnBuy,       // ВозвратПокупки
  kDiscountOnBuy,  // СкидкаНаПокупку: line, card code, false, {Тип, Процент, Сумма}
  kCalculation,          // Расчет
  kDiscountOnCheck,      // СкидкаНаЧек: subtotal, discount, card code
  kSubtotal,             // Подитог: subtotal, discount
  kPay,                  // Оплата: subtotal, discount, kind, sum, change, card code
  kPrintCheck,           // ПечатьЧека: subtotal, discount
  kCancelCheck,          // ОтменаЧека: way, subtotal, discount
  kOpenDrawer,           // ОткрытьЯщик
  kAutorization,         // Авторизация
  kDiscountCard,         // ДисконтнаяКарта
  kPrincCheckCopy,       // ПечатьКопииЧека
  kCashIncome,           // ВнесениеДенегВКассу
  kTotal,                // ПредварительныйИтог
  kReport,               // Отчет
  kPushCheck,            // ОтложитьЧек: subtotal
  kPopCheck,             // ПродолжитьОтложенныйЧек
  kScanOutOfCheck,       // СканированиеВнеЧека
  kShutdownPc,           // ВыключениеПК
  kShowSettings,         // ПоказатьНастройкиКассы
  kPrintCommodityCheck,  // ПечатьТоварногоЧека
  kSendEvent,            // ОтправитьСобытие: event name, data (version 2)
};

// How many values the event takes.
int VideoEventArity(VideoEvent event);
// Whether a processing is loaded whose version takes the event. Asks nothing of 1C.
bool VideoEventTaken(VideoEvent event);
// Sends copies of `values`, as many as the event takes: whatever the processing does to them stays
// inside the call.
void SendVideoEvent(VideoEvent event, std::span<const Value> values);

template <VideoEvent event, class... Values>
void SendVideo(const Values&... values) {
  const Value copies[] = {Value(values)..., Value()};
  SendVideoEvent(event, std::span<const Value>(copies, sizeof...(Values)));
}

// The senders by their names, for the cashier's own procedures.
template <class... V>
void vc_opencheck(const V&... v) {
  SendVideo<VideoEvent::kOpenCheck>(v...);
}
template <class... V>
void vc_addbuy(const V&... v) {
  SendVideo<VideoEvent::kAddBuy>(v...);
}
template <class... V>
void vc_editquantofbuy(const V&... v) {
  SendVideo<VideoEvent::kEditQuantOfBuy>(v...);
}
template <class... V>
void vc_editpriceofbuy(const V&... v) {
  SendVideo<VideoEvent::kEditPriceOfBuy>(v...);
}
template <class... V>
void vc_storno(const V&... v) {
  SendVideo<VideoEvent::kStorno>(v...);
}
template <class... V>
void vc_returnbuy(const V&... v) {
  SendVideo<VideoEvent::kReturnBuy>(v...);
}
template <class... V>
void vc_discountonbuy(const V&... v) {
  SendVideo<VideoEvent::kDiscountOnBuy>(v...);
}
inline void vc_calculation() { SendVideo<VideoEvent::kCalculation>(); }
template <class... V>
void vc_discountoncheck(const V&... v) {
  SendVideo<VideoEvent::kDiscountOnCheck>(v...);
}
template <class... V>
void vc_subtotal(const V&... v) {
  SendVideo<VideoEvent::kSubtotal>(v...);
}
template <class... V>
void vc_pay(const V&... v) {
  SendVideo<VideoEvent::kPay>(v...);
}
template <class... V>
void vc_printcheck(const V&... v) {
  SendVideo<VideoEvent::kPrintCheck>(v...);
}
template <class... V>
void vc_cancelcheck(const V&... v) {
  SendVideo<VideoEvent::kCancelCheck>(v...);
}
template <class... V>
void vc_opendrawer(const V&... v) {
  SendVideo<VideoEvent::kOpenDrawer>(v...);
}
template <class... V>
void vc_pushcheck(const V&... v) {
  SendVideo<VideoEvent::kPushCheck>(v...);
}
template <class... V>
void vc_sendevent(const V&... v) {
  SendVideo<VideoEvent::kSendEvent>(v...);
}

// Print arrays for a processing of version 0, which takes the receipt as printed blocks; nothing
// for any other. A failed call is only logged. The blocks themselves are laid out by the receipt
// layout's video senders, from the processing's own template.
void vc_printstringblock(const Value& print_array);
// Whether a processing of version 0 is loaded. Asks nothing of 1C.
bool VideoTakesPrintBlocks();
// The check template that processing gave at its initialisation.
const QString& VideoCheckTemplate();

}  // namespace tillon::cashier
