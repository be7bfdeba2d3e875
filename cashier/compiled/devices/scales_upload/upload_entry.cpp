// The two registered methods' entries: the scale type, as the configuration names it, picks the
// procedure of its kind.
#include "cashier/compiled/devices/scales_upload/label_scales.h"

namespace tillon::cashier {

// The name must match exactly, including case. A type with no branch gives false and leaves
// `error` as the caller passed it.
bool загрузкавесов(const QString& scale_type, const Value& driver, const Value& settings, const Value& data,
                   QString& error) {
  const auto is = [&](QStringView name) { return scale_type == name; };
  // Both names share one procedure, which therefore also receives the type itself.
  if (is(u"ВесыКорвелПринт2") || is(u"ВесыКорвелПринт3"))
    return рэв_загрузкавесовкорвелпринт_бул(scale_type, driver, settings, data, error);
  if (is(u"ВесыCASLP15") || is(u"ВесыCASLP16"))
    return рэв_загрузкавесовcaslp_бул(driver, settings, data, error);
  if (is(u"ВесыDigi")) return рэв_загрузкавесовdigi_бул(driver, settings, data, error);
  // Loading and clearing are one procedure for this kind. The flag after the data selects loading
  // here, while очисткавесов passes false with an Undefined value for the data.
  if (is(u"ВесыMettlerToledo"))
    return рэв_загрузкаочисткавесовметротоледо(driver, settings, data, true, error);
  if (is(u"ВесыBizerba")) return рэв_загрузкавесовbizerba_бул(driver, settings, data, error);
  if (is(u"ВесыCASCL5000J")) {
    // This procedure hands its outcome back through a reference, so the variable starts as false
    // and becomes the return value afterwards.
    bool result = false;
    рэв_загрузкавесовcas_cl5000j(driver, settings, data, result, error);
    return result;
  }
  if (is(u"ВесыAclas")) return рэв_загрузкавесовaclas_бул(driver, settings, data, error);
  if (is(u"ВесыPC200")) return рэв_загрузкавесовpc200_бул(driver, settings, data, error);
  return false;
}

// Only the kinds with a clearing procedure have a branch. For the others `result` keeps its
// initial false and `error` is not touched. Two of the procedures take `error` before `result`,
// unlike the loading call for ВесыCASCL5000J.
bool очисткавесов(const QString& scale_type, const Value& driver, const Value& settings, QString& error) {
  const auto is = [&](QStringView name) { return scale_type == name; };
  bool result = false;
  if (is(u"ВесыКорвелПринт2") || is(u"ВесыКорвелПринт3")) {
    result = рэв_очисткавесовкорвелпринт(driver, settings, error);
  } else if (is(u"ВесыMettlerToledo")) {
    result = рэв_загрузкаочисткавесовметротоледо(driver, settings, Value(), false, error);
  } else if (is(u"ВесыCASCL5000J")) {
    рэв_очисткавесовcas_cl5000j(driver, settings, error, result);
  } else if (is(u"ВесыAclas")) {
    result = рэв_очисткавесовaclas(driver, settings, error);
  } else if (is(u"ВесыPC200")) {
    рэв_очисткавесовpc200(driver, settings, error, result);
  }
  return result;
}

}  // namespace tillon::cashier
