// Every 1C interface of the driver answers the version that the build gives the driver's modules.
#include <gmock/gmock.h>

#include "driver/equipment1c/tests/driver_on_stand.h"
#include "tillon_version.h"

namespace tillon {
namespace {

class InterfaceVersions : public DriverOnStand {};

TEST_F(InterfaceVersions, EachInterfaceAnswersTheProjectsVersion) {
  const std::string version = QString::fromUtf16(kProjectVersion).toStdString();
  ASSERT_NE(version, "0.0.0.0");
  for (const char* prog_id :
       {"AddIn.Fiskora1C", "AddIn.Fiskora1C11", "AddIn.Fiskora1C17", "AddIn.Fiskora1C22"}) {
    // The ProgID doubles as the object's name, so "on" in the next call reaches the object just
    // attached.
    host_.Attach(prog_id, prog_id);
    const Json answer =
        host_.Send({{"call", "ПолучитьНомерВерсии"}, {"on", prog_id}, {"args", Json::array()}});
    EXPECT_EQ(answer.value("value", Json()), version) << prog_id << " " << answer.dump();
  }
  host_.Attach("AddIn.Fiskora1C30", "kkt");
  // The empty text holds the place of the output parameter, which comes back as args[0].
  const auto [done, args] = Call("ПолучитьОписание", {""});
  ASSERT_EQ(done, true);
  const std::string description = args[0].get<std::string>();
  EXPECT_THAT(description, ::testing::HasSubstr("DriverVersion=\"" + version + "\""));
  EXPECT_THAT(description, ::testing::HasSubstr("IntegrationComponentVersion=\"" + version + "\""));
}

}  // namespace
}  // namespace tillon
