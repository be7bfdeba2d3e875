// Goods upload to label-printing scales and clearing of their goods memory, one procedure pair a
// scale kind. Each takes the driver object that the configuration created for the kind (unused by
// the kinds that only write files), the scale settings and the upload data, and answers true when
// the scales were loaded or there was nothing to load; a refusal of the scale, its driver or its
// loader answers false with the reason in the error text, never true. What the driver object or the
// configuration raises outside the guarded file steps travels on to the caller.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// The maker's own scales, "ВесыКорвелПринт2" and "ВесыКорвелПринт3": goods and message files in
// autonomous mode, else the driver, with broadcast to further scales.
bool рэв_загрузкавесовкорвелпринт_бул(const QString& scale_type, const Value& driver, const Value& settings,
                                      const Value& data, QString& error);
bool рэв_очисткавесовкорвелпринт(const Value& driver, const Value& settings, QString& error);

// Aclas: a goods file whose outcome is looked up in the loader's daily log, or the driver.
bool рэв_загрузкавесовaclas_бул(const Value& driver, const Value& settings, const Value& data,
                                QString& error);
bool рэв_очисткавесовaclas(const Value& driver, const Value& settings, QString& error);
// "5-3-2024" for 5 March 2024.
QString получитьимялогфайладлявесовaclas_стр(DateTime day);

// CAS LP: a stream of records to the driver's current device. No clearing.
bool рэв_загрузкавесовcaslp_бул(const Value& driver, const Value& settings, const Value& data,
                                QString& error);
// CAS CL5000J: one driver call a goods item over the driver's TCP connection.
void рэв_загрузкавесовcas_cl5000j(const Value& driver, const Value& settings, const Value& data, bool& result,
                                  QString& error);
void рэв_очисткавесовcas_cl5000j(const Value& driver, const Value& settings, QString& error, bool& result);

// Digi: a goods file named by the scale's address, whose outcome is looked up in "sclogo.csv".
bool рэв_загрузкавесовdigi_бул(const Value& driver, const Value& settings, const Value& data, QString& error);
// Bizerba: a goods file. Neither kind can be cleared.
bool рэв_загрузкавесовbizerba_бул(const Value& driver, const Value& settings, const Value& data,
                                  QString& error);

// Mettler Toledo: upload (`upload` true) or clearing, through a goods file in autonomous mode or
// through the transfer library that the driver object loads.
bool рэв_загрузкаочисткавесовметротоледо(const Value& driver, const Value& settings, const Value& data,
                                         bool upload, QString& error);
// Adds the goods lines of the mode. False, with nothing added and the reason in `refusal`, when a
// number of a goods item does not fit its field of the library's fixed-width line.
bool рэв_загрузитьвесыметротоледо(bool autonomous, const Value& document, const QString& separator,
                                  const Value& data, QString& refusal);
bool рэв_очиститьвесыметротоледо_бул(const Value& settings, bool autonomous, const Value& document,
                                     QString& error);
// True when writing failed.
bool рэв_создатьфайлнастроектоледо_бул(const Value& document, const QString& path, const Value& settings);
bool рэв_записатьфайлтоваровдлявесов_бул(const Value& document, const QString& path,
                                         const QString& scale_name, const Value& code_page);
// The library's answer to the test record, or -1 when the goods file could not be written.
int32_t рэв_тествесовтоледо_инт(const Value& driver, const Value& document, const QString& settings_file,
                                const Value& code_page, const QString& scale_name, const QString& goods_path);
// False when the library's log reports the transfer to this scale; raises otherwise.
bool рэв_анализлогавесовтоледо_бул(const QString& scale_name, const QString& logical_number,
                                   const QString& folder, bool upload, const QString& prefix);
// True when the library's answer is a failure; the error text then says which, where it can.
bool рэв_обработкарезультатавыполненияметодатоледо_бул(int32_t answer, const QString& transscale_path,
                                                       const QString& scaleaddress_path, QString& error,
                                                       const QString& prefix);

// PC200: a command file for the loader, or the driver in blocks of 32 goods.
bool рэв_загрузкавесовpc200_бул(const Value& driver, const Value& settings, const Value& data,
                                QString& error);
void рэв_очисткавесовpc200(const Value& driver, const Value& settings, QString& error, bool& result);

// The entries of the registered methods: the procedure of the scale type, compared exactly. A type
// that none serves answers false and leaves `error` as it was.
bool загрузкавесов(const QString& scale_type, const Value& driver, const Value& settings, const Value& data,
                   QString& error);
bool очисткавесов(const QString& scale_type, const Value& driver, const Value& settings, QString& error);

}  // namespace tillon::cashier
