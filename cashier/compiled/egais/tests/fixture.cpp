/*
 * Carries the test's own calls to the UTM stand; a response without success is thrown with its
 * body, so a failed setup cannot pass unnoticed.
 */
#include "cashier/compiled/egais/tests/fixture.h"

#include "platform/io/http.h"

namespace tillon::cashier {

QByteArray UtmStand::Send(const QByteArray& method, const QString& path, const QByteArray& body) {
  HttpRequest request;
  request.method = method;
  request.url = peer_.Url(path);
  request.body = body;
  const HttpResponse response = SendHttp(request);
  if (!response.IsSuccess()) throw Error(u"The UTM stand refused: " + QString::fromUtf8(response.body));
  return response.body;
}

}  // namespace tillon::cashier
