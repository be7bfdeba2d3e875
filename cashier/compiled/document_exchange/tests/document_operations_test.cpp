// The document operations against the EDO Lite and true-api stand.
#include <QDir>

#include "cashier/compiled/document_exchange/tests/edo_stand.h"
#include "platform/storage/folders.h"
#include "stands/onec/overrides.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// Runs the document operations end to end and checks both the structure each one returns and what
// the stand kept. The constructor attaches the shop and puts doc-1, of type 500 and status 1, into
// the incoming folder, so a test starts from one known document. Tests call an operation, then
// read Steer("state") or Requests() to see what arrived. The signing form is an overridden object
// that records its calls in form_calls_, which shows how an operation went through the form.
class DocumentOperations : public EdoStandTest {
 protected:
  DocumentOperations() {
    // The shared defaults set this to 0; the value 1 goes over them, and the first test expects
    // its log lines with it set.
    AttachToStand({{"типведениялогаэдо", 1}});
    Steer(
        u"document"_s,
        {{"folder", "incoming"},
         {"document", {{"id", "doc-1"}, {"type", 500}, {"status", 1}, {"content", {{"number", "УПД-17"}}}}}});
  }
  static QString Text(const Value& result, const QString& key) { return GenString(At(result, key)); }
  // A signing form that gives `data` (Empty: the cashier closed it), and records what it was given.
  Value SigningForm(const Value& data) {
    // The wrapped structure has the field параметры, which the operation fills; the acceptance
    // test reads the date back from there.
    const auto form = std::make_shared<onec::Overrides>(NewObject(u"Структура", u"параметры"_s));
    // `data` is captured by value because the form is used after this method returns. `this` is a
    // plain pointer, so the form must not be called once the fixture is gone.
    form->Add(u"получитьданныедляподписи"_s, [this, data](Args args) {
      form_calls_ << u"получитьданныедляподписи "_s + (args[0].ToBool() ? u"Истина"_s : u"Ложь"_s);
      return Variant(data);
    });
    form->Add(u"открытьмодально"_s, [this, data](Args) {
      form_calls_ << u"открытьмодально"_s;
      return Variant(data);
    });
    return Value(Variant(ObjectPtr(form)));
  }
  // ТипПриемки 1 is the value the acceptance test later finds in the stand's event as
  // acceptance.content_code.code.
  static Value BuyersData() {
    return NewObject(
        u"Структура", u"Приемка"_s,
        NewObject(u"Структура", u"ДатаПриемки, ДанныеПриемки"_s, DateTime::Make(2024, 3, 5, 12, 0, 0),
                  NewObject(u"Структура", u"ТипПриемки"_s, 1)));
  }
  // Holds the form's calls in order, so the tests can check which method was used and that it was
  // not used again.
  QStringList form_calls_;
};

TEST_F(DocumentOperations, TheStatusOfAnEdoLiteDocument) {
  const Value result = получитьстатусдокумента_вар(u"doc-1"_s, 1, u"ЭДОLite"_s, QString());
  EXPECT_EQ(At(result, u"Результат"_s), 1) << Text(result, u"ПолноеОписаниеОшибки"_s);
  EXPECT_EQ(At(result, u"КодСостояния"_s), 200);
  // ElementsAre wants exactly these two lines, so the log is read before the next operations can
  // add their own.
  EXPECT_THAT(
      LogLines(TestPath(u"addins/EDM_logs"_s)),
      ElementsAre(u"-> вызываю (ПолучитьСтатусДокумента)", u"<- вызов (ПолучитьСтатусДокумента) окончен"));

  // For an unknown document Результат is empty, not some status number, and the HTTP code is kept
  // beside it in КодСостояния.
  const Value missing = получитьстатусдокумента_вар(u"doc-404"_s, 1, u"ЭДОLite"_s, QString());
  EXPECT_TRUE(At(missing, u"Результат"_s).IsEmpty());
  EXPECT_EQ(At(missing, u"КодСостояния"_s), 404);
  EXPECT_EQ(Text(missing, u"ОписаниеОшибки"_s), u"Ошибка получения документа");

  // AttachToStand gives a certificate to register 1 alone, so register 2 ends in an error that
  // names it.
  EXPECT_EQ(Text(получитьстатусдокумента_вар(u"doc-1"_s, 2, u"ЭДОLite"_s, QString()), u"ОписаниеОшибки"_s),
            u"Не удалось найти сертификат для ККМ 2");
}

