/*
 * Creates the stand object, loads a shop into it and hands out the objects that take 1C's place:
 * its connection, and the objects named "1c" and "stand". An error on the way reaches the caller,
 * and no partly filled Surroundings is returned.
 */
#include "host/surroundings.h"

#include "platform/automation/class_registry.h"
#include "platform/io/system.h"
#include "platform/storage/paths.h"

namespace tillon::host {
namespace {

// The build tree holds it where the installed tree does.
QString DefaultShop() { return JoinPath(FolderOf(ProgramPath()), u"../share/tillon/examples/shop.json"); }

Variant OneCStand() {
  try {
    return Variant(CreateObject(u"Tillon.OneCStand"));
  } catch (const AutomationError& error) {
    // Only an unknown class gets the hint about the stand's library; any other failure keeps its
    // own message.
    if (error.Code() != hr::kBadClassString) throw;
    throw AutomationError(
        error.Code(), error.Message() +
                          u"; the 1C stand, which the host puts in 1C's place, is lib/stands/OneCStand.so "
                          u"of the \"stands\" component"_s);
  }
}

}  // namespace

Surroundings MakeSurroundings(const Options& options) {
  const Variant stand = OneCStand();
  stand.Call(u"LoadShop", options.shop_file.value_or(DefaultShop()));
  const Variant connection = stand.Get(u"Connection");
  return {.connection = connection.ToObject(),
          .named_objects = {{u"1c"_s, connection.Get(u"AppDispatch").ToObject()},
                            {u"stand"_s, stand.ToObject()}}};
}

}  // namespace tillon::host
