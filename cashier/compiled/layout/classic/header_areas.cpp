// The lower header of the classic layout, rows 31 to 69 of the coordinates: the framed fields of
// area 3, the caption and value pairs of areas 4 and 5 and of the bottom row 6. While the layout is
// edited each area also gets a strip across it and separators between its fields, to which the
// fields are bound so that they move with them.

#include "cashier/compiled/layout/classic/classic_run.h"
#include "cashier/runtime/library.h"

namespace tillon::cashier::classic {
namespace {

struct Area {
  int32_t digit;  // K
  Value row;
  int32_t left, right, top;
  QString name;  // the row's new element name
  Value frame, value, caption;
};

QString Digit(const Area& area) { return QString::number(area.digit); }

Value Separator(Run& run, const QString& name) {
  run.elements.Call(u"добавить", TypeByName(u"Разделитель"), name);
  return run.elements.Call(u"найти", name);
}

QString SeparatorName(const Area& area, const Value& counter) {
  return u"Разделитель" + Digit(area) + u"_" + IndexText(counter);
}

Value Vertical() { return PlatformEnum(u"ориентация").Get(u"вертикально"); }

// The first field of an area, while the layout is edited: the strip and the first separator.
void Opening(Run& run, const Area& area) {
  const bool framed = area.digit == 3;
  const Value strip =
      run.elements.Call(u"добавить", run.picture_field_type, u"Разделитель" + Digit(area) + u"_в");
  strip.Set(u"лево", area.left);
  strip.Set(u"верх", framed ? area.top - 25 : area.top - 5);
  strip.Set(u"ширина", GenToInteger(run.form.Get(u"ширина")) - 5);
  strip.Set(u"гиперссылка", true);
  strip.Set(u"высота", framed ? run.layout.group3_field_height + 10 : run.layout.label_height + 10);

  const Value first = Separator(run, u"Разделитель" + Digit(area) + u"_0");
  first.Set(u"лево", area.left - 5);
  first.Set(u"верх", area.top);
  first.Set(u"высота", framed ? run.layout.field_height : run.layout.label_height);
  first.Set(u"ориентация", Vertical());

  Bind(strip, u"лево", first, u"лево");
  Bind(first, u"верх", strip, u"верх");
  Bind(first, u"низ", strip, u"верх");
}

void FramedField(Run& run, Area& area) {
  area.frame = run.elements.Call(u"добавить", TypeByName(u"РамкаГруппы"), u"РамкаГруппы" + area.name);
  area.frame.Set(u"лево", area.left);
  area.frame.Set(u"ширина", area.right - area.left + 1);
  area.frame.Set(u"верх", area.top - 20);
  area.frame.Set(u"высота", run.layout.group3_field_height);
  area.frame.Set(u"прозрачныйфон", true);
  area.frame.Set(u"заголовок",
                 run.is_indicator ? Value(run.indicator_presentation) : HeaderCaption(run, area.row));

  area.value = run.elements.Call(u"добавить", run.label_type, area.name);
  AttachData(run, area.value);
  area.value.Set(u"лево", area.left + 4);
  area.value.Set(u"ширина", area.right - area.left + 1 - 8);
  area.value.Set(u"верх", area.top);
  area.value.Set(u"высота", run.layout.field_height);
  area.value.Set(u"заголовок", run.is_indicator ? Value(u"..."_s) : HeaderCaption(run, area.row));
  area.value.Set(u"шрифт", SizedFont(area.value, run.layout.caption_font_size, true));
  area.value.Set(u"прозрачныйфон", true);
  area.value.Set(u"горизонтальноеположение", PlatformEnum(u"горизонтальноеположение").Get(u"право"));
  AttachPicture(run, area.value, true);
}

Value ContentCaption(Run& run, const Area& area) {
  const Value caption = run.content_fields.Call(u"получить", run.original_name);
  return caption.IsEmpty() ? area.row.Get(u"наименование") : caption;
}

void CaptionAndValue(Run& run, Area& area) {
  const int32_t w = run.layout.label_font_size;
  const int32_t l = GenStrLen(GenString(area.row.Get(u"наименование")));
  const Value align = PlatformEnum(u"горизонтальноеположение");
  const auto value_label = [&] {
    area.value = run.elements.Call(u"добавить", run.label_type, area.name);
    if (!run.editing) area.value.Set(u"данные", u"Печ" + run.original_name);
    const int32_t left = area.left + l * w + 6;
    area.value.Set(u"лево", left);
    area.value.Set(u"ширина", std::max(area.right - left, area.digit == 4 ? 8 : 0) + 1);
    area.value.Set(u"верх", area.top);
    area.value.Set(u"высота", run.layout.label_height);
    area.value.Set(u"заголовок", ContentCaption(run, area));
    area.value.Set(u"прозрачныйфон", true);
    area.value.Set(u"шрифт", SizedFont(area.value, w, false));
    const bool numeric = !run.numeric_fields.Call(u"найтипозначению", run.original_name).IsEmpty();
    area.value.Set(u"горизонтальноеположение", align.Get(numeric ? u"право" : u"лево"));
  };
  const auto caption_label = [&] {
    area.caption = run.elements.Call(u"добавить", run.label_type, u"Надпись" + area.name);
    area.caption.Set(u"лево", area.left);
    area.caption.Set(u"ширина", l * w + 5);
    area.caption.Set(u"верх", area.top);
    area.caption.Set(u"высота", run.layout.label_height);
    area.caption.Set(u"заголовок", GenString(ContentCaption(run, area)) + u":");
    area.caption.Set(u"шрифт", SizedFont(area.caption, w, true));
    area.caption.Set(u"прозрачныйфон", true);
    area.caption.Set(u"горизонтальноеположение", align.Get(u"лево"));
  };
  if (area.digit == 4) {
    value_label();
    caption_label();
  } else {
    caption_label();
    value_label();
  }
}

void BottomRow(Run& run, Area& area) {
  const int32_t w = run.layout.label_font_size;
  const QString t = run.is_indicator ? run.indicator_presentation : GenString(area.row.Get(u"наименование"));
  const bool captioned = !GenIsBlankString(t);
  const int32_t l = GenStrLen(t);
  const Value align = PlatformEnum(u"горизонтальноеположение");
  if (run.use_hot_keys && !run.editing) {
    const Value on_panel = run.form.Get(u"кнопкинапанели");
    if (captioned) on_panel.Call(u"добавить", u"Надпись" + area.name);
    on_panel.Call(u"добавить", area.name);
  }
  if (captioned) {
    area.caption = run.elements.Call(u"добавить", run.label_type, u"Надпись" + area.name);
    area.caption.Set(u"лево", area.left);
    area.caption.Set(u"ширина", l * w + 5);
    area.caption.Set(u"верх", run.layout.group6_top);
    area.caption.Set(u"высота", run.layout.label_height);
    area.caption.Set(u"заголовок", (run.is_indicator ? t : GenString(HeaderCaption(run, area.row))) + u":");
    area.caption.Set(u"шрифт", SizedFont(area.caption, w, true));
    area.caption.Set(u"прозрачныйфон", true);
    area.caption.Set(u"горизонтальноеположение", align.Get(u"лево"));
  }
  area.value = run.elements.Call(u"добавить", run.label_type, area.name);
  AttachData(run, area.value);
  const int32_t left = area.left + l * w + 6;
  area.value.Set(u"лево", left);
  area.value.Set(u"ширина", area.right - left + 1);
  area.value.Set(u"верх", run.layout.group6_top);
  area.value.Set(u"высота", run.layout.label_height);
  area.value.Set(u"заголовок", run.is_indicator ? Value(u"..."_s) : HeaderCaption(run, area.row));
  area.value.Set(u"прозрачныйфон", true);
  area.value.Set(u"горизонтальноеположение", align.Get(u"лево"));
  area.value.Set(u"шрифт", SizedFont(area.value, w, false));
}

// The field joins the separator on its left and, in areas 3 to 5, the strip.
void Chain(Run& run, const Area& area, int32_t counter) {
  const Value left = run.elements.Call(u"найти", SeparatorName(area, counter));
  switch (area.digit) {
    case 3:
      Bind(area.value, u"лево", left, u"право");
      Bind(area.frame, u"лево", left, u"право");
      break;
    case 4:
    case 5:
      Bind(area.caption, u"лево", left, u"право");
      Bind(area.caption, u"право", left, u"право");
      Bind(area.value, u"лево", left, u"право");
      break;
    default:
      if (!area.caption.IsEmpty()) {
        Bind(area.caption, u"лево", left, u"право");
        Bind(area.caption, u"право", left, u"право");
      }
      Bind(area.value, u"лево", left, u"право");
      return;
  }
  const Value strip = run.elements.Call(u"найти", u"Разделитель" + Digit(area) + u"_в");
  for (const Value& label : {area.digit == 3 ? area.frame : area.caption, area.value}) {
    Bind(label, u"верх", strip, u"верх");
    Bind(label, u"низ", strip, u"верх");
  }
}

// The separator after the field, which closes it on the right.
void Closing(Run& run, const Area& area, int32_t& counter) {
  ++counter;
  const Value right = Separator(run, SeparatorName(area, counter));
  right.Set(u"лево", area.right + 1);
  switch (area.digit) {
    case 3:
      right.Set(u"верх", area.top - 20);
      right.Set(u"высота", run.layout.group3_field_height);
      break;
    case 6:
      right.Set(u"верх", run.layout.group6_top);
      right.Set(u"высота", run.layout.label_height);
      break;
    default: right.Set(u"верх", area.top); right.Set(u"высота", run.layout.label_height);
  }
  right.Set(u"ориентация", Vertical());
  if (area.digit != 6) {
    const Value strip = run.elements.Call(u"найти", u"Разделитель" + Digit(area) + u"_в");
    strip.Set(u"ширина", area.right - GenToInteger(strip.Get(u"лево")));
    Bind(strip, u"право", right, u"право");
    Bind(right, u"верх", strip, u"верх");
    Bind(right, u"низ", strip, u"верх");
  }
  Bind(area.value, u"право", right, u"лево");
  if (area.digit == 3) Bind(area.frame, u"право", right, u"лево");
}

}  // namespace

void HeaderArea(Run& run, const Value& row, int32_t digit) {
  if (GenString(row.Get(u"имяэлемента")).isEmpty()) return;
  Area area{.digit = digit, .row = row};
  int32_t& counter = run.group_counters[digit - 3];
  if (digit != 6 && GenToInteger(row.Get(u"верх")) == 0) {
    const int32_t tops[] = {run.layout.group3_default_top, run.layout.group4_default_top,
                            run.layout.group5_default_top};
    row.Set(u"верх", tops[digit - 3]);
  }
  area.left = GenToInteger(row.Get(u"лево"));
  area.right = GenToInteger(row.Get(u"право"));
  area.top = GenToInteger(row.Get(u"верх"));
  if (run.editing && digit != 6 && counter == 0) Opening(run, area);
  area.name = Rename(run, row);

  if (digit == 3) {
    FramedField(run, area);
  } else if (digit == 6) {
    BottomRow(run, area);
  } else {
    CaptionAndValue(run, area);
  }

  if (run.editing) {
    if (digit != 6 || counter > 0) Chain(run, area, counter);
    Closing(run, area, counter);
  } else if (digit == 3 || digit == 6) {
    Subscribe(run, row);
  }
}

}  // namespace tillon::cashier::classic
