// The windows of the TerminalsDialogs module, as its other files reach them.
#pragma once

#include <QString>

#include "devices/terminals/driver_state.h"

class QWidget;

namespace tillon::terminals {

// "Поиск оборудования": every terminal that answers on COM1 to COM16, one memo line a port.
void RunSearchDialog(QWidget* parent);
// "Ввод имени  устройства": the new name, or nothing when the user cancelled.
std::optional<QString> RunEnterNameDialog(QWidget* parent, const QString& name);
// "О программе".
void RunAboutBox(QWidget* parent);
// Help on the window's topic. The driver's help file is in a Windows help format that nothing here
// can show, so the box names the topic, when the window has one, and says that help is unavailable.
void ShowHelp(const QWidget& window, std::optional<int> context = std::nullopt);
// "Системные установки терминала" on the link that the opener has read the system record into.
void RunSystemSettingsDialog(QWidget* parent, TProtocolTerminals& link);

// "Режимы декодера" of a Zebex terminal; true when the settings were written at least once.
bool RunZebexDecoderDialog(QWidget* parent, TProtocolTerminals& link);
// "Режимы декодера" of an Opticon terminal.
void RunOpticonDecoderDialog(QWidget* parent, TProtocolTerminals& link);

// "Средства разработки": 0 for the form editor, 1 for the task editor, -1 when closed.
int RunToolChooser(QWidget* parent, Family family);
// "Редактор форм" and "Редактор меню".
void RunFormEditor(QWidget* parent, TProtocolTerminals& link);
void RunMenuEditor(QWidget* parent, TProtocolTerminals& link);
// "Редактор задач": one task form of an application 3.0 terminal.
void RunTaskEditor(QWidget* parent, TProtocolTerminals& link);

}  // namespace tillon::terminals
