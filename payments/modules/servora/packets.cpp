/*
 * Builds the request packets as text and reads the answers with TinyXML. Requests are joined from
 * Opening, one element and kClosing, with caller texts passing through EscapeAttribute. Each Parse
 * function opens an Envelope, which settles the outcomes common to all answers, and then reads the
 * elements of its own kind. They share one code scheme: 0 read, -1 an error answer, 1 no XML or no
 * response element, 2 an empty response, 10 the operation's element is missing, 11 and up the
 * place of a missing element in a list. Answers receive copies, since the parsed document ends
 * with the call.
 */
#include "payments/modules/servora/packets.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "payments/kit/settings_file.h"

namespace tillon::servora {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>";

// The request's first lines up to its element, which `element` continues.
QByteArray Opening(const QByteArray& dealer) {
  // The parentheses matter: two plain character arrays cannot be added, so the right side must
  // become a QByteArray first.
  return kDeclaration + ("\n<request dealer=\"" + EscapeAttribute(dealer) + "\">\n  ");
}
constexpr char kClosing[] = "\n</request>";

// The name goes out as it is and must be a valid XML name; only the value is escaped. An empty
// value still gives the attribute, as in acc="".
QByteArray Attribute(const char* name, const QByteArray& value) {
  return QByteArray(name) + "=\"" + EscapeAttribute(value) + '"';
}

// "%d" as the C library reads it; 0 when the text holds no number.
int32_t ReadInteger(const QByteArray& text) {
  return payments::ReadSettingInteger(text, static_cast<int>(text.size())).value_or(0);
}

// "%lf" as the C library reads it, whatever the process's locale; 0 when the text holds no number.
double ReadDouble(const QByteArray& text) {
  qsizetype at = 0;
  while (at < text.size() && std::strchr(" \t\r\n\v\f", text[at]) && text[at] != '\0') ++at;
  const qsizetype start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  qsizetype digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  }
  // Digits on either side of the point count, so ".5" goes on, while an empty text, "-" or "."
  // ends here.
  if (digits == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    // The exponent is looked at ahead of `at` and taken only when a digit follows. In "1.5e" or
    // "1.5e+" the number therefore ends before the letter and reads as 1.5.
    qsizetype exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (exponent < text.size() && text[exponent] >= '0' && text[exponent] <= '9') {
      at = exponent;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
  }
  bool ok = false;
  // QByteArray converts by the C locale, so the point stays the decimal sign. A value too large
  // for a double, such as "1e999", clears ok and gives 0.
  const double value = text.mid(start, at - start).toDouble(&ok);
  return ok ? value : 0;
}

QByteArray AttributeOf(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  // A missing attribute and an empty one look the same to the callers; as a number both read as 0.
  return value ? QByteArray(value) : QByteArray();
}

// The text of an element's first child when that is a text node.
QByteArray TextOf(const TiXmlElement* element) {
  // An element that is empty, or that begins with a child element or a comment, gives an empty
  // text.
  const TiXmlNode* child = element->FirstChild();
  return child && child->ToText() ? QByteArray(child->Value()) : QByteArray();
}

// The answer's document and its response element. Texts stay the bytes they were.
class Envelope {
 public:
  // The name is only a label for the document; no file is opened.
  explicit Envelope(const QByteArray& text) : document_("text.xml") {
    // Legacy mode takes every byte as one character. Otherwise Windows-1251 letters could be taken
    // for UTF-8 sequences.
    document_.Parse(text.constData(), nullptr, TIXML_ENCODING_LEGACY);
  }

  // 0 with `response` set, -1 for an error answer (its texts into message and fatal), 1 or 2.
  template <class Answer>
  int Open(Answer& answer) {
    if (document_.Error()) return 1;
    response_ = document_.FirstChildElement("response");
    if (!response_) return 1;
    const TiXmlElement* first = response_->FirstChildElement();
    if (!first) return 2;
    // Only the first child element decides, in any letter case. The lookups by name below are
    // case-sensitive: "Result" does not find "result".
    if (QByteArray(first->Value()).compare("error", Qt::CaseInsensitive) == 0) {
      answer.message = AttributeOf(first, "message");
      answer.fatal = AttributeOf(first, "fatal");
      return -1;
    }
    return 0;
  }

