// The marking system's checks before a sale: the statuses of marking codes and of an activity
// place's product groups, over the true-api with the workplace's registration key or an API token.
#pragma once

#include "cashier/runtime/library.h"

namespace tillon::cashier {

// The installation's settings of the marking system (registry SOFTWARE\KorvelT\tillon5\Gismt of the
// current user): the base addresses (scheme and host) and the registration keys of the service and
// of its sandbox.
struct MarkingSystemSettings {
  QString address;
  QString sandbox_address;
  QString registration_key;
  QString sandbox_registration_key;

  static MarkingSystemSettings Load();
};

// Posts the configuration's request text to the server's codes check and hands back the answer of
// the configuration's POST (КодОтвета, ТекстОтвета, ...). In the debug mode the cashier gives the
// status code of a simulated answer.
Value получитьстатусыкодовмаркировки(const Value& connection, const Value& token_key, const QString& server,
                                     const QString& request, const Value& timeout);
Value выполнитьзапросгисмт(const Value& connection, const QString& address, const QString& token,
                           const QString& request, const Value& timeout);
// The older check: a structure code, description and codes (one structure a code).
Value удалить_получитьстатусыкодовмаркировки(const Value& codes, bool sandbox, const Value& timeout,
                                             const QString& inn);
// A POST of the request data as JSON to the service or its sandbox: КодОтвета, ТекстОтвета,
// ТекстОшибки and СоответствиеОтвета.
Value выполнитьзапроск_гисмт(bool sandbox, const Value& timeout, const QString& path, const Value& request);
// The product group's status at an activity place: productGroupInfo and mods, or error_message.
Value получитьстатусыместосуществлениядеятельности(bool sandbox, const Value& timeout,
                                                   const Value& product_group, const Value& inn,
                                                   const Value& kpp, const Value& place);
// One POST through the Windows HTTP request object, logged to the configuration's marking-control
// log with the keys cut to four characters.
Value локhttp_отправитьпроизвольныйзапрос(const Value& address, const Value& body, const Value& parameters);

}  // namespace tillon::cashier
