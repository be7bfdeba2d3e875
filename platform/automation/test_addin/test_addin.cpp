// A small add-in in a real module, for the tests of class creation and of the hosts.

#include <atomic>
#include <cstdio>

#include "platform/automation/addin_frame.h"
#include "platform/automation/com_server.h"
#include "platform/core/text.h"

namespace tillon {
namespace {

constinit std::atomic<int> done_count = 0;  // of all objects, so that a later one can tell

// Each member exercises one feature of the member table: fields, captureless lambdas, a
// by-reference parameter, a Variant passed through, and an exception. OnInit and OnDone leave
// traces that Attached and DoneCount make readable.
class TestAddIn : public AddIn<TestAddIn> {
 public:
  static AddInPolicy Policy() { return {.extension_name = u"TestAddIn"}; }

  static const MemberTable<TestAddIn>& Members() {
    using Row = Member<TestAddIn>;
    // Built on the first call and shared by all objects. Increment takes `int&`, so the new number
    // is written back to the argument: 41 becomes 42.
    static const MemberTable<TestAddIn> table{
        Row::Property(1, u"Value", u"Значение", &TestAddIn::value_),
        Row::ReadOnly(2, u"Attached", u"Подключен", &TestAddIn::attached_),
        Row::ReadOnly(3, u"DoneCount", u"ЧислоЗавершений", [](TestAddIn&) { return done_count.load(); }),
        Row::Method(kAdd, u"Add", u"Сложить", [](TestAddIn&, int a, int b, int c) { return a + b + c; }),
        Row::Method(5, u"Increment", u"Увеличить", [](TestAddIn&, int& number) { ++number; }),
        Row::Method(6, u"Echo", u"Эхо", [](TestAddIn&, const Variant& value) { return value; }),
        Row::Method(7, u"Raise", u"ВызватьОшибку", &TestAddIn::Raise),
        Row::Method(8, u"Print", u"Напечатать", &TestAddIn::Print),
    };
    return table;
  }

 protected:
  void OnInit(const ObjectPtr&) override { attached_ = true; }

  void OnDone() override {
    attached_ = false;
    // The count outlives the object, whose own fields could not be asked once it is gone.
    ++done_count;
  }

  // Add(a, b = 10, c = 100)
  std::optional<Variant> ParamDefault(const MemberInfo& method, int param) override {
    // Parameters count from zero, and the first has no default. The row itself declares three
    // required ints, so the defaults come only from here: Add(1) gives 111 once they are filled
    // in.
    if (method.id != kAdd || param == 0) return std::nullopt;
    return param == 1 ? 10 : 100;
  }

 private:
  // Named because the table row and ParamDefault must use the same DISPID.
  static constexpr DispId kAdd = 4;

  // A plain Error, not an AutomationError; Dispatch::Invoke returns it as a raised result.
  void Raise(const QString& message) { throw Error(message); }

  void Print(const QString& line) {
    std::puts(line.toUtf8().constData());
    // Output to a pipe is normally buffered, so the flush lets a reader see the line at once.
    std::fflush(stdout);
  }

  Variant value_;
  bool attached_ = false;
};

ObjectPtr FailToCreate() { throw AutomationError(hr::kAccessDenied, u"This class cannot be created"); }

}  // namespace
}  // namespace tillon

// The minor version 17 reads differently in decimal and hexadecimal, which shows whether each
// place uses the right base. The second class has no version-independent ProgID, so it gets no
// CurVer link, and its creation always raises kAccessDenied.
TILLON_COM_SERVER({
    .type_library = {.id = u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D300}",
                     .name = u"TestAddInLib",
                     .major = 2,
                     .minor = 17,
                     .locale = 1049},
    .classes =
        {
            {
                .clsid = u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D301}",
                .prog_id = u"AddIn.TestAddIn.1",
                .version_independent_prog_id = u"AddIn.TestAddIn",
                .description = u"Test add-in",
                .extra_values = {{.key = u"Control"}, {.key = u"ToolboxBitmap32", .text = u"%MODULE%,1"}},
                .create = tillon::MakeObject<tillon::TestAddIn>,
            },
            {
                .clsid = u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D302}",
                .prog_id = u"AddIn.TestBroken",
                .description = u"A class whose creation fails",
                .create = tillon::FailToCreate,
            },
        },
})
