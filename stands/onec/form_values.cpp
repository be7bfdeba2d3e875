#include "stands/onec/form_values.h"

#include "platform/core/text.h"
#include "stands/onec/client_files.h"

namespace tillon::onec {
namespace {

int Component(const Variant& value) {
  if (!value.IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
  const double number = value.ToDouble();
  if (number < 0 || number > 255 || number != std::trunc(number)) Raise(u"Недопустимое значение параметра");
  return static_cast<int>(number);
}

// An argument that may be left out or Undefined.
bool Given(Args arguments, size_t index) {
  return index < arguments.size() && !arguments[index].IsOmitted() && !arguments[index].IsEmpty();
}

}  // namespace

const MemberTable<Color>& Color::Members() {
  using Row = Member<Color>;
  static const MemberTable<Color> table{
      Row::ReadOnly(1, u"R", u"Красный", &Color::red),
      Row::ReadOnly(2, u"G", u"Зеленый", &Color::green),
      Row::ReadOnly(3, u"B", u"Синий", &Color::blue),
  };
  return table;
}

bool Color::SameAs(const Variant& other) const {
  const auto color = other.As<Color>();
  return color && color->red == red && color->green == green && color->blue == blue;
}

const MemberTable<Font>& Font::Members() {
  using Row = Member<Font>;
  static const MemberTable<Font> table{
      Row::ReadOnly(1, u"Name", u"Имя", &Font::name),
      Row::ReadOnly(2, u"Size", u"Размер", &Font::size),
      Row::ReadOnly(3, u"Bold", u"Жирный", &Font::bold),
      Row::ReadOnly(4, u"Italic", u"Наклонный", &Font::italic),
      Row::ReadOnly(5, u"Underline", u"Подчеркивание", &Font::underline),
      Row::ReadOnly(6, u"Strikeout", u"Зачеркивание", &Font::strikeout),
  };
  return table;
}

std::shared_ptr<Font> Font::Make(Args arguments) {
  auto font = std::make_shared<Font>();
  size_t at = 0;
  if (!arguments.empty() && arguments[0].IsObject()) {
    const auto base = ObjectOf<Font>(arguments[0], u"Шрифт");
    font->name = base->name;
    font->size = base->size;
    font->bold = base->bold;
    font->italic = base->italic;
    font->underline = base->underline;
    font->strikeout = base->strikeout;
    at = 1;
  }
  if (arguments.size() > at + 6) Raise(u"Неверное количество параметров конструктора: Шрифт");
  if (Given(arguments, at)) {
    if (!arguments[at].IsText()) Raise(u"Неверный тип параметра: ожидается строка");
    font->name = arguments[at].ToText();
  }
  if (Given(arguments, at + 1)) {
    if (!arguments[at + 1].IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
    // A size of 0 leaves the sample's size, or the platform's.
    const double size = arguments[at + 1].ToDouble();
    if (size < 0) Raise(u"Недопустимое значение параметра: размер шрифта");
    if (size > 0) font->size = size;
  }
  bool* flags[] = {&font->bold, &font->italic, &font->underline, &font->strikeout};
  for (size_t i = 0; i < 4; ++i) {
    if (!Given(arguments, at + 2 + i)) continue;
    if (!arguments[at + 2 + i].IsBool()) Raise(u"Неверный тип параметра: ожидается булево");
    *flags[i] = arguments[at + 2 + i].ToBool();
  }
  return font;
}

bool Font::SameAs(const Variant& other) const {
  const auto font = other.As<Font>();
  return font && font->name == name && font->size == size && font->bold == bold && font->italic == italic &&
         font->underline == underline && font->strikeout == strikeout;
}

bool IsEnumValue(const Variant& value, QStringView enumeration) {
  const auto item = value.As<EnumValue>();
  return item && SameText(item->Enumeration(), enumeration);
}

const MemberTable<Frame>& Frame::Members() {
  using Row = Member<Frame>;
  static const MemberTable<Frame> table{
      Row::ReadOnly(1, u"Type", u"Тип", &Frame::type),
      Row::ReadOnly(2, u"Width", u"Толщина", &Frame::thickness),
  };
  return table;
}

bool Frame::SameAs(const Variant& other) const {
  const auto frame = other.As<Frame>();
  return frame && SameValue(frame->type, type) && frame->thickness == thickness;
}

const MemberTable<Picture>& Picture::Members() {
  using Row = Member<Picture>;
  static const MemberTable<Picture> table{
      Row::Method(1, u"Width", u"Ширина", [](Picture& self) { return self.width; }),
      Row::Method(2, u"Height", u"Высота", [](Picture& self) { return self.height; }),
  };
  return table;
}

const MemberTable<Action>& Action::Members() {
  static const MemberTable<Action> table{};
  return table;
}

bool Action::SameAs(const Variant& other) const {
  const auto action = other.As<Action>();
  return action && SameText(action->name, name);
}

std::optional<Variant> NewFormValue(QStringView type, Args arguments) {
  const QString name = type.toString().toLower();
  const auto most = [&](size_t count) {
    if (arguments.size() > count) Raise(Format(u"Неверное количество параметров конструктора: %s", type));
  };
  if (name == u"цвет") {
    most(3);
    if (arguments.empty()) return Variant(std::make_shared<Color>(0, 0, 0));
    if (arguments.size() != 3) Raise(u"Неверное количество параметров конструктора: Цвет");
    return Variant(
        std::make_shared<Color>(Component(arguments[0]), Component(arguments[1]), Component(arguments[2])));
  }
  if (name == u"шрифт") return Variant(Font::Make(arguments));
  if (name == u"рамка") {
    most(2);
    if (arguments.empty() || !IsEnumValue(arguments[0], u"ТипРамкиЭлементаУправления"))
      Raise(u"Неверный тип параметра: ожидается ТипРамкиЭлементаУправления");
    int thickness = arguments[0].As<EnumValue>()->Name() == u"БезРамки" ? 0 : 1;
    if (Given(arguments, 1)) {
      if (!arguments[1].IsNumber()) Raise(u"Неверный тип параметра: ожидается число");
      thickness = arguments[1].To<int32_t>();
      if (thickness < 0 || thickness > 5) Raise(u"Недопустимое значение параметра: толщина рамки");
    }
    return Variant(std::make_shared<Frame>(arguments[0], thickness));
  }
  if (name == u"картинка") {
    most(1);
    if (arguments.empty() || arguments[0].IsEmpty()) return Variant(std::make_shared<Picture>());
    if (!arguments[0].IsText()) Raise(u"Неверный тип параметра: ожидается строка");
    return PictureFromFile(arguments[0].ToText());
  }
  if (name == u"действие") {
    most(1);
    if (arguments.empty() || !arguments[0].IsText()) Raise(u"Неверный тип параметра: ожидается строка");
    return Variant(std::make_shared<Action>(arguments[0].ToText()));
  }
  return std::nullopt;
}

}  // namespace tillon::onec
