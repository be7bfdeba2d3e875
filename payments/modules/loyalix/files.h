// The loyalty module's files, all in the shared data folder "Midora" of the machine's data: the
// processing's fallback settings file, the slip template and the dated logs.
#pragma once

#include <QString>

#include "platform/core/error.h"

namespace tillon::loyalix {

// A failure of the module itself, with the code that its callers see.
class MidoraError : public Error {
 public:
  MidoraError(int32_t code, QStringView text) : Error(text), code_(code) {}
  ~MidoraError() override;
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

// The shared data folder with `subfolder` in it, made when missing; it ends in "/". Raises
// MidoraError with the system's code when it cannot be made.
QString MidoraFolder(QStringView subfolder = {});

// The template file: the shared data folder + the module's file name with ".xml" in place of its
// extension.
QString TemplateFilePath();

// The template from its file, or the built-in one when the file is missing or no XML. Raises
// AutomationError hr::kPointer when the file has no "/config/cheque_template".
QString LoadSlipTemplate();

// Stores `slip_template` as the one CDATA content of the file's template element, keeping the rest of
// an existing file. Raises AutomationError when the file cannot be written, MidoraError 20 when there
// is no document to write into.
void SaveSlipTemplate(const QString& slip_template);

// One entry of the dated log ("<yyyymmdd>_k1c.log" in the subfolder Logs), unless `level` is above 4.
// A log that cannot be written loses the entry. Any thread may call.
void Log(int level, const QString& text);

}  // namespace tillon::loyalix
