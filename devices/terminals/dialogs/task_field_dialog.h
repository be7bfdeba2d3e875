// "Параметры поля формы": one field of a task form of application 3.0 terminals on seven pages.
#pragma once

#include <QByteArray>

class QWidget;

namespace tillon::terminals {

// The field line after the user's "ok", or nothing after "Закрыть" or Esc. Positions that no
// control covers (117 to 132, 139 to 142) go back as they came.
std::optional<QByteArray> RunTaskFieldDialog(QWidget* parent, const QByteArray& line, bool radio_model);

}  // namespace tillon::terminals
