// An object that shows what reached it through tillhost.
#include <cstdio>

#include "platform/automation/com_server.h"
#include "platform/automation/member_table.h"

namespace tillon {
namespace {

// Its members let a test see the type of an argument, swap a value by reference, hold and make
// objects, and count those still alive. Child makes another Probe, so that references can be
// followed through Alive.
class Probe final : public Automated<Probe> {
 public:
  Probe() { ++alive_; }
  ~Probe() override {
    --alive_;
    // Goes to stdout on purpose, as a careless module's print would, and only when the object is
    // really destroyed.
    std::fputs(qUtf8Printable(farewell_), stdout);
  }

  static const MemberTable<Probe>& Members() {
    using Row = Member<Probe>;
    // Built once, at the first call, and shared by all probes; the handlers therefore get the
    // object as their first argument.
    static const MemberTable<Probe> table{
        Row::Property(1, u"Value", {}, &Probe::value_),
        Row::Property(2, u"Farewell", {}, &Probe::farewell_),
        Row::ReadOnly(3, u"Alive", {}, [](Probe&) { return alive_; }),
        Row::ReadOnly(4, u"Bytes", {}, [](Probe&) { return QByteArray::fromHex("00FF"); }),
        Row::Method(5, u"TypeOfLast", {}, [](Probe&, Args args) { return args.back().Type(); }),
        Row::Method(6, u"Exchange", u"Обменять",
                    [](Probe& self, Variant& other) { std::swap(self.value_, other); }),
        Row::Method(7, u"Child", {}, [](Probe&) { return std::make_shared<Probe>(); }),
        Row::Method(8, u"Fail", {}, [](Probe&) { throw AutomationError(hr::kAccessDenied, u"Нет доступа"); }),
    };
    return table;
  }

 private:
  // One count for all probes in the process, so any of them can tell how many are left.
  static inline int alive_ = 0;
  Variant value_;
  QString farewell_;
};

}  // namespace
}  // namespace tillon

TILLON_COM_SERVER({
    .classes = {{
        .clsid = u"{B7E3A941-52C8-4D06-8F1B-93D4E60A7C25}",
        .prog_id = u"Tillon.HostProbe",
        .description = u"Probe for the tests of tillhost",
        .create = tillon::MakeObject<tillon::Probe>,
    }},
})
