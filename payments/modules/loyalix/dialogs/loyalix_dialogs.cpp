// Loyalix's settings sheet: the slip template and what the module is.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <numbers>

#include "payments/modules/loyalix/dialogs.h"
#include "platform/core/date_time.h"
#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/ui/application.h"

namespace tillon::loyalix {
namespace {

// The version and build time of the module file beside this library.
QStringList AboutLines() {
  // The address of a static inside this library tells ModulePathOf which loaded file is meant, so
  // the folder found is that of this library and not of the program that loaded it.
  static const char kHere = 0;
  const QString module = JoinPath(FolderOf(ModulePathOf(&kHere)), u"Loyalix.so");
  // The text below takes exactly four parts, so a shorter version is padded with zeros: "2.5" is
  // shown as 2.5.0.0.
  QStringList version = ModuleFileVersion(module).split(u'.');
  while (version.size() < 4) version << u"0"_s;
  // The build time shown is the file's modification time, cut from nanoseconds to milliseconds.
  // When the file cannot be examined the date stays invalid, and Qt turns an invalid date into an
  // empty line.
  const std::optional<FileVersion> file = VersionOfFile(module);
  const QDateTime built = file ? QDateTime::fromMSecsSinceEpoch(file->modified_ns / 1'000'000) : QDateTime();
  return {u"Модуль оплат ООО СПК \"Мидора\""_s,
          u"Версия: %1.%2.%3.%4"_s.arg(version[0], version[1], version[2], version[3]),
          built.toString(u"'Дата сборки: 'dd.MM.yyyy  hh:mm:ss"_s)};
}

// The pictures are drawn here rather than shipped, at the sizes they are shown in.
constexpr QColor kBrand{0x1f, 0x6f, 0xb8};
constexpr QColor kBonus{0xf2, 0xb1, 0x1c};

// Runs `draw` on a new pixmap in pixel coordinates. A new QPixmap holds undefined pixels, hence
// the transparent fill. The painter is declared after the pixmap so that it is destroyed first; a
// pixmap must not go away while it is being painted.
QPixmap Canvas(QSize size, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return pixmap;
}

// A five-pointed star of outer radius `r` around `centre`.
QPainterPath Star(QPointF centre, double r) {
  QPainterPath star;
  // Ten corners 36 degrees apart, even ones at the full radius and odd ones at 0.42 of it. Since y
  // grows downwards, -pi/2 points up: with r = 10 around the origin, corner 0 is (0, -10) and
  // corner 1 about (2.5, -3.4).
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 ? r * 0.42 : r;
    const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    if (i == 0) {
      star.moveTo(point);
    } else {
      star.lineTo(point);
    }
  }
  star.closeSubpath();
  return star;
}

// The sheet's own: a bonus star on the firm's colour.
QIcon SheetIcon() {
  QIcon icon;
  // Every measure is a share of `side`, so both sizes show the same picture and Qt can pick the
  // one that fits.
  for (int side : {16, 32}) {
    icon.addPixmap(Canvas({side, side}, [side](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(kBrand);
      p.drawRoundedRect(QRectF(0, 0, side, side), side / 5.0, side / 5.0);
      p.setBrush(kBonus);
      // A five-pointed star reaches further up from its centre than down, so it is lowered a
      // little to look centred. At 32 pixels the centre is (16, 17) and the radius 12.8.
      p.drawPath(Star({side / 2.0, side / 2.0 + side / 32.0}, side * 0.4));
    }));
  }
  return icon;
}

// The slip page's tab: a torn-off slip with its lines of print.
QIcon SlipIcon() {
  return QIcon(Canvas({16, 16}, [](QPainter& p) {
    QPainterPath paper;
    paper.moveTo(3, 1);
    paper.lineTo(13, 1);
    paper.lineTo(13, 14);
    // Draws the torn edge from right to left, one tooth per step: from x = 13 to (12, 15) and (11,
    // 14), and so on. The fifth tooth ends at (3, 14), right under the starting corner, so closing
    // the path gives a straight left side.
    for (int x = 13; x > 3; x -= 2) {
      paper.lineTo(x - 1, 15);
      paper.lineTo(x - 2, 14);
    }
    paper.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(Qt::white);
    p.drawPath(paper);
    p.setPen(QPen(kBrand, 1));
    // Lines at y = 4, 6, 8 and 10, the last one shorter. The added 0.5 puts the one-pixel pen on
    // the middle of a pixel row; on whole coordinates antialiasing would smear it over two rows.
    for (int y = 4; y <= 11; y += 2) p.drawLine(QPointF(5, y + 0.5), QPointF(y == 10 ? 8 : 11, y + 0.5));
  }));
}

// The about page's tab: a sign of information.
QIcon AboutIcon() {
  return QIcon(Canvas({16, 16}, [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBrand);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setBrush(Qt::white);
    // The dot and the bar below are both centred on x = 8, the middle of the disc: 6.75 + 1.25 and
    // 6.9 + 1.1.
    p.drawEllipse(QRectF(6.75, 3, 2.5, 2.5));
    p.drawRoundedRect(QRectF(6.9, 6.5, 2.2, 6.5), 1, 1);
  }));
}

