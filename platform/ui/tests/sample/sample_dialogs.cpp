#include "platform/ui/tests/sample/sample_dialogs.h"

#include "platform/core/export.h"
#include "platform/ui/form.h"

namespace tillon::ui {
namespace {

class WidgetDialogs : public SampleDialogs {
 public:
  bool EditName(QString& name) override { return EditForm(u"Касса", {TextRow(u"Имя:", name)}); }
};

}  // namespace

TILLON_EXPORT SampleDialogs* GetSampleDialogs() {
  static WidgetDialogs dialogs;
  return &dialogs;
}

}  // namespace tillon::ui