TEST_F(DocumentOperations, PreconditionsOfTheOperations) {
  // Both preconditions are broken here: the address is empty and 8.2.18 is below 8.2.19. The
  // answer names the version, so that check comes before the one of the address.
  AttachToStand({{"адрессервераэдо", ""}}, {{"platform_version", "8.2.18.100"}});
  EXPECT_EQ(Text(отправитьзапроснауточнение_вар(u"т"_s, u"doc-1"_s, 1), u"ОписаниеОшибки"_s),
            u"Для работы функциональности \"ЭДО\" требуется версия платформы 1С 8.2.19 или новее");
  // Attaching again builds a new shop without the old platform version, which leaves the empty
  // address as the one thing to report.
  AttachToStand({{"адрессервераэдо", ""}});
  EXPECT_EQ(Text(отправитьзапроснауточнение_вар(u"т"_s, u"doc-1"_s, 1), u"ОписаниеОшибки"_s),
            u"Не заполнен адрес API");
  EXPECT_TRUE(Requests().isEmpty());
}

TEST_F(DocumentOperations, AClarificationReachesTheDocument) {
  const Value result = отправитьзапроснауточнение_вар(u"Не хватает двух коробок"_s, u"doc-1"_s, 1);
  EXPECT_EQ(At(result, u"КодСостояния"_s), 200) << Text(result, u"ПолноеОписаниеОшибки"_s);
  const Json state = Steer(u"state"_s);
  // Asserted first because indexing past the end of a const Json array is undefined; with no event
  // the next lines must not run.
  ASSERT_EQ(state["events"].size(), 1u);
  EXPECT_EQ(state["events"][0]["status"], 8);
  EXPECT_EQ(state["events"][0]["content"]["comment"], "Не хватает двух коробок");
  // The document was put with status 1. Status 8 here shows that the event was applied to the
  // document as well as stored.
  EXPECT_EQ(state["documents"]["incoming"]["doc-1"]["status"], 8);
}

TEST_F(DocumentOperations, AnAcceptanceSignsTheReceiptOfTheBuyersTitle) {
  const Value form = SigningForm(BuyersData());
  // The empty event and receipt make the operation start from the beginning. With both flags true
  // it takes the data through получитьданныедляподписи; the cancellation test passes both as false
  // and sees the form opened modally.
  const Value result = отправитьзапроснаутверждение_вар(u"doc-1"_s, DateTime::Make(2024, 3, 5, 12, 0, 0),
                                                        QString(), QString(), true, true, form, 1);
  ASSERT_EQ(At(result, u"КодСостояния"_s), 200) << Text(result, u"ПолноеОписаниеОшибки"_s);
  EXPECT_THAT(form_calls_, ElementsAre(u"получитьданныедляподписи Истина"));
  // The acceptance date goes into the form's parameters, so the form works with the date the
  // caller passed.
  EXPECT_EQ(GenGetItem(form.Get(u"параметры"), u"ДатаПриемки"_s), DateTime::Make(2024, 3, 5, 12, 0, 0));
  const QString event = Text(result, u"ИдентификаторСобытия"_s);
  EXPECT_THAT(Text(result, u"КвитанцияДляПодписи"_s), HasText(u"<Квитанция Документ=\"doc-1\""_s));
  const Json state = Steer(u"state"_s);
  ASSERT_EQ(state["events"].size(), 1u);
  // The identifier handed to the caller is the stand's own, which is what lets a later call go on
  // with the same event.
  EXPECT_EQ(state["events"][0]["id"], event.toStdString());
  EXPECT_EQ(state["events"][0]["signed"], true)
      << "the stand verified the detached signature over the receipt";
  EXPECT_EQ(state["events"][0]["content"]["acceptance"]["content_code"]["code"], 1);

  // The stand's list of requests grows through the whole test, so the second call is measured as a
  // difference.
  const qsizetype before = Requests().size();
  // Event and receipt both come from the first answer. Had the title been made or the receipt
  // fetched again, the count would exceed three.
  const Value again =
      отправитьзапроснаутверждение_вар(u"doc-1"_s, DateTime::Make(2024, 3, 5), event,
                                       Text(result, u"КвитанцияДляПодписи"_s), false, false, form, 1);
  EXPECT_EQ(At(again, u"КодСостояния"_s), 200) << Text(again, u"ПолноеОписаниеОшибки"_s);
  EXPECT_EQ(Requests().size(), before + 3) << "a sign-in and the signature only";
  EXPECT_EQ(form_calls_.size(), 1) << "with an event the form is not asked";
}