// The about page's picture: the loyalty card that the module serves.
QPixmap CardPicture() {
  return Canvas({168, 106}, [](QPainter& p) {
    const QRectF card(2, 2, 164, 102);
    QLinearGradient face(card.topLeft(), card.bottomRight());
    face.setColorAt(0, kBrand.lighter(125));
    face.setColorAt(1, kBrand.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(card, 10, 10);
    p.setBrush(QColor(0xd9, 0xc2, 0x7a));
    p.drawRoundedRect(QRectF(16, 34, 26, 20), 3, 3);  // the chip
    p.setBrush(kBonus);
    p.drawPath(Star({134, 30}, 18));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    // Text is drawn with the pen, which has been off for the shapes so far; without this line no
    // text would appear.
    p.setPen(Qt::white);
    p.drawText(QRectF(16, 8, 100, 20), Qt::AlignLeft | Qt::AlignVCenter, u"Мидора"_s);
    font.setBold(false);
    // The painter holds its own copy of the font, so each change here takes effect only with the
    // setFont that follows it.
    font.setPixelSize(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(font);
    p.drawText(QRectF(16, 64, 150, 16), Qt::AlignLeft | Qt::AlignVCenter, u"0000 0000 0000 0042"_s);
    font.setPixelSize(10);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(font);
    p.drawText(QRectF(16, 82, 150, 14), Qt::AlignLeft | Qt::AlignVCenter, u"бонусная карта"_s);
  });
}

// Builds the page and hands its editor back through `edit`, for the caller to read after the
// dialog. The layout makes the page the editor's parent, so nobody deletes the editor separately.
QWidget* SlipPage(QPlainTextEdit*& edit, const QString& text) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  edit = new QPlainTextEdit;
  edit->setObjectName(u"1001"_s);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  edit->setFont(font);
  // Without wrapping, a line on the screen is a line of the slip. The fixed-width font keeps
  // columns aligned as in print, and the minimum width below gives room for 48 characters.
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setPlainText(QString(text).replace(u"\r\n"_s, u"\n"_s));
  edit->setMinimumSize(QFontMetrics(font).horizontalAdvance(QString(48, u'M')), 420);
  layout->addWidget(edit);
  return page;
}

QWidget* AboutPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* picture = new QLabel;
  picture->setObjectName(u"108"_s);
  picture->setPixmap(CardPicture());
  layout->addWidget(picture);
  for (const QString& line : AboutLines()) layout->addWidget(new QLabel(line));
  for (const QString& link : {u"<a href=\"https://www.midora.example/docs\">Документация</a>"_s,
                              u"<a href=\"https://www.midora.example\">www.midora.example</a>"_s,
                              u"<a href=\"mailto:support@midora.example\">support@midora.example</a>"_s}) {
    auto* label = new QLabel(link);
    // Without this a QLabel only signals the click, and nothing here listens for it.
    label->setOpenExternalLinks(true);
    layout->addWidget(label);
  }
  layout->addWidget(new QLabel(u"Телефон поддержки: 8 800 000-00-00"_s));
  // Takes up the spare height, so that the labels stay together at the top of a page made tall by
  // the slip editor.
  layout->addStretch();
  return page;
}

class WidgetDialogs : public LoyalixDialogs {
 public:
  std::optional<QString> EditSlipTemplate(const QString& slip_template) override {
    // The sheet lives on the stack and owns all widgets below through its layouts. `edit` is
    // therefore valid only until this method returns, and its text has to be read before that.
    QDialog sheet(ui::DialogParent());
    sheet.setWindowTitle(u"Настройки модуля компании \"Мидора\""_s);
    sheet.setWindowIcon(SheetIcon());
    auto* layout = new QVBoxLayout(&sheet);
    auto* pages = new QTabWidget;
    pages->setIconSize({16, 16});
    QPlainTextEdit* edit = nullptr;
    pages->addTab(SlipPage(edit, slip_template), SlipIcon(), u"Слип-чек"_s);
    pages->addTab(AboutPage(), AboutIcon(), u"О программе"_s);
    layout->addWidget(pages);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    layout->addWidget(buttons);
    // Closing the window or pressing Esc also ends as a rejection, so it counts as Cancel and
    // drops the edits.
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    // Restores the line ends that SlipPage took out: "A\r\nB" is edited as "A\nB" and goes back as
    // "A\r\nB".
    return edit->toPlainText().replace(u"\n"_s, u"\r\n"_s);
  }
};

}  // namespace
}  // namespace tillon::loyalix

TILLON_EXPORT tillon::loyalix::LoyalixDialogs* GetLoyalixDialogs() {
  // One object for the whole process, made at the first call. The caller gets a borrowed pointer
  // and must not delete it.
  static tillon::loyalix::WidgetDialogs dialogs;
  return &dialogs;
}
