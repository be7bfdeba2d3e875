// What the cashier's main form holds for its layout, beside the open check: the form's elements
// and the ones it was designed with, the tables and attributes that a rebuild fills and reads, the
// coordinates and check columns of each graphic mode, and the configuration's pieces that the
// layout asks for (the registration-field enumerations and their metadata, the pictures by
// resolution, the indicator manager).
//
// The shop file's "layout" gives them:
//   "layout": {
//     "width": 1024,                                   the form's width
//     "header_fields": ["Кассир", ...],                поляформырегистрации_шапка, in order
//     "content_fields": ["Наименование", ...],         поляформырегистрации_состав
//     "header_captions": {"Кассир": "Кассир:"},        списокполейшапки (field -> caption)
//     "content_captions": {...},                       списокполейсостава
//     "pictures": {"пл_Регистрация": [1024, 768]},     получитькартинкупоразрешению, by name
//     "pictures_by_code": {"5": "Логотип"},            получитькартинкупокоду
//     "indicators": [{"name": "...", "displayName": "..."}],
//     "buttons": [{"Имя": "...", "Лево": 0, "Верх": 0, "Ширина": 0, "Высота": 0, "Картинка": "name"}],
//     "modes": {"2": {"coordinates": [{"ИД": 1, "ИмяЭлемента": "", "Лево": 0, "Право": 0,
//                                       "Верх": 0, "Высота": 0, "Наименование": ""}],
//                     "columns": [{"ИмяЭлемента": "Наименование", "Наименование": "Товар",
//                                  "Ширина": 200}]}}
//   }
#pragma once

#include <nlohmann/json.hpp>

#include "stands/onec/form_elements.h"

namespace tillon::onec {

class Stand;
class StandLink;

// Adds to the fields of the main form its elements, their references and the layout's attributes.
void AddLayoutAttributes(Structure& fields, const nlohmann::ordered_json& shop);

// заргузитьэлементыинтерфейса(режим): the mode's coordinates, check columns and buttons into the
// form's координаты, колонкисоставачека and кнопки, as new tables. A mode the file does not give
// leaves the first two empty; its buttons are the mode's "buttons", else the layout's.
void LoadInterfaceElements(Structure& fields, const nlohmann::ordered_json& shop, const Variant& mode);

// создатьструктуругк(строки): one row of the menu structure for each current hot key.
void MakeHotKeyStructure(Structure& fields, const Variant& rows);

// The configuration's enumerations (Перечисления) and their metadata (Метаданные.Перечисления).
Variant ConfigurationEnumerations(const nlohmann::ordered_json& shop);
Variant EnumerationMetadata(const nlohmann::ordered_json& shop);

// получитькартинкупоразрешению(name, mode or size[, width, height]): the named picture of the
// shop file, or Undefined; `width` and `height`, when given, receive its size.
Variant PictureByResolution(const nlohmann::ordered_json& shop, Args arguments);

// получитьпараметрыформыаиизрегистра(): the stored element parameters of the adaptive layout
// ("adaptive_parameters", a table), or Undefined.
Variant StoredFormParameters(const nlohmann::ordered_json& shop);
// получитьразрешениеэкрана(width, height): the screen ("screen": [width, height], else 1024 × 768).
void ScreenSize(const nlohmann::ordered_json& shop, Variant& width, Variant& height);
// строкувцвет("r, g, b"): the colour, or Undefined for a text that is none.
Variant ColourOfText(const QString& text);
// строкувшрифт(name, size): the font of that name and size, or Undefined for a blank name.
Variant FontOfText(const QString& text, const Variant& size);
// установитьсвойствакнопки(, structure): the look of a button: its frames рамка (raised), рамка_н
// (sunken, when pressed) and рамка_нд (none, when unavailable), and what the structure gives.
Variant ButtonProperties(const Variant& own);

// получитькартинкупокоду(code): the picture that "pictures_by_code" names for the code, or Undefined.
Variant PictureByCode(const nlohmann::ordered_json& shop, const Variant& code);

// "МенеджерОбъектов.МенеджерИндикаторов": the forms it refreshes and the labels subscribed to each
// indicator, as the stand's messages say ("Индикаторы: ...").
Variant NewIndicatorManager(const std::shared_ptr<Stand>& stand, const nlohmann::ordered_json& shop);

// {"шрифт": [name, size, bold]} and {"цвет": [r, g, b]} of the shop file; nothing for another value.
std::optional<Variant> FormValueOfJson(const nlohmann::ordered_json& json);

}  // namespace tillon::onec