  // Valid only after Open has returned 0, as response_ is null before that. The elements belong to
  // document_, so they must not be used once the Envelope is gone.
  const TiXmlElement* Child(const char* name) const { return response_->FirstChildElement(name); }
  const TiXmlElement* Response() const { return response_; }

 private:
  TiXmlDocument document_;
  const TiXmlElement* response_ = nullptr;
};

// One element to read and where its text goes, as bytes, as a number, or both. The targets are
// fields of the caller's answer and must outlive the ReadElements call.
struct ElementRead {
  const char* name;
  QByteArray* text = nullptr;
  int32_t* number = nullptr;
};

// Reads the elements in order; the code of the first one missing is `first_code` plus its place.
int ReadElements(const Envelope& envelope, std::initializer_list<ElementRead> reads, int first_code) {
  int code = first_code;
  for (const ElementRead& read : reads) {
    const TiXmlElement* element = envelope.Child(read.name);
    // Elements before the missing one have already been stored, so the answer is partly filled
    // when the code is not 0. With a first code of 11, a missing third element gives 13.
    if (!element) return code;
    if (read.text) *read.text = TextOf(element);
    // An element that is present but empty is no failure: its number becomes 0.
    if (read.number) *read.number = ReadInteger(TextOf(element));
    ++code;
  }
  return 0;
}

// Shared by pay and approve, whose elements differ in name and in the comment attribute. Without
// `comment` the answer's comment field is left as it was.
int ParsePayElement(const QByteArray& text, PayAnswer& answer, const char* name, bool comment) {
  Envelope envelope(text);
  if (const int opened = envelope.Open(answer); opened != 0) return opened;
  const TiXmlElement* element = envelope.Child(name);
  if (!element) return 10;
  answer.id = AttributeOf(element, "id");
  // A missing status becomes 0, which PaymentStatusResult classes as unknown.
  answer.status = ReadInteger(AttributeOf(element, "status"));
  answer.fatal_text = AttributeOf(element, "fatal");
  answer.date = AttributeOf(element, "date");
  if (comment) answer.comment = AttributeOf(element, "comment");
  return 0;
}

}  // namespace

QByteArray Roubles(int32_t kopecks) {
  // Widened first, because the lowest int32_t has no positive counterpart in 32 bits.
  const int64_t value = kopecks;
  const int64_t magnitude = value < 0 ? -value : value;
  // The sign is kept apart so that it survives a whole part of zero: -5 gives "-0.05", and 12345
  // gives "123.45". Padding keeps 5 kopecks from reading as 50.
  QByteArray text =
      QByteArray::number(magnitude / 100) + '.' + QByteArray::number(magnitude % 100).rightJustified(2, '0');
  return value < 0 ? '-' + text : text;
}

