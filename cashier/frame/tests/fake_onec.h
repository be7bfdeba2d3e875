// Small scripted 1C objects for the component's own tests: a member is a value or a function, found
// blind to case, and an unknown member raises as 1C does.
#pragma once

#include <functional>
#include <vector>

#include "platform/automation/dispatch.h"

namespace tillon::tallix {

using namespace Qt::StringLiterals;

class FakeObject : public Dispatch {
 public:
  using Function = std::function<Variant(Args)>;

  // Each replaces what the name held before. A value is what a put replaces.
  FakeObject& Value(QString name, Variant value);
  FakeObject& Method(QString name, Function function);
  // The value that a member holds now.
  Variant Get(QStringView name) const;
  // How often the member was called or written.
  int Calls(QStringView name) const;

  std::optional<DispId> FindMember(QStringView name) override;

 private:
  struct Entry {
    QString name;
    Variant value;
    Function function;
    int calls = 0;
  };
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;
  FakeObject& Put(QString name, Variant value, Function function);
  const Entry* Find(QStringView name) const;

  std::vector<Entry> entries_;
};

std::shared_ptr<FakeObject> NewFake();

// A configuration that Init accepts: "Тиллон5" of the version that this build of the component
// serves, a file information base in `folder`, and the data-access module, the object manager and
// the structures that the component asks for.
struct FakeOneC {
  explicit FakeOneC(const QString& folder, const QString& launch_parameter = u"PosNumber=\"7\""_s);

  std::shared_ptr<FakeObject> connection = NewFake();
  std::shared_ptr<FakeObject> global = NewFake();
  std::shared_ptr<FakeObject> metadata = NewFake();
  std::shared_ptr<FakeObject> data = NewFake();
  std::shared_ptr<FakeObject> manager = NewFake();
  std::shared_ptr<FakeObject> form = NewFake();
};

}  // namespace tillon::tallix
