/*
 * Cuts one named section out of the receipt template and lets the configuration's hook have the
 * last word on it: positions are found in a lower-cased copy of the template, the text is cut from
 * the original at those positions, and without a handler that cut is the result.
 */
#include "cashier/compiled/layout/template_sections.h"

#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

QString FormatValue1C(const Value& value, QStringView format) {
  return GenString(AppDispatch().Call(u"глФормат", value, format));
}

QString FlagText(bool flag) { return flag ? u"Истина"_s : u"Ложь"_s; }

QString gettxtmodelpath(const QString& model, const QString& name, const Value& context, const Value& form) {
  const QString lower = model.toLower();
  const qsizetype open = lower.indexOf(u'<' + name + u'>');
  const qsizetype close = lower.indexOf(u"</" + name + u'>');
  QString section;
  if (open >= 0 && close >= 0) {
    // In "<check>ab</check>" this gives 9 - 0 - 5 - 2 = 2, the last 2 being the angle brackets.
    const qsizetype length = close - open - name.size() - 2;
    if (length > 0) section = model.mid(open + name.size() + 2, length);
  }
  Value form_ref = form;
  const HookName after{u"ProtectedModules.GetTxtModelPath.ПостОбработка"};
  const auto handler = FindHook(after, ByRef(form_ref));
  if (!handler) return section;
  Value model_ref = model;
  Value name_ref = name;
  Value context_ref = context;
  return PostProcess(handler, section, ByRef(model_ref), ByRef(name_ref), ByRef(context_ref),
                     ByRef(form_ref));
}

}  // namespace tillon::cashier
