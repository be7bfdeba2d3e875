/*
 * Paints the elements of a form onto one image in the order of the collection, so a later element
 * covers an earlier one where they overlap, and saves the result as a PNG. A drawn element gets a
 * background chosen by its kind, then a border, then its text or, for a table, its column headers.
 * Colours and captions are read from the element's properties through two helpers, which fall back
 * to a given colour or to the element's name.
 */
#include "cashier/compiled/layout/rebuild/tests/form_picture.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "platform/ui/application.h"

namespace tillon::cashier {
namespace {

// A value that holds no colour gives `otherwise`, so the caller picks the default.
QColor ColorOf(const Variant& value, QColor otherwise) {
  const auto color = value.As<onec::Color>();
  return color ? QColor(color->red, color->green, color->blue) : otherwise;
}

// What an element of a kind shows: its caption, else its name.
QString TextOf(const onec::FormElement& element) {
  if (element.Kind() == u"Надпись" || element.Kind() == u"РамкаГруппы") {
    const QString caption = element.Property(u"Заголовок").ToText();
    if (!caption.isEmpty()) return caption;
  }
  return element.Name();
}

}  // namespace

bool RenderForm(onec::FormElements& elements, int width, int height, const QString& path) {
  ui::ReachDisplay();  // fonts need the application
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(236, 233, 216));
  QPainter painter(&image);
  for (const auto& element : elements.Items()) {
    if (element->Kind() == u"Панель" || element->Kind() == u"КонтекстноеМеню") continue;
    if (!element->Property(u"Видимость").ToBool()) continue;
    const QRect box(element->Number(u"Лево"), element->Number(u"Верх"), element->Number(u"Ширина"),
                    element->Number(u"Высота"));
    // For the kinds listed here the && chain stops before ПрозрачныйФон is read, and they count as
    // opaque.
    const bool transparent = element->Kind() != u"Разделитель" && element->Kind() != u"ТабличноеПоле" &&
                             element->Kind() != u"ПолеВвода" && element->Kind() != u"Индикатор" &&
                             element->Property(u"ПрозрачныйФон").ToBool();
    if (element->Kind() == u"ТабличноеПоле") {
      painter.fillRect(box, ColorOf(element->Property(u"ЦветФонаПоля"), Qt::white));
    } else if (element->Kind() == u"Разделитель") {
      painter.fillRect(box, QColor(150, 150, 150));
    } else if (!transparent && element->Kind() != u"РамкаГруппы" && element->Kind() != u"ПолеКартинки") {
      painter.fillRect(box, ColorOf(element->Property(u"ЦветФона"), Qt::white));
    }
    painter.setPen(element->Kind() == u"ПолеКартинки" ? QColor(0, 90, 200) : QColor(60, 60, 60));
    // QPainter outlines a rectangle one pixel past its width and height; shrinking it keeps the
    // border of a box 100 wide on columns 0 to 99.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    QFont font(u"DejaVu Sans"_s);
    if (const auto own =
            element->FindMember(u"Шрифт") ? element->Property(u"Шрифт").As<onec::Font>() : nullptr) {
      // A size of 0 or less counts as 8, then the limits apply: 4 gives 6, 72 gives 40.
      font.setPixelSize(std::clamp(static_cast<int>(own->size > 0 ? own->size : 8), 6, 40));
      font.setBold(own->bold);
    } else {
      font.setPixelSize(8);
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (element->Kind() == u"ТабличноеПоле") {
      int left = box.left();
      for (const auto& column : element->Property(u"Колонки").As<onec::TableColumns>()->Items()) {
        const QRect header(left, box.top(), column->width, 20);
        painter.fillRect(header, ColorOf(element->Property(u"ЦветФонаШапки"), Qt::lightGray));
        painter.drawRect(header.adjusted(0, 0, -1, -1));
        painter.drawText(header.adjusted(2, 0, -2, 0), Qt::AlignVCenter, column->title);
        // With a table at 10, columns 50 and 30 wide start at 10 and 60.
        left += column->width;
      }
      continue;
    }
    painter.drawText(box.adjusted(2, 1, -2, -1), Qt::AlignVCenter | Qt::TextWordWrap, TextOf(*element));
  }
  return image.save(path, "PNG");
}

}  // namespace tillon::cashier
