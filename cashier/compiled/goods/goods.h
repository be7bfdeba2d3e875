// The goods registration of the module CheckOperation: the procedures that put goods into the open
// check and change its lines. Every one of them works on the registration form (`form`, the check
// context) and reaches the configuration only by late-bound calls; refusals are results (false),
// shown to the cashier through clearformandshowmessage or интерфошибка. What the configuration
// raises travels on, but a line's temporary-transaction bracket is closed on the way out.
//
// All run on 1C's calling thread.
#pragma once

#include "cashier/runtime/shared_procedures.h"
#include "cashier/runtime/views.h"

namespace tillon::cashier {

// The module's own variables, set by its main part.
struct GoodsModuleState {
  // The related-goods group of the goods added last; addgoodwithgroup reads it.
  Value последняягруппасвязанныхтоваров = 0;
  // One shot: the next addbycode or addbybarcode skips the fractional-quantity control.
  bool безконтролядробногоколичества = false;
};
GoodsModuleState& GoodsModule();
// The main part of the goods registration.
void checkoperation_goods_initglobalvar();

// Shared procedures.

// Shows message `code` (above 0) or `text` (not empty) and puts the form back into its entry state.
void clearformandshowmessage(const Value& code, const Value& text, const Value& form);
// Passes an event to every additional output device.
void sendtosaledisplay(const Value& command, const Value& data);
// The seller chosen on the form; false when one must be chosen and none was.
bool getassistantcode(Value& seller_code, const Value& form);
// A command on the external temporary-transaction store; Empty when there is none or it failed.
Value temptranscommand(const QString& command);
// Shows the goods card.
void vewgood(const Value& goods, const Value& form);

// Barcodes and scales.

// Whether goods added by hand may go in with `quantity`, which the scales may replace.
bool getweightfromscale(const Value& form, const Value& goods, const QString& cut_code, Currency coefficient,
                        Currency& quantity, QString& error_text);

// Pending lines.

Register getkkmfromlistforbuy(const Value& line);
bool printlostbuy(const Value& kkm, const Value& list, const Value& form);
bool beforeaddbuy(const Value& form);
bool checklostbuy(const Value& form);

// Goods preparation.

bool processgoodset_бул(Value& goods, Value& form, QString& error_text, bool& cut_chosen);
bool реквизитыпоставщиказаполненыверно(const Value& goods);
bool good_createifno(Value& goods, const Value& searched, const QString& searched_text, bool& price_asked,
                     const QString& search_kind, const Value& form);
void добавитьединицуквыборуприрегистрации(Value& row, Value& unit, Value& context);
Value getaddedofgood(const Value& goods, const Value& barcode);

// Lines of the check.

// The per-check limit of the goods (the registered method of that name): `rest` gets what may still
// be added, `maximum` the limit.
bool условиемаксимальногоколичестватоваравчекесоблюдено(const Value& goods, const Value& quantity,
                                                        const Value& form, Value& rest, Value& maximum);
bool testfractionalquatity_бул(const Value& goods, Currency quantity);
// Adds a buy line; `line` receives the line appended or raised.
bool _addbuyincheck(Value& line, Value goods, QString barcode, Value unit, Currency coefficient,
                    Currency quantity, Currency price, int32_t section, bool no_price_request,
                    const QString& source, Value form, const QString& cut_code);
bool _addbuyincheckex(Value& line, Value& new_line, Value& goods, QString& barcode, Value& unit,
                      Currency& coefficient, Currency& quantity, Currency& price, int32_t& section,
                      bool no_price_request, QString& source, Value& form, QString& cut_code);
// Changes a line's quantity or price (0 leaves it); `section` Empty keeps the line's.
bool editbuy(const Value& line, const Value& quantity, const Value& price, const Value& section,
             const Value& unused, const Value& form, bool check_rights);
void correctvosum(Value change, const Value& form);

// Ways in.

// The goods' stock in the unit of `unit` (a row of its barcodes), or in its own unit.
Value getgoodstock(const Value& goods, const Value& unit);

bool addbycode(Value code, const QString& search_kind, const QString& unit_barcode, Currency price,
               bool check_rights, const Value& form, int32_t section, QString cut_code);
bool добавитьразрезыхарактеристикктаблицевыбора(const Value& goods, const Value& table, bool hide,
                                                bool& hidden);
bool выбратьдопхарактеристикутовара(const Value& goods, Currency& price, QString& barcode, QString& cut_code,
                                    bool hide, bool& hidden);
Value extractweightbarcode(const QString& barcode);
Value selectweightbarcode(Value& parsed, Value form);
bool addbyweightbarcode(const Value& form, const QString& barcode, bool& line_added, Currency factor,
                        bool by_scanner, int32_t section);
bool addtosection(bool check_rights, Currency price, const Value& form);
bool repeatbuy(const Value& line, const Value& form);
bool editsection(const Value& line, const Value& section, const Value& form);
void formfieldtocheckstring(const Value& form);
void clearelements(const Value& form);
bool addgoodwithgroup(Value group, Value form);

// An earlier check by its barcode or QR code: the actions it allows, offered to the cashier.
void addcheckbybarcode(const Value& form, const Value& transaction);
void заполнитьсписокдействийнадчекомрасш(Value form, Value map, Value transactions, Value& list);
void заполнитьсписокдействийнадчеком(Value form, Value map, Value& list);
void выполнитьвыбранноедействиенадчеком(Value form, Value action, Value map, Value transactions);

// Barcodes.

Value getgoodslistbybarcode(const Value& barcode, bool hide, bool& hidden, QString& message);
// What a barcode stands for: goods, a certificate or a gift card fill `found` and give true;
// discount cards, checks and boxes are dealt with here and give false.
bool selectgoodbybarcode(Value barcode, Value& found, Value& status, Value form, bool by_scanner);
bool addbybarcode(QString barcode, Currency price, bool check_rights, bool try_weight, Value form,
                  bool by_scanner, int32_t section);
bool processmarkingcode(const QString& barcode, const Value& form, bool& added, Currency quantity);
bool получитьиобработатьреквизитыдатабар(const Value& parsed, Value form, bool& added, QString& error_text);
Value получитьосновныереквизитыштрихкода_вар(const Value& parsed);

// Gift cards through the payment manager.

Value getgiftcardbybarcode(const QString& number);
bool goodrecbygiftcard(const Value& record, const Value& card, const QString& number);
bool getpreactivationslip(const Value& card, const Value& nominal_row, Value& slip, const QString& number,
                          const Value& amount);

// Boxes.

Value getboxinfobybarcode(const QString& box_code);
bool processboxegais_бул(const QString& box_code, bool by_scanner, const Value& form, QString& error_text,
                         bool& handled);

}  // namespace tillon::cashier
