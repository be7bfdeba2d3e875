// The values of an ordinary form's look, as 1C's Новый makes them: Цвет, Шрифт, Рамка, Картинка,
// Действие. Colours, fonts and frames compare by value; a picture is itself. The enumerations of
// the form are the platform's system enumerations (enumerations.h).
#pragma once

#include "stands/onec/enumerations.h"

namespace tillon::onec {

// Цвет(red, green, blue): each component 0 to 255; anything else is 1C's refusal.
class Color final : public Automated<Color>, public Value1C {
 public:
  static const MemberTable<Color>& Members();
  Color(int red, int green, int blue) : red(red), green(green), blue(blue) {}
  QString Presentation() const override { return u"Цвет"_s; }
  bool SameAs(const Variant& other) const override;

  int red;
  int green;
  int blue;
};

// Шрифт. Made from a name, or from another font whose look the arguments change:
//   Новый Шрифт(name, size, bold, italic, underline, strikeout)
//   Новый Шрифт(font, name, size, bold, italic, underline, strikeout)
// An argument left out or Undefined keeps the base font's (or the default's) value. A font made
// without a size has the size -1: the platform's own.
class Font final : public Automated<Font>, public Value1C {
 public:
  static const MemberTable<Font>& Members();
  static std::shared_ptr<Font> Make(Args arguments);
  QString Presentation() const override { return u"Шрифт"_s; }
  bool SameAs(const Variant& other) const override;

  QString name;
  double size = -1;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
};

// Whether `value` is a value of that enumeration.
bool IsEnumValue(const Variant& value, QStringView enumeration);

// Рамка(type, thickness): a ТипРамкиЭлементаУправления and a thickness of 0 to 5; left out, 0 for
// БезРамки and 1 for the others.
class Frame final : public Automated<Frame>, public Value1C {
 public:
  static const MemberTable<Frame>& Members();
  Frame(Variant type, int thickness) : type(std::move(type)), thickness(thickness) {}
  QString Presentation() const override { return u"Рамка"_s; }
  bool SameAs(const Variant& other) const override;
  QString TypeText() const { return type.As<EnumValue>()->Name(); }

  Variant type;
  int thickness;
};

// Картинка: an empty one from Новый, one read from a file (client_files.h), or one of the
// configuration's named pictures with its size.
class Picture final : public Automated<Picture>, public Value1C {
 public:
  static const MemberTable<Picture>& Members();
  Picture(QString name = {}, int width = 0, int height = 0)
      : name(std::move(name)), width(width), height(height) {}
  QString Presentation() const override { return u"Картинка"_s; }

  QString name;  // empty for an empty picture and for one read from a file
  int width;
  int height;
  QByteArray data;  // the file's bytes, for a picture read from a file
};

// Действие: a procedure of the form, by name.
class Action final : public Automated<Action>, public Value1C {
 public:
  static const MemberTable<Action>& Members();
  explicit Action(QString name) : name(std::move(name)) {}
  QString Presentation() const override { return u"Действие"_s; }
  bool SameAs(const Variant& other) const override;

  QString name;
};

// Новый of the form's values: "цвет", "шрифт", "рамка", "картинка", "действие"; nothing for another
// type. Картинка takes a file name, or Undefined for an empty picture.
std::optional<Variant> NewFormValue(QStringView type, Args arguments);

}  // namespace tillon::onec
