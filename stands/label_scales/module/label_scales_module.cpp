// The label-scale stand as a module that a host loads by ProgID: "Tillon.LabelScalesStand" makes a
// control object that keeps scales and hands out the makers' drivers over them, for a client that
// drives the cashier component by method name.

#include "platform/automation/com_server.h"
#include "stands/label_scales/drivers.h"
#include "stands/label_scales/loaders.h"

namespace tillon::scales_stand {
namespace {

class ScalesControl final : public Automated<ScalesControl> {
 public:
  static const MemberTable<ScalesControl>& Members() {
    using Row = Member<ScalesControl>;
    using Self = ScalesControl;
    static const MemberTable<ScalesControl> table{
        // A scale at `address`; its number is its place, from 1, and its logical device number
        // in the drivers that number them.
        Row::Method(1, u"AddScale", {},
                    [](Self& self, const QString& address, const std::optional<int>& capacity) {
                      self.scales_.push_back(std::make_shared<LabelScale>(address, capacity.value_or(1800)));
                      return static_cast<int>(self.scales_.size());
                    }),
        Row::Method(2, u"SetReachable", {},
                    [](Self& self, int scale, bool reachable) { self.Scale(scale).reachable = reachable; }),
        // False: the scale answers the connection but loses the data sent to it.
        Row::Method(8, u"SetAccepting", {},
                    [](Self& self, int scale, bool accepts) { self.Scale(scale).accepts = accepts; }),
        // The maker's own driver, every scale a logical device with the password `password`.
        Row::Method(3, u"KorvelDriver", {},
                    [](Self& self, int password) {
                      const auto driver = std::make_shared<KorvelDriver>();
                      for (size_t i = 0; i < self.scales_.size(); ++i)
                        driver->AddDevice(static_cast<int>(i + 1), self.scales_[i], password);
                      return Variant(ObjectPtr(driver));
                    }),
        Row::Method(4, u"AclasDriver", {},
                    [](Self& self) {
                      const auto driver = std::make_shared<AclasDriver>();
                      for (const auto& scale : self.scales_) driver->AddScale(scale);
                      return Variant(ObjectPtr(driver));
                    }),
        Row::Method(5, u"PluCount", {},
                    [](Self& self, int scale) { return static_cast<int>(self.Scale(scale).plus.size()); }),
        // A field of a goods item of the scale; Empty when it has no such item or field.
        Row::Method(6, u"PluField", {},
                    [](Self& self, int scale, int plu, const QString& field) {
                      const auto& plus = self.Scale(scale).plus;
                      const auto item = plus.find(plu);
                      if (item == plus.end()) return Variant();
                      const auto value = item->second.find(field);
                      return value == item->second.end() ? Variant() : value->second;
                    }),
        // The Bizerba loader over the file at `path`, for scale `scale`.
        Row::Method(7, u"RunBizerbaLoader", {},
                    [](Self& self, int scale, const QString& path, const QString& separator, int number) {
                      LoadBizerbaFile(self.Scale(scale), path, separator, number);
                    }),
    };
    return table;
  }

 private:
  LabelScale& Scale(int number) {
    if (number < 1 || number > static_cast<int>(scales_.size())) throw Error(u"No such scale"_s);
    return *scales_[number - 1];
  }

  std::vector<std::shared_ptr<LabelScale>> scales_;
};

}  // namespace
}  // namespace tillon::scales_stand

TILLON_COM_SERVER({
    .classes = {{
        .clsid = u"{9C41D0E2-5B37-4A88-8E16-2F7A3D5C0B42}",
        .prog_id = u"Tillon.LabelScalesStand",
        .description = u"Label scales stand",
        .create = tillon::MakeObject<tillon::scales_stand::ScalesControl>,
    }},
})
