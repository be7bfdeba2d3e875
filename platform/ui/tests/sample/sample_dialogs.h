#pragma once

#include <QString>

namespace tillon::ui {

class SampleDialogs {
 public:
  virtual ~SampleDialogs() = default;
  virtual bool EditName(QString& name) = 0;
};

}  // namespace tillon::ui
