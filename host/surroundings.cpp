#include "host/surroundings.h"

#include "platform/automation/dispatch.h"

namespace tillon::host {
namespace {

class PlainConnection final : public Dispatch {
 public:
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

 private:
  CallResult DoInvoke(DispId, InvokeKind, Args) override { return CallResult::Refused(hr::kMemberNotFound); }
};

}  // namespace

Surroundings MakeSurroundings(const Options&) { return {.connection = std::make_shared<PlainConnection>()}; }

}  // namespace tillon::host
