// The stand as a module that a host loads by ProgID: "Tillon.OneCStand" makes a control object that
// loads a shop and hands out its connection.

#include "platform/automation/com_server.h"
#include "stands/onec/registration.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::onec {
namespace {

class StandControl final : public Automated<StandControl> {
 public:
  static const MemberTable<StandControl>& Members() {
    using Row = Member<StandControl>;
    static const MemberTable<StandControl> table{
        Row::Method(1, u"LoadShop", u"ЗагрузитьМагазин",
                    [](StandControl& self, const QString& path) { self.stand_ = Stand::FromFile(path); }),
        Row::ReadOnly(2, u"Connection", u"Соединение",
                      [](StandControl& self) { return Variant(self.Loaded().Connection()); }),
        Row::ReadOnly(3, u"Messages", u"Сообщения",
                      [](StandControl& self) {
                        VariantArray messages;
                        for (const QString& message : self.Loaded().Messages()) messages.push_back(message);
                        return Variant(std::move(messages));
                      }),
        Row::Method(4, u"AnswerNext", u"ОтветитьНаВопрос",
                    [](StandControl& self, const Variant& answer) { self.Loaded().AnswerNext(answer); }),
        Row::ReadOnly(6, u"Journal", u"Журнал",
                      [](StandControl& self) { return Variant(self.Loaded().GetShop().journal); }),
        Row::ReadOnly(7, u"AppDispatchReads", u"ОбращенийКГлобальномуКонтексту",
                      [](StandControl& self) { return self.Loaded().AppDispatchReads(); }),
        // The lines that fiscal processing `index` (from 0, in the order created) has printed.
        Row::Method(8, u"Paper", u"Лента",
                    [](StandControl& self, int index) {
                      VariantArray lines;
                      for (const QString& line : self.Loaded().Tape(static_cast<size_t>(index)))
                        lines.push_back(line);
                      return Variant(std::move(lines));
                    }),
        // The stock of the goods of code `code` as the shop keeps it; Empty for a code it lacks.
        Row::Method(9, u"Stock", u"Остаток",
                    [](StandControl& self, const QString& code) {
                      for (const auto& row : self.Loaded().GetShop().goods->Rows()) {
                        if ((*row)[u"код"].ToText() == code) return (*row)[u"остаток"];
                      }
                      return Variant();
                    }),
        // The configuration's access to the payment manager, shared as "МенеджерОплат", over the
        // manager made ready with its files in `folder`. A manager that does not load or does not
        // initialise raises, and the card payments fail with its error until one is made ready.
        Row::Method(10, u"PaymentManager", u"МенеджерОплат",
                    [](StandControl& self, const QString& folder) {
                      Shop& shop = self.Loaded().GetShop();
                      try {
                        self.Loaded().ShareObject(u"МенеджерОплат"_s, NewPaymentManager(folder));
                        shop.payment_manager_failure.reset();
                      } catch (const std::exception& error) {
                        shop.payment_manager_failure = ErrorText(error);
                        throw;
                      }
                    }),
        Row::Method(5, u"SetHandler", u"УстановитьОбработчик",
                    [](StandControl& self, const QString& hook, const Variant& handler) {
                      self.Loaded().SetHandler(hook, handler);
                    }),
    };
    return table;
  }

 private:
  Stand& Loaded() {
    if (!stand_) throw Error(u"No shop is loaded: call LoadShop first");
    return *stand_;
  }

  std::shared_ptr<Stand> stand_;
};

}  // namespace
}  // namespace tillon::onec

TILLON_COM_SERVER({
    .classes = {{
        .clsid = u"{5B7E2C14-8A3D-4F61-9C20-7D1E4B6A0C11}",
        .prog_id = u"Tillon.OneCStand",
        .description = u"1C stand",
        .create = tillon::MakeObject<tillon::onec::StandControl>,
    }},
})
