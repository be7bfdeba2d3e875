// The launcher's windows, in PosgateDialogs, the one launcher library that links the widgets; the
// launcher loads it on the first window shown.
#pragma once

#include <QString>
#include <memory>

namespace tillon::posgate {

class StatusWindow;
class Workstation;

class PosgateDialogs {
 public:
  virtual ~PosgateDialogs() = default;
  // The settings dialog over the "Posgate.ini" of `program_folder`, modal. Raises NoDisplayError.
  virtual void EditSettings(const QString& program_folder, Workstation& workstation) = 0;
  // A new status window, hidden.
  virtual std::unique_ptr<StatusWindow> MakeStatusWindow() = 0;
};

PosgateDialogs& LoadPosgateDialogs();

}  // namespace tillon::posgate