// The buyer's title is a legal document: once the operator made it, a failure later on gives its
// event back, and the retry with that event signs the same title instead of making a second one.
// The receipt's temporary file is gone on either path.
TEST_F(DocumentOperations, AFailureAfterTheTitleKeepsItsEventForTheRetry) {
  const Value form = SigningForm(BuyersData());
  // Makes the request whose target ends in /content fail, which falls after the title was created
  // and before the receipt is signed.
  Steer(u"next"_s, {{"suffix", "/content"}, {"status", 503}, {"body", {{"error_message", "busy"}}}});
  const Value failed = отправитьзапроснаутверждение_вар(u"doc-1"_s, DateTime::Make(2024, 3, 5), QString(),
                                                        QString(), true, true, form, 1);
  EXPECT_EQ(At(failed, u"КодСостояния"_s), 503);
  EXPECT_TRUE(At(failed, u"Результат"_s).IsEmpty());
  const QString event = Text(failed, u"ИдентификаторСобытия"_s);
  ASSERT_EQ(Steer(u"state"_s)["events"].size(), 1u);
  EXPECT_EQ(Steer(u"state"_s)["events"][0]["id"], event.toStdString());

  // Unlike the repeat in the previous test, this one has the event but no receipt, so the receipt
  // must be obtained again before signing.
  const Value retried = отправитьзапроснаутверждение_вар(u"doc-1"_s, DateTime::Make(2024, 3, 5), event,
                                                         QString(), true, true, form, 1);
  ASSERT_EQ(At(retried, u"КодСостояния"_s), 200) << Text(retried, u"ПолноеОписаниеОшибки"_s);
  const Json state = Steer(u"state"_s);
  ASSERT_EQ(state["events"].size(), 1u) << "one title";
  EXPECT_EQ(state["events"][0]["signed"], true);
  EXPECT_THAT(QDir(TempFolder()).entryList({u"*.xml"_s}, QDir::Files), testing::IsEmpty());
}

TEST_F(DocumentOperations, ACancelledSigningFormSendsNothing) {
  // An Empty value from the form stands for a cashier who closed it.
  const Value result = отправитьзапроснаутверждение_вар(u"doc-1"_s, DateTime::Make(2024, 3, 5), QString(),
                                                        QString(), false, false, SigningForm(Value()), 1);
  EXPECT_EQ(Text(result, u"ПолноеОписаниеОшибки"_s), u"Операция отменена пользователем");
  EXPECT_THAT(form_calls_, ElementsAre(u"открытьмодально"));
  // Not even a sign-in was sent, so on this path the form is asked before the service is
  // contacted.
  EXPECT_TRUE(Requests().isEmpty());
}

TEST_F(DocumentOperations, AMarkingSystemDocumentIsCreatedSignedAndFollowed) {
  const QString body = u"{\"Документ\":\"чек\"}"_s;
  const Value created =
      создатьдокумент_вар(body, u"LK_RECEIPT"_s, u"MANUAL"_s, u"milk"_s, Certificate(Thumbprint()));
  ASSERT_EQ(At(created, u"Результат"_s), true) << Text(created, u"ПолноеОписаниеОшибки"_s);
  const QString number = Text(created, u"УИДДокумента"_s);
  const Json state = Steer(u"state"_s);
  // Must hold before the lookups below: operator[] on a const Json with a missing key is
  // undefined.
  ASSERT_TRUE(state["created"].contains(number.toStdString()));
  EXPECT_EQ(state["created"][number.toStdString()]["document"], body.toStdString())
      << "signed detached and verified";
  EXPECT_EQ(state["created"][number.toStdString()]["pg"], "milk");
  // The true-api sign-in starts by fetching a key, ahead of the creation itself.
  EXPECT_EQ(Requests().first(), u"GET /api/v3/true-api/auth/key");

  // A document just created gives 0; after the stand is told CHECKED_NOT_OK the same call gives 2,
  // with the two errors joined by "; ".
  EXPECT_EQ(At(получитьстатусдокумента_вар(number, 1, u"ГИСМТ"_s, u"milk"_s), u"Результат"_s), 0);
  Steer(u"created"_s,
        {{"number", number.toStdString()},
         {"change", {{"status", "CHECKED_NOT_OK"}, {"errors", {"Код не найден", "Нет прав"}}}}});
  const Value checked = получитьстатусдокумента_вар(number, 1, u"ГИСМТ"_s, u"milk"_s);
  EXPECT_EQ(At(checked, u"Результат"_s), 2);
  EXPECT_EQ(Text(checked, u"ОписаниеОшибки"_s), u"Код не найден; Нет прав");

  // No certificate in the store has the thumbprint 00, so the document cannot be signed and the
  // answer carries the reason.
  const Value unsigned_document =
      создатьдокумент_вар(body, u"LK_RECEIPT"_s, u"MANUAL"_s, u"milk"_s, Certificate(u"00"_s));
  EXPECT_EQ(Text(unsigned_document, u"ОписаниеОшибки"_s),
            u"Не удалось найти сертификат в хранилище сертификатов");
}

}  // namespace
}  // namespace tillon::cashier
