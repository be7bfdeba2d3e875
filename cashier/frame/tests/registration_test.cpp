#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/automation/com_server.h"
#include "platform/io/library.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/window.h"

namespace tillon {
namespace {

TEST(TallixRegistration, WritesTheClassAsOneCLooksForIt) {
  const SharedLibrary module(BuildPath(u"lib/Tallix.so"_s));
  ASSERT_EQ(module.Require<DllRegisterServerFunction>("DllRegisterServer")(), hr::kOk);
  const QString key = u"CLSID\\{FD147730-6571-4092-8901-C120F2A950C8}"_s;
  const std::optional<RegistryKey> server = ReadRegistry(RegistryRoot::kClasses, key);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->Text({}), u"V8 AddIn 2.0");
  EXPECT_EQ(server->Find(u"InprocServer32")->Text({}), module.Path());
  EXPECT_FALSE(server->Find(u"InprocServer32")->Has(u"ThreadingModel"));  // the main apartment
  const std::optional<RegistryKey> prog_id = ReadRegistry(RegistryRoot::kClasses, u"AddIn.Tallix");
  ASSERT_TRUE(prog_id);
  EXPECT_EQ(prog_id->Text({}), u"V8 AddIn 2.0");
  EXPECT_EQ(prog_id->Find(u"CLSID")->Text({}), u"{FD147730-6571-4092-8901-C120F2A950C8}");
  EXPECT_EQ(ModuleFileVersion(module.Path()), u"1.7.19.9");
}

// The property page "Торговое оборудование" is served and registered by its class alone, with no
// ProgID, though no container is ever told of it.
TEST(TallixRegistration, ServesAndRegistersItsPropertyPageByClass) {
  const SharedLibrary module(BuildPath(u"lib/Tallix.so"_s));
  ASSERT_EQ(module.Require<DllRegisterServerFunction>("DllRegisterServer")(), hr::kOk);
  constexpr const char16_t* kClsid = u"{36517EF0-4445-11DD-B502-2E8156D89593}";
  const QString clsid = QString::fromUtf16(kClsid);
  const std::optional<RegistryKey> page = ReadRegistry(RegistryRoot::kClasses, u"CLSID\\"_s + clsid);
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->Find(u"InprocServer32"));
  EXPECT_EQ(page->Find(u"InprocServer32")->Text({}), module.Path());
  EXPECT_FALSE(page->Find(u"ProgID"));

  std::shared_ptr<IClassFactory> factory;
  ASSERT_EQ(module.Require<DllGetClassObjectFunction>("DllGetClassObject")(kClsid, &factory), hr::kOk);
  ASSERT_TRUE(factory);
  CallResult made = factory->CreateInstance();
  EXPECT_EQ(made.status, hr::kOk);
  EXPECT_FALSE(made.value.IsEmpty());

  // Made where there is a display, the page has its form at once: hidden, with its caption, a
  // client area of 498 by 171 and nothing in it. Releasing the page frees it.
  const auto page_forms = [] {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == u"TAddInPropPage") found.append(widget);
    }
    return found;
  };
  const QList<QWidget*> forms = page_forms();
  ASSERT_EQ(forms.size(), 1);
  QWidget& form = *forms.front();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), u"Торговое оборудование");
  EXPECT_EQ(form.size(), QSize(498, 171));
  EXPECT_TRUE(form.findChildren<QWidget*>().isEmpty());
  ui::Screenshot(form, u"tallix_property_page");
  made = CallResult();
  EXPECT_TRUE(page_forms().isEmpty());
}

}  // namespace
}  // namespace tillon