QByteArray EscapeAttribute(QByteArrayView text) {
  QByteArray escaped;
  escaped.reserve(text.size());
  // Each character is looked at once, so the ampersands added here are not escaped again. Text
  // that is already escaped would be: "&lt;" becomes "&amp;lt;".
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

QByteArray FormatBalance(const QByteArray& dealer) {
  // Written on one line, without the line breaks that Opening and kClosing put into the other
  // packets.
  return kDeclaration + ("<request dealer=\"" + EscapeAttribute(dealer) + "\">  <balance/></request>");
}

QByteArray FormatServices(const QByteArray& dealer) { return Opening(dealer) + "<services/>" + kClosing; }

QByteArray FormatCheck(const QByteArray& dealer, const QByteArray& id, const QByteArray& service,
                       const QByteArray& acc, int32_t amount, int32_t check, const QByteArray& point) {
  // Opening is not used here because this root element also carries a ver attribute. The amount
  // and check need no escaping, being made of digits, a sign and a point.
  return kDeclaration + ("\n<request ver=\"1.0\" dealer=\"" + EscapeAttribute(dealer) + "\">\n  <check " +
                         Attribute("id", id) + ' ' + Attribute("service", service) + ' ' +
                         Attribute("acc", acc) + " amount=\"" + Roubles(amount) + "\" check=\"" +
                         QByteArray::number(check) + "\" " + Attribute("point", point) + "/>" + kClosing);
}

QByteArray FormatCreditSelect(const QByteArray& dealer, const QByteArray& id, const QByteArray& phone) {
  return Opening(dealer) + "<kredit_select " + Attribute("id", id) + ' ' + Attribute("phone", phone) + "/>" +
         kClosing;
}

QByteArray FormatPay(const QByteArray& dealer, const QByteArray& id, const QByteArray& pay_info,
                     const QByteArray& service, const QByteArray& acc, int32_t amount, int32_t check,
                     const QByteArray& point) {
  return Opening(dealer) + "<pay " + Attribute("id", id) + ' ' + Attribute("service", service) + ' ' +
         Attribute("pay_info", pay_info) + ' ' + Attribute("acc", acc) + " amount=\"" + Roubles(amount) +
         "\" check=\"" + QByteArray::number(check) + "\" " + Attribute("point", point) + " />" + kClosing;
}

QByteArray FormatClientReg(const QByteArray& dealer, const QByteArray& id, const QByteArray& phone,
                           const ClientForm& client) {
  QByteArray element = "<kredit_reg_klient " + Attribute("id", id) + ' ' + Attribute("phone", phone);
  // Pairs of attribute name and field, in the order they are sent. Empty fields are sent too, as
  // empty attributes.
  const std::pair<const char*, const QByteArray*> fields[] = {
      {"fam", &client.fam}, {"name", &client.name}, {"sname", &client.sname}, {"kd", &client.kd},
      {"sd", &client.sd},   {"nd", &client.nd},     {"gd", &client.gd},       {"dd", &client.dd},
      {"dr", &client.dr},   {"mr", &client.mr},     {"cs", &client.cs},       {"amr", &client.amr},
  };
  for (const auto& [name, value] : fields) element += ' ' + Attribute(name, *value);
  return Opening(dealer) + element + "/>" + kClosing;
}

QByteArray FormatCheckParams(const QByteArray& dealer, const QByteArray& id, const QByteArray& bik) {
  // The "/>" after the element is the host's own: it expects it as text of the root.
  return Opening(dealer) + "<check_params " + Attribute("id", id) + ' ' + Attribute("bik", bik) + "/>/>" +
         kClosing;
}

QByteArray FormatTemplateReg(const QByteArray& dealer, const QByteArray& id, const QByteArray& phone,
                             const QByteArray& params) {
  return Opening(dealer) + "<kredit_reg_shablon " + Attribute("id", id) + "  " + Attribute("phone", phone) +
         ' ' + Attribute("params", params) + "/>" + kClosing;
}

QByteArray FormatApprove(const QByteArray& dealer, const QByteArray& id) {
  return Opening(dealer) + "<approve " + Attribute("id", id) + "/>" + kClosing;
}

int ParseBalance(const QByteArray& text, BalanceAnswer& answer) {
  Envelope envelope(text);
  if (const int opened = envelope.Open(answer); opened != 0) return opened;
  const TiXmlElement* balance = envelope.Child("balance");
  if (!balance) return 10;
  // A missing or unreadable sum counts as 0, and the answer is still accepted.
  answer.sum = ReadDouble(AttributeOf(balance, "sum"));
  answer.kredit = ReadDouble(AttributeOf(balance, "kredit"));
  return 0;
}

int ParseServices(const QByteArray& text, ServiceList& services) {
  Envelope envelope(text);
  // Open needs somewhere to put an error answer's texts, and a service list has no fields for
  // them. They are dropped here; the caller learns only the -1.
  struct {
    QByteArray message, fatal;
  } error;
  if (const int opened = envelope.Open(error); opened != 0) return opened;
  // Not before Open has succeeded, so a bad answer does not cost the caller the old list.
  services.clear();
  // The list starts at the first services element, and every sibling element after it becomes an
  // item, whatever its name. With no services element the list is empty and the result is still 0.
  for (const TiXmlElement* element = envelope.Child("services"); element;
       element = element->NextSiblingElement()) {
    ServiceItem item;
    const std::pair<const char*, QByteArray*> attributes[] = {
        {"oper_code", &item.oper_code}, {"dostup", &item.dostup}, {"type", &item.type},
        {"proc", &item.proc},           {"komiss", &item.komiss}, {"name", &item.name},
        {"pole", &item.pole},           {"status", &item.status},
    };
    for (const auto& [name, field] : attributes) *field = AttributeOf(element, name);
    if (const TiXmlElement* params = element->FirstChildElement("services_params")) {
      const std::pair<const char*, QByteArray*> texts[] = {{"REG_EXP", &item.REG_EXP},
                                                           {"USER_NAMES", &item.USER_NAMES},
                                                           {"USER_VIEW", &item.USER_VIEW},
                                                           {"DB_NAMES", &item.DB_NAMES}};
      for (const auto& [name, field] : texts) {
        // A text that is missing leaves its field empty; only the attributes and texts named here
        // are kept.
        if (const TiXmlElement* child = params->FirstChildElement(name)) *field = TextOf(child);
      }
    }
    services.push_back(std::move(item));
  }
  return 0;
}

int ParseCheck(const QByteArray& text, CheckAnswer& answer) {
  Envelope envelope(text);
  if (const int opened = envelope.Open(answer); opened != 0) return opened;
  const TiXmlElement* check = envelope.Child("check");
  if (!check) return 10;
  answer.acc = AttributeOf(check, "acc");
  answer.info = AttributeOf(check, "info");
  answer.status = ReadInteger(AttributeOf(check, "status"));
  return 0;
}

int ParseCreditSelect(const QByteArray& text, ResultAnswer& answer) {
  Envelope envelope(text);
  if (const int opened = envelope.Open(answer); opened != 0) return opened;
  // The order of the list fixes the codes: Result missing gives 11, Description 16. All six must
  // be present, even ExtId and Phone, which SelectCredit does not use.
  return ReadElements(envelope,
                      {{"Result", &answer.result},
                       {"ErrCode", nullptr, &answer.errCode},
                       {"ExtId", &answer.extId},
                       {"FIO", &answer.value[0]},
                       {"Phone", &answer.value[1]},
                       {"Description", &answer.description}},
                      11);
}

int ParseClientReg(const QByteArray& text, ResultAnswer& answer) {
  Envelope envelope(text);
  if (const int opened = envelope.Open(answer); opened != 0) return opened;
  // Unlike the credit selection, value holds Mphone and GkId here; the meaning of each place in
  // value depends on the function that filled it.
  return ReadElements(envelope,
                      {{"Result", &answer.result},
                       {"ErrCode", nullptr, &answer.errCode},
                       {"ExtId", &answer.extId},
                       {"Mphone", &answer.value[0]},
                       {"GkId", &answer.value[1]},
                       {"Description", &answer.description}},
                      11);
}

int ParseCheckParams(const QByteArray& text, ResultAnswer& answer) {
  Envelope envelope(text);
  if (const int opened = envelope.Open(answer); opened != 0) return opened;
  // CheckParams takes the bank's data from value by place, so an element added in the middle must
  // get a free place instead of shifting the others. Bank missing gives 15.
  return ReadElements(envelope,
                      {{"Result", &answer.result},
                       {"ErrCode", nullptr, &answer.errCode},
                       {"ExtId", &answer.extId},
                       {"BIK", &answer.value[0]},
                       {"Bank", &answer.value[1]},
                       {"Pname1", &answer.value[2]},
                       {"Pname2", &answer.value[3]},
                       {"Pname3", &answer.value[4]},
                       {"Dest", &answer.value[5]},
                       {"Description", &answer.description}},
                      11);
}

int ParseTemplateReg(const QByteArray& text, ResultAnswer& answer) {
  Envelope envelope(text);
  if (const int opened = envelope.Open(answer); opened != 0) return opened;
  // The result and the external id come under other names here, CheckResult and PaymExtId, but go
  // to the same fields, so RegisterTemplate can judge them as the other operations do.
  return ReadElements(envelope,
                      {{"CheckResult", &answer.result},
                       {"ErrCode", nullptr, &answer.errCode},
                       {"PaymExtId", &answer.extId},
                       {"Tid", &answer.value[0]},
                       {"Fam", &answer.value[1]},
                       {"Name", &answer.value[2]},
                       {"Sname", &answer.value[3]},
                       {"B_Name", &answer.value[4]},
                       {"PaymNumb", &answer.value[5]},
                       {"Description", &answer.description}},
                      11);
}

int ParsePay(const QByteArray& text, PayAnswer& answer) { return ParsePayElement(text, answer, "pay", true); }

int ParseApprove(const QByteArray& text, PayAnswer& answer) {
  return ParsePayElement(text, answer, "approve", false);
}

}  // namespace tillon::servora
