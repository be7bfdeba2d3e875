#include "platform/automation/dispatch.h"
#include "platform/core/format.h"

namespace tillon {
namespace {

// The object is held for the whole call, which may drop every other reference to it.
CallResult InvokeByName(const Variant& target, QStringView name, InvokeKind kind, Args args) {
  const auto object = target.As<Dispatch>();
  if (!object) return CallResult::Refused(hr::kPointer, Format(u"%s (%s)", HResultText(hr::kPointer), name));
  const std::optional<DispId> id = object->FindMember(name);
  if (!id) {
    return CallResult::Refused(hr::kUnknownName,
                               Format(u"Method '%s' not supported by automation object", name));
  }
  // A lone omitted argument is the same as none.
  if (kind == InvokeKind::kCall && args.size() == 1 && args[0].IsOmitted()) args = {};
  CallResult result = object->Invoke(*id, kind, args);
  if (Failed(result.status) && result.status != hr::kException) result.description += Format(u" (%s)", name);
  return result;
}

class ItemEnumerator final : public Enumerator {
 public:
  explicit ItemEnumerator(VariantArray items) : items_(std::move(items)) {}

  std::optional<Variant> Next() override {
    if (next_ == items_.size()) return std::nullopt;
    return std::move(items_[next_++]);
  }

 private:
  VariantArray items_;
  size_t next_ = 0;
};

}  // namespace

Variant Variant::CallWith(QStringView name, Args arguments) const {
  return InvokeByName(*this, name, InvokeKind::kCall, arguments).ValueOrRaise();
}

std::optional<Variant> Variant::TryCallWith(QStringView name, Args arguments) const {
  CallResult result = InvokeByName(*this, name, InvokeKind::kCall, arguments);
  if (Failed(result.status)) return std::nullopt;
  return std::move(result.value);
}

void Variant::Set(QStringView name, Variant value) const {
  InvokeByName(*this, name, InvokeKind::kPut, Args(&value, 1)).ValueOrRaise();
}

Enumerator::~Enumerator() = default;

std::unique_ptr<Enumerator> EnumerateItems(VariantArray items) {
  return std::make_unique<ItemEnumerator>(std::move(items));
}

Variant::Iterator Variant::begin() const {
  if (IsEmpty()) return {{}, EnumerateItems({})};
  if (IsArray()) return {{}, EnumerateItems(ToArray())};
  const auto collection = As<Dispatch>();
  std::unique_ptr<Enumerator> enumerator = collection ? collection->NewEnum() : nullptr;
  if (!enumerator)
    throw AutomationError(hr::kNoInterface, u"Object does not support enumeration (IEnumVariant)");
  return {*this, std::move(enumerator)};
}

Variant::Iterator::Iterator(Variant collection, std::unique_ptr<Enumerator> enumerator)
    : collection_(std::move(collection)), enumerator_(std::move(enumerator)), current_(enumerator_->Next()) {}

Variant::Iterator& Variant::Iterator::operator++() {
  current_ = enumerator_->Next();
  return *this;
}

}  // namespace tillon
