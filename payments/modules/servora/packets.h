// The processing host's packets: the nine requests, formatted as text exactly as the host expects
// them, and the answers, read into plain records. Texts are bytes of code page 1251; amounts travel
// as roubles with two decimals.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace tillon::servora {

struct BalanceAnswer {
  QByteArray message, fatal;
  double sum = 0, kredit = 0;
};

struct CheckAnswer {
  QByteArray message, fatal, acc;
  int32_t status = 0;
  QByteArray info;
};

struct ResultAnswer {
  QByteArray message, fatal, result;
  int32_t errCode = 0;
  QByteArray extId;
  QByteArray value[6];  // ResultAnswer uses the first two
  QByteArray description;
};

struct PayAnswer {
  QByteArray message, fatal, id;
  int32_t status = 0;
  QByteArray fatal_text, date, comment;
};

struct ServiceItem {
  QByteArray oper_code, dostup, type, proc, komiss, name, pole, status;
  QByteArray REG_EXP, USER_NAMES, USER_VIEW, DB_NAMES;
};
using ServiceList = std::vector<ServiceItem>;

// Kopecks as roubles with exactly two decimals: 12345 as "123.45", 5 as "0.05".
QByteArray Roubles(int32_t kopecks);
// A text for an XML attribute value.
QByteArray EscapeAttribute(QByteArrayView text);

struct ClientForm {
  QByteArray phone, fam, name, sname, kd, sd, nd, gd, dd, dr, mr, cs, amr;
};

QByteArray FormatBalance(const QByteArray& dealer);
QByteArray FormatServices(const QByteArray& dealer);
QByteArray FormatCheck(const QByteArray& dealer, const QByteArray& id, const QByteArray& service,
                       const QByteArray& acc, int32_t amount, int32_t check, const QByteArray& point);
QByteArray FormatCreditSelect(const QByteArray& dealer, const QByteArray& id, const QByteArray& phone);
QByteArray FormatPay(const QByteArray& dealer, const QByteArray& id, const QByteArray& pay_info,
                     const QByteArray& service, const QByteArray& acc, int32_t amount, int32_t check,
                     const QByteArray& point);
// The form's own phone is not sent: `phone` is the one typed earlier.
QByteArray FormatClientReg(const QByteArray& dealer, const QByteArray& id, const QByteArray& phone,
                           const ClientForm& client);
QByteArray FormatCheckParams(const QByteArray& dealer, const QByteArray& id, const QByteArray& bik);
QByteArray FormatTemplateReg(const QByteArray& dealer, const QByteArray& id, const QByteArray& phone,
                             const QByteArray& params);
QByteArray FormatApprove(const QByteArray& dealer, const QByteArray& id);

// Each gives 0 when the answer was read, -1 for the host's error answer (message and fatal then
// hold its texts), 1 for text that is no document or has no response element, 2 for a response
// without elements, and the parser's own code for the first element it misses.
int ParseBalance(const QByteArray& text, BalanceAnswer& answer);
// The list is replaced once the envelope has been read.
int ParseServices(const QByteArray& text, ServiceList& services);
int ParseCheck(const QByteArray& text, CheckAnswer& answer);
int ParseCreditSelect(const QByteArray& text, ResultAnswer& answer);
int ParseClientReg(const QByteArray& text, ResultAnswer& answer);
int ParseCheckParams(const QByteArray& text, ResultAnswer& answer);
int ParseTemplateReg(const QByteArray& text, ResultAnswer& answer);
int ParsePay(const QByteArray& text, PayAnswer& answer);
int ParseApprove(const QByteArray& text, PayAnswer& answer);

}  // namespace tillon::servora
