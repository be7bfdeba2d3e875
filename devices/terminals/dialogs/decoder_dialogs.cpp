// "Режимы декодера": the decoder settings of the terminal read over the link, shown as options and
// written back on "Записать". A Zebex terminal keeps 17 bytes as 34 characters (30h plus each half),
// an Opticon terminal three 32-bit words as 30 decimal digits. Bits that no option covers go back
// as they came. Nothing is written before a read succeeded: the defaults would replace the
// terminal's own settings.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "devices/terminals/dialogs/windows.h"
#include "platform/io/prompts.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kTitle[] = u"Режимы декодера";
constexpr char16_t kLoading[] = u"Загрузка данных. Подождите, пожалуйста...";

// The box is made without a parent: the layout that takes it hands it to its window, which then
// owns and deletes it.
QCheckBox* Check(const char16_t* name, const char16_t* caption) {
  auto* box = new QCheckBox(QString::fromUtf16(caption));
  box->setObjectName(QString::fromUtf16(name));
  return box;
}

// Builds a titled column of radio buttons and returns the box; `group` receives the button group,
// which that box owns. A button's id is its place in `items`, so checkedId() can index the code
// tables below, and the captions must stay in the order of those tables. With nothing chosen
// checkedId() is -1. Object names are the name plus the id, as in UpcE2.
QGroupBox* Radios(const QString& name, const QString& caption, const QStringList& items,
                  QButtonGroup*& group) {
  auto* box = new QGroupBox(caption);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  for (int index = 0; index < items.size(); ++index) {
    auto* button = new QRadioButton(items[index]);
    button->setObjectName(name + QString::number(index));
    group->addButton(button, index);
    layout->addWidget(button);
  }
  return box;
}

// A prefix or suffix as the terminal keeps it, without the blanks that pad it to 10 characters. Its
// own characters stay, control characters too: a suffix CR is what most scanners send.
QString Affix(QByteArray bytes) {
  while (bytes.endsWith(' ')) bytes.chop(1);
  // Latin-1 maps byte values to characters one to one, so a CR (0Dh) stays the same character, and
  // toLatin1() in Write gives the same byte back.
  return QString::fromLatin1(bytes);
}

// The result field after "Результат : " and the buttons under it.
struct Footer {
  QLineEdit* result;
  QPushButton *write, *close;
};

// Spans the columns the grid has at this moment, so it must be called after the dialog's other
// widgets are in the grid. Closing is connected here; the write button is left to the dialog,
// which knows what to send.
Footer AddFooter(QDialog& dialog, QGridLayout& grid, int row) {
  auto* label = new QLabel(u"Результат : "_s);
  auto* result = new QLineEdit;
  result->setObjectName(u"EditResult"_s);
  result->setEnabled(false);
  label->setBuddy(result);
  auto* write = new QPushButton(u"Записать"_s);
  auto* close = new QPushButton(u"Закрыть"_s);
  auto* line = new QHBoxLayout;
  line->addWidget(label);
  line->addWidget(result, 1);
  line->addWidget(write);
  line->addWidget(close);
  grid.addLayout(line, row, 0, 1, grid.columnCount());
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  return {result, write, close};
}

// --- Zebex -------------------------------------------------------------------------------------

struct ZebexOption {
  const char16_t* name;
  const char16_t* caption;
  int group;                    // 0 EAN/UPC, 1 Code 39, 2 Codabar, 3 ITF, 4 Code 128
  // For example, Codabar verification is mask 08h of byte 5 in the first layout and of byte 9 in
  // the second. Counting starts at 1, as ByteAt expects.
  int byte_first, byte_second;  // 1..17, in the first and the second layout
  // May hold more than one bit: EAN\UPC has 03h, and its box is shown ticked when both bits are
  // set. A click sets or clears both together.
  uint8_t mask;
  bool inverted;  // on while the bits are clear
};

// The constructor makes one box per row in this order, and Load pairs checks_[i] with row i, so
// both loops have to run over the table in the same way. The click handlers keep references to the
// rows, which works because the table lives as long as the module.
constexpr ZebexOption kZebexOptions[] = {
    {u"EanUpc", u"EAN\\UPC", 0, 1, 1, 0x03, false},
    {u"Iata", u"Код &IATA", 0, 3, 3, 0x40, false},
    {u"EanIsbn", u"&EAN в ISBN / ISSN", 0, 3, 3, 0x20, false},
    {u"UpcEToUpcA", u"Преобразовывать UPC-E в UPC-A", 0, 3, 3, 0x01, false},
    {u"Code39", u"Code 39", 1, 4, 6, 0x01, false},
    {u"Code39StartStop", u"Передача старт\\стоп символа", 1, 4, 6, 0x02, false},
    {u"Code39Verify", u"Проверка контрольного разряда", 1, 4, 6, 0x04, false},
    {u"Code39Send", u"Передача контрольного разряда", 1, 4, 6, 0x08, false},
    {u"Code39FullAscii", u"Полный ASCII Code 39", 1, 4, 6, 0x10, true},
    {u"Codabar", u"CodaBar", 2, 5, 9, 0x01, false},
    {u"CodabarStartStop", u"Передача старт\\стоп символов", 2, 5, 9, 0x02, false},
    {u"CodabarSend", u"Передача контрольного разряда", 2, 5, 9, 0x04, false},
    {u"CodabarVerify", u"Проверка котрольного разряда", 2, 5, 9, 0x08, false},
    {u"Itf", u"ITF 25", 3, 6, 13, 0x01, false},
    {u"ItfSend", u"Передача контрольного разряда", 3, 6, 13, 0x40, false},
    {u"ItfVerify", u"Проверка контрольного разряда ", 3, 6, 13, 0x80, false},
    {u"Code128", u"Code 128", 4, 12, 16, 0x01, false},
};

// The UPC digit groups: bits 7..6 (UPC-E) or 5..4 (UPC-A) of byte 2; 00, 10, 11 in item order.
constexpr uint8_t kDigitCodes[] = {0b00, 0b10, 0b11};
// The Codabar start and stop characters: bits 7..4 of its byte, in item order.
constexpr uint8_t kCodabarCodes[] = {0b1000, 0b0111, 0b0110};

// Keeps the settings as the 34 characters in text_ and changes them in place, which is what
// preserves the bits without a control. The option boxes and the UPC digit groups change text_ at
// the click; the EAN digits, the lengths and the Codabar characters are collected in Write. Both
// ways depend on loaded_, which Load sets after a readable answer. `link_` is borrowed and must
// outlive the dialog.
class TFormDec : public QDialog {
 public:
  TFormDec(QWidget* parent, TProtocolTerminals& link) : QDialog(parent), link_(link) {
    setWindowTitle(QString::fromUtf16(kTitle));
    // Decided by the text of the type: one with "20" in it uses byte_second, and its two length
    // bytes change places (see Load).
    second_layout_ = link_.terminal_type.contains("20");
    auto* grid = new QGridLayout(this);
    const QString groups[] = {u"EAN / UPC"_s, u"Code 39"_s, u"Codabar"_s, u"ITF 25"_s, u"Code 128"_s};
    QVBoxLayout* group_layouts[5];
    QGroupBox* group_boxes[5];
    for (int i = 0; i < 5; ++i) {
      group_boxes[i] = new QGroupBox(groups[i]);
      group_layouts[i] = new QVBoxLayout(group_boxes[i]);
    }
    for (const ZebexOption& option : kZebexOptions) {
      QCheckBox* box = Check(option.name, option.caption);
      group_layouts[option.group]->addWidget(box);
      checks_.push_back(box);
      // clicked comes from the user and not from setChecked, so Load can tick boxes without this
      // handler touching text_. For an inverted option the sense is turned round: ticking the full
      // ASCII box clears 10h, so a byte of 13h becomes 03h.
      connect(box, &QCheckBox::clicked, this, [this, &option](bool on) {
        Edited();
        if (!loaded_) return;
        const int byte = Byte(option);
        uint8_t value = ByteAt(byte);
        const bool set = option.inverted ? !on : on;
        value = set ? (value | option.mask) : (value & ~option.mask);
        SetByteAt(byte, value);
      });
    }
    auto* ean8 = Radios(u"Ean8"_s, u"Разрядов в EAN-8"_s, {u"7"_s, u"8"_s}, ean8_);
    auto* ean13 = Radios(u"Ean13"_s, u"Разрядов в EAN-13"_s, {u"12"_s, u"13"_s}, ean13_);
    auto* upce = Radios(u"UpcE"_s, u"Разрядов в UPC-E"_s, {u"6"_s, u"7"_s, u"8"_s}, upce_);
    auto* upca = Radios(u"UpcA"_s, u"Разрядов в UPC-A"_s, {u"11"_s, u"12"_s, u"13"_s}, upca_);
    // Both groups live in byte 2, so each replaces its own two bits and keeps the other six. With
    // the byte at 20h, choosing 8 digits for UPC-E (item 2, code 11) gives E0h: C0h for UPC-E plus
    // the 20h that UPC-A had.
    for (auto [group, shift] : {std::pair{upce_, 6}, std::pair{upca_, 4}}) {
      connect(group, &QButtonGroup::idClicked, this, [this, shift](int id) {
        Edited();
        if (!loaded_) return;
        const uint8_t value = ByteAt(2);
        SetByteAt(2, static_cast<uint8_t>((value & ~(0b11 << shift)) | (kDigitCodes[id] << shift)));
      });
    }
    // These merely enable the write button; Write reads the two groups itself and puts them into
    // byte 1.
    for (QButtonGroup* pair : {ean8_, ean13_})
      connect(pair, &QButtonGroup::idClicked, this, [this] { Edited(); });
    group_layouts[0]->addWidget(ean8);
    group_layouts[0]->addWidget(ean13);
    group_layouts[0]->addWidget(upce);
    group_layouts[0]->addWidget(upca);
    auto* codabar = Radios(u"CodabarStSp"_s, u"Codabar ST / SP"_s,
                           {u"a/t,b/n,c/*,d/e"_s, u"DC1,DC2,DC3,DC4"_s, u"ABCD"_s}, codabar_);
    // Gives the group a choice from the start; after a good read Load replaces it with the
    // terminal's own.
    codabar_->button(0)->setChecked(true);
    connect(codabar_, &QButtonGroup::idClicked, this, [this] { Edited(); });
    group_layouts[2]->addWidget(codabar);

    auto* lengths = new QGroupBox(u"Длина кода"_s);
    auto* length_grid = new QGridLayout(lengths);
    QStringList even;
    // The list offers even lengths, but the boxes are editable, so an odd length can be typed and
    // Load can show whatever the terminal holds.
    for (int n = 2; n <= 32; n += 2) even << QString::number(n);
    const std::pair<const char16_t*, QComboBox**> boxes[] = {{u"Максимальная длина кода", &max_length_},
                                                             {u"Минимальная длина кода", &min_length_}};
    int row = 0;
    for (const auto& [caption, box] : boxes) {
      *box = new QComboBox;
      (*box)->setEditable(true);
      (*box)->addItems(even);
      (*box)->setObjectName(row == 0 ? u"MaxLength"_s : u"MinLength"_s);
      auto* label = new QLabel(QString::fromUtf16(caption));
      label->setBuddy(*box);
      length_grid->addWidget(label, row, 0);
      length_grid->addWidget(*box, row++, 1);
      // Connected after addItems, which changes the edit text by itself: Edited would then run
      // before AddFooter has set footer_.write.
      connect(*box, &QComboBox::editTextChanged, this, [this] { Edited(); });
    }
    prefix_ = new QLineEdit;
    prefix_->setMaxLength(10);
    suffix_ = new QLineEdit;
    suffix_->setMaxLength(10);
    for (auto [caption, edit] : {std::pair{u"Префикс", prefix_}, std::pair{u"Суффикс", suffix_}}) {
      auto* label = new QLabel(QString::fromUtf16(caption));
      label->setBuddy(edit);
      length_grid->addWidget(label, row, 0);
      length_grid->addWidget(edit, row++, 1);
      connect(edit, &QLineEdit::textEdited, this, [this] { Edited(); });
    }

    grid->addWidget(group_boxes[0], 0, 0, 3, 1);
    grid->addWidget(group_boxes[1], 0, 1);
    grid->addWidget(group_boxes[2], 1, 1);
    grid->addWidget(group_boxes[3], 0, 2);
    grid->addWidget(group_boxes[4], 1, 2);
    grid->addWidget(lengths, 2, 1, 1, 2);
    footer_ = AddFooter(*this, *grid, 3);
    connect(footer_.write, &QPushButton::clicked, this, [this] { Write(); });
    // Last in the constructor, because Load fills the controls and the footer made above.
    Load();
  }
  // Ends the exchange however the dialog was left, also after a failed read.
  ~TFormDec() override { link_.EndExchange(); }

  // True once the user pressed the write button with settings loaded, whatever the terminal
  // answered; the result itself is shown in the footer.
  bool Written() const { return written_; }

 private:
  int Byte(const ZebexOption& option) const {
    return second_layout_ ? option.byte_second : option.byte_first;
  }
  // Joins the two characters of byte k, counted from 1: byte 2 is text_[2] and text_[3]. The pair
  // "5:" gives 5Ah, as ':' is 3Ah, that is 30h plus 10. The characters must lie in 30h..3Fh, which
  // Load checks before it takes an answer over.
  uint8_t ByteAt(int k) const {
    return static_cast<uint8_t>((text_[2 * k - 2] - 0x30) * 16 + (text_[2 * k - 1] - 0x30));
  }
  // The reverse of ByteAt: 5Ah is stored as "5:". Halves above 9 become the characters ':' to '?'
  // and not letters, so the text is not ordinary hexadecimal and the usual conversions do not fit
  // it.
  void SetByteAt(int k, uint8_t value) {
    text_[2 * k - 2] = static_cast<char>(0x30 + (value >> 4));
    text_[2 * k - 1] = static_cast<char>(0x30 + (value & 0x0f));
  }
  // As long as nothing has been loaded the button stays disabled, however much is edited.
  void Edited() { footer_.write->setEnabled(loaded_); }

  void Load() {
    ui::WaitWindow splash({.caption = windowTitle(), .text = QString::fromUtf16(kLoading)});
    written_ = loaded_ = affixes_read_ = false;
    // Seventeen zero bytes, so that ByteAt has its 34 characters to index even when the read below
    // fails.
    text_ = QByteArray(34, '0');
    footer_.write->setEnabled(false);
    // An error left on the link by an earlier call is shown as it is, and the terminal is not
    // asked.
    if (link_.last_result < 0) {
      footer_.result->setText(ResultText(link_.last_result));
      return;
    }
    if (link_.ReadDecoderSettings() != 0) {
      footer_.result->setText(ResultText(link_.last_result));
      return;
    }
    const QByteArray read = link_.decoder_settings;
    // Every character must be one half of a byte; a short or foreign answer is not decoded.
    const bool readable = read.size() >= 34 && std::all_of(read.begin(), read.begin() + 34,
                                                           [](char c) { return c >= '0' && c <= '?'; });
    if (!readable) {
      ui::ShowError(u"Сбой драйвера",
                    u"Неверное считывание данных из терминала. Пожалуйста, снова войдите в режим <Параметры "
                    u"штрихкода>");
      footer_.result->setText(ResultText(link_.last_result));
      return;
    }
    // Characters past the 34th are dropped here, so Write does not send them back.
    text_ = read.left(34);
    for (size_t i = 0; i < std::size(kZebexOptions); ++i) {
      const ZebexOption& option = kZebexOptions[i];
      // Two tests, because a mask may hold several bits. With mask 03h and a byte of 01h both are
      // false: the box stays clear, and the byte keeps its 01h unless the box is clicked.
      const bool bits = (ByteAt(Byte(option)) & option.mask) == option.mask;
      const bool clear = (ByteAt(Byte(option)) & option.mask) == 0;
      if (option.inverted ? clear : bits) checks_[i]->setChecked(true);
    }
    const uint8_t first = ByteAt(1);
    ean8_->button(first & 0x80 ? 1 : 0)->setChecked(true);
    ean13_->button(first & 0x20 ? 1 : 0)->setChecked(true);
    for (auto [group, shift] : {std::pair{upce_, 6}, std::pair{upca_, 4}}) {
      // Code 10 selects item 1, so a byte of 80h shows 7 digits for UPC-E and 11 for UPC-A. Code
      // 01 matches no item and leaves the group without a choice; Write does not touch byte 2, so
      // the terminal gets its 01 back unless the user picks an item.
      const uint8_t code = (ByteAt(2) >> shift) & 0b11;
      for (int id = 0; id < 3; ++id) {
        if (kDigitCodes[id] == code) group->button(id)->setChecked(true);
      }
    }
    // The upper half of the byte holds the start and stop characters, the lower half the four
    // Codabar options: 75h is item 1 with the options 01h and 04h on. A code missing from the
    // table selects item 0.
    const uint8_t codabar = ByteAt(second_layout_ ? 9 : 5) >> 4;
    int codabar_item = 0;
    for (int id = 0; id < 3; ++id) {
      if (kCodabarCodes[id] == codabar) codabar_item = id;
    }
    codabar_->button(codabar_item)->setChecked(true);
    // The layouts hold the lengths in opposite order: maximum in byte 14 and minimum in byte 15 in
    // the first, the reverse in the second. setEditText sends the change signal, but loaded_ is
    // still false here, so Edited leaves the button disabled.
    max_length_->setEditText(QString::number(ByteAt(second_layout_ ? 15 : 14)));
    min_length_->setEditText(QString::number(ByteAt(second_layout_ ? 14 : 15)));
    loaded_ = true;
    // Asked for after loaded_ is set: when this read fails, the decoder settings can still be
    // edited and written, and just the two affix fields are locked.
    affixes_read_ = link_.ReadPrefixSuffix() == 0;
    if (affixes_read_) {
      prefix_->setText(Affix(link_.prefix));
      suffix_->setText(Affix(link_.suffix));
    }
    // Fields that show nothing of the terminal's would write blanks over its prefix and suffix.
    prefix_->setEnabled(affixes_read_);
    suffix_->setEnabled(affixes_read_);
    footer_.result->setText(ResultText(link_.last_result));
    footer_.write->setEnabled(false);
  }

  void Write() {
    if (!loaded_) return;
    written_ = true;
    bool max_ok = false, min_ok = false;
    const int max_length = max_length_->currentText().toInt(&max_ok);
    const int min_length = min_length_->currentText().toInt(&min_ok);
    // The boxes take free text, and a length has one byte to go into: without the range check 300
    // would be stored as 44.
    if (!max_ok || !min_ok || max_length < 0 || max_length > 255 || min_length < 0 || min_length > 255) {
      ui::ShowError(QString::fromUtf16(kTitle), u"Ошибка при записи параметров!");
    } else {
      // A0h is the two digit-count bits together. From a byte of A3h, 7 digits for EAN-8 and 13
      // for EAN-13 give 23h: the 03h of the EAN\UPC box is kept.
      uint8_t first = ByteAt(1) & ~0xa0;
      if (ean8_->checkedId() == 1) first |= 0x80;
      if (ean13_->checkedId() == 1) first |= 0x20;
      SetByteAt(1, first);
      SetByteAt(second_layout_ ? 15 : 14, static_cast<uint8_t>(max_length));
      SetByteAt(second_layout_ ? 14 : 15, static_cast<uint8_t>(min_length));
      // Replaces the upper half and keeps the option bits, which the click handlers have already
      // put into the lower half.
      const int codabar_byte = second_layout_ ? 9 : 5;
      SetByteAt(codabar_byte, static_cast<uint8_t>((ByteAt(codabar_byte) & 0x0f) |
                                                   (kCodabarCodes[std::max(0, codabar_->checkedId())] << 4)));
    }
    if (affixes_read_) link_.WritePrefixSuffix(prefix_->text().toLatin1(), suffix_->text().toLatin1());
    link_.decoder_settings = text_;
    link_.WriteDecoderSettings();
    footer_.result->setText(ResultText(link_.last_result));
  }

  TProtocolTerminals& link_;
  bool second_layout_ = false;
  bool loaded_ = false, written_ = false, affixes_read_ = false;
  QByteArray text_;
  std::vector<QCheckBox*> checks_;
  QButtonGroup *ean8_, *ean13_, *upce_, *upca_, *codabar_;
  QComboBox *max_length_, *min_length_;
  QLineEdit *prefix_, *suffix_;
  Footer footer_;
};

// --- Opticon -----------------------------------------------------------------------------------

struct OpticonOption {
  const char16_t* name;
  const char16_t* caption;
  // Index into words_: word 0 comes from the first ten digits of the answer.
  int word;  // 0..2
  uint32_t mask;
};

constexpr OpticonOption kSymbologies[] = {
    {u"Code39", u"Code 39", 0, 1u << 0},
    {u"Ean", u"EAN", 0, 1u << 1},
    {u"Upc", u"UPC", 0, 1u << 2},
    {u"Interleaved", u"Interleaved 2 of 5", 0, 1u << 3},
    {u"Industrial", u"Industrial 2 of 5", 0, 1u << 4},
    {u"Codabar", u"CodaBar", 0, 1u << 5},
    {u"Code93", u"Code 93", 0, 1u << 6},
    {u"Code128", u"Code 128", 0, 1u << 7},
    {u"Msi", u"MSI / Plessey", 0, 1u << 8},
    {u"Telepen", u"Telepen", 0, 1u << 9},
    {u"UkPlessey", u"UK\\Plessey", 0, 1u << 10},
    {u"UpcPlus2", u"UPC+2", 0, 1u << 11},
    {u"Iata", u"IATA", 0, 1u << 12},
    {u"SCode", u"S code", 0, 1u << 13},
    {u"UpcPlus5", u"UPC+5", 0, 1u << 14},
    {u"Matrix", u"Matrix 2 of 5", 0, 1u << 15},
    {u"EanPlus2", u"EAN+2", 0, 1u << 16},
    {u"EanPlus5", u"EAN+5", 0, 1u << 17},
    {u"Laetus", u"Laetus code", 0, 1u << 18},
    {u"Chinese", u"Chinese code", 0, 1u << 19},
};

// An option with an empty caption stands in the UPC grid, where the row and column titles explain
// it. The constructor picks a box's place by comparing names, whole or by prefix, so renaming an
// option can move its box to another group.
constexpr OpticonOption kOptions[] = {
    {u"UpcEZero", u"", 1, 1u << 0},
    {u"UpcECheck", u"", 1, 1u << 1},
    {u"UpcEToUpcA", u"UPC-E в UPC-A", 1, 1u << 2},
    {u"Ean13Check", u"EAN13", 1, 1u << 3},
    {u"Ean8Check", u"EAN8", 1, 1u << 4},
    {u"EanIsbn", u"EAN в ISBN", 1, 1u << 5},
    {u"EanToUpcA", u"EAN в UPC-A", 1, 1u << 7},
    {u"Code39Verify", u"Проверка контрольного разряда", 1, 1u << 8},
    {u"Code39Send", u"Передача контрольного разряда", 1, 1u << 9},
    {u"Code39StartStop", u"Передача старт\\стоп символа", 1, 1u << 10},
    {u"Code39FullAscii", u"Полный ASCII Code 39", 1, 1u << 13},
    {u"CodabarVerify", u"Проверка котр. разряда", 1, 1u << 19},
    {u"CodabarSend", u"Передача контр. разряда", 1, 1u << 20},
    {u"TwoOfFiveSend", u"Передача контр. разряда", 1, 1u << 27},
    {u"TwoOfFiveVerify", u"Проверка контрольного разряда", 1, 1u << 28},
    {u"SCodeAsInterleaved", u"SCODE как Interleaved 2of 5", 1, 1u << 29},
    {u"IataSend", u"Передача контр. разряда", 2, 1u << 4},
    {u"UpcAZero", u"", 2, 1u << 16},
    {u"UpcACheck", u"", 2, 1u << 17},
    {u"TelepenAscii", u"ACSII", 2, 1u << 18},
    {u"UkPlesseyVerify", u"Проверка контр. разряда", 2, 1u << 19},
};

// Items of "Codabar ST / SP" and their bits in word 2, in the order the list shows them.
constexpr uint32_t kCodabarBits[] = {0x200000, 0x400000, 0x1000000, 0x800000, 0x2000000};
// The order in which the bits are read: the first one set wins.
constexpr int kCodabarReadOrder[] = {1, 3, 2, 4};
// In item order. Load tests 1000h first and 4000h next, and shows item 1 when neither is set,
// whether or not 2000h is: 6000h shows item 2.
constexpr uint32_t kEan128Bits[] = {0x1000, 0x2000, 0x4000};

// Unlike the Zebex window, this one leaves the words alone while the user edits and moves the
// controls into them in Write. Write starts from the words last read, so bits without a control
// survive. boxes_ pairs each table row with its box and serves both directions.
class TBarcodeOpticonForm : public QDialog {
 public:
  TBarcodeOpticonForm(QWidget* parent, TProtocolTerminals& link) : QDialog(parent), link_(link) {
    setWindowTitle(QString::fromUtf16(kTitle));
    auto* grid = new QGridLayout(this);
    auto* symbologies = new QGroupBox(u"Типы штрихкодов"_s);
    auto* symbology_grid = new QGridLayout(symbologies);
    int at = 0;
    for (const OpticonOption& option : kSymbologies) {
      QCheckBox* box = Check(option.name, option.caption);
      symbology_grid->addWidget(box, at % 10, at / 10);
      ++at;
      boxes_.push_back({&option, box});
    }
    auto* options = new QGroupBox(u"Параметры"_s);
    auto* option_grid = new QGridLayout(options);
    auto* upc = new QGroupBox(u"UPC"_s);
    auto* upc_grid = new QGridLayout(upc);
    upc_grid->addWidget(new QLabel(u"UPC-E"_s), 0, 1);
    upc_grid->addWidget(new QLabel(u"UPC-A"_s), 0, 2);
    upc_grid->addWidget(new QLabel(u"Передача контрольного разряда"_s), 1, 0);
    upc_grid->addWidget(new QLabel(u"Передача первого 0 "_s), 2, 0);
    auto* ean = new QGroupBox(u"EAN"_s);
    auto* ean_layout = new QVBoxLayout(ean);
    ean_layout->addWidget(new QLabel(u"Передача контрольного разряда :"_s));
    int row = 0;
    for (const OpticonOption& option : kOptions) {
      QCheckBox* box = Check(option.name, option.caption);
      boxes_.push_back({&option, box});
      const QString name = QString::fromUtf16(option.name);
      if (name == u"UpcECheck")
        upc_grid->addWidget(box, 1, 1);
      else if (name == u"UpcEZero")
        upc_grid->addWidget(box, 2, 1);
      else if (name == u"UpcACheck")
        upc_grid->addWidget(box, 1, 2);
      else if (name == u"UpcAZero")
        upc_grid->addWidget(box, 2, 2);
      else if (name.startsWith(u"Ean"))
        ean_layout->addWidget(box);
      else if (name == u"UpcEToUpcA")
        upc_grid->addWidget(box, 3, 0, 1, 3);
      else {
        // Needs the group's title beside the box, because captions repeat: the same text for
        // sending the check digit is used by Codabar, 2 of 5 and IATA.
        option_grid->addWidget(new QLabel(GroupOf(name)), row, 0);
        option_grid->addWidget(box, row++, 1);
      }
    }
    auto* codabar = Radios(
        u"CodabarStSp"_s, u"Codabar ST / SP"_s,
        {u"без START\\STOP"_s, u"ABCD\\ABCD"_s, u"abcd\\abcd"_s, u"ABCD\\TN*E"_s, u"abcd\\tn*e"_s}, codabar_);
    auto* ean128 =
        Radios(u"Ean128"_s, u"EAN128"_s, {u"Только"_s, u"Отключить"_s, u"Как возможный"_s}, ean128_);
    for (QButtonGroup* group : {codabar_, ean128_})
      connect(group, &QButtonGroup::idClicked, this, [this] { footer_.write->setEnabled(read_); });
    for (const auto& [option, box] : boxes_)
      connect(box, &QCheckBox::clicked, this, [this] { footer_.write->setEnabled(read_); });
    grid->addWidget(symbologies, 0, 0, 2, 1);
    grid->addWidget(upc, 0, 1);
    grid->addWidget(ean, 1, 1);
    grid->addWidget(options, 0, 2, 2, 1);
    grid->addWidget(codabar, 0, 3);
    grid->addWidget(ean128, 1, 3);
    footer_ = AddFooter(*this, *grid, 2);
    connect(footer_.write, &QPushButton::clicked, this, [this] { Write(); });
    Load();
  }
  ~TBarcodeOpticonForm() override { link_.EndExchange(); }

 private:
  // Goes by prefix and answers UK Plessey for a name that matches nothing, so an option of a
  // further group needs its own line here.
  static QString GroupOf(const QString& name) {
    if (name.startsWith(u"Code39")) return u"Code 39"_s;
    if (name.startsWith(u"Codabar")) return u"Codabar"_s;
    if (name.startsWith(u"TwoOfFive") || name.startsWith(u"SCode")) return u"2 of 5"_s;
    if (name.startsWith(u"Iata")) return u"IATA"_s;
    if (name.startsWith(u"Telepen")) return u"Telepen"_s;
    return u"UK Plessey"_s;
  }

  void Load() {
    ui::WaitWindow splash({.caption = windowTitle(), .text = QString::fromUtf16(kLoading)});
    footer_.write->setEnabled(false);
    if (link_.ReadDecoderSettings() != 0) {
      footer_.result->setText(ResultText(link_.last_result));
      return;
    }
    const QByteArray text = link_.decoder_settings;
    // Filled as a local array and copied to words_ once the three words are good, so a bad third
    // word leaves words_ and the controls untouched.
    std::array<uint32_t, 3> words{};
    bool readable = text.size() >= 30;
    for (int i = 0; i < 3 && readable; ++i) {
      const QByteArray digits = text.mid(i * 10, 10);
      bool ok = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      // Ten digits can reach 9999999999, more than 32 bits hold, hence the 64-bit value and the
      // limit of 4294967295. The separate digit test is needed because toULongLong also takes
      // blanks around a number and gives 0 for text it cannot read.
      const qulonglong value = digits.toULongLong();
      readable = ok && value <= 0xffffffffULL;
      words[i] = static_cast<uint32_t>(value);
    }
    if (!readable) {
      footer_.result->setText(u"Не удалось получить отчёт"_s);
      return;
    }
    words_ = words;
    read_ = true;
    footer_.result->setText(ResultText(link_.last_result));
    for (const auto& [option, box] : boxes_) {
      // The Telepen box stands for two bits, and the terminal's own is the one in word 3.
      const bool telepen = QStringView(option->name) == u"Telepen";
      box->setChecked(telepen ? (words_[2] & 1u) : (words_[option->word] & option->mask));
    }
    // Item 0 is missing from the read order: it is shown when none of the other four bits is set.
    // With 400000h and 1000000h both set, item 1 is shown, and Write then keeps 400000h alone.
    int codabar = 0;
    for (int id : kCodabarReadOrder) {
      if (words_[1] & kCodabarBits[id]) {
        codabar = id;
        break;
      }
    }
    codabar_->button(codabar)->setChecked(true);
    ean128_->button(words_[2] & 0x1000 ? 0 : words_[2] & 0x4000 ? 2 : 1)->setChecked(true);
  }

  void Write() {
    if (!read_) return;
    for (const auto& [option, box] : boxes_) {
      // Each box changes its own bit. With word 1 at 40h, a bit that has no box, ticking
      // UpcEToUpcA gives 44h before the Codabar choice is added, so the 40h goes back to the
      // terminal.
      uint32_t& word = words_[option->word];
      word = box->isChecked() ? (word | option->mask) : (word & ~option->mask);
      if (QStringView(option->name) == u"Telepen")
        words_[2] = box->isChecked() ? (words_[2] | 1u) : (words_[2] & ~1u);
    }
    // The five bits exclude one another, so they are cleared before the chosen one is set. max()
    // turns the -1 of a group without a choice into item 0. The EAN128 bits below follow the same
    // pattern.
    for (uint32_t bit : kCodabarBits) words_[1] &= ~bit;
    words_[1] |= kCodabarBits[std::max(0, codabar_->checkedId())];
    for (uint32_t bit : kEan128Bits) words_[2] &= ~bit;
    words_[2] |= kEan128Bits[std::max(0, ean128_->checkedId())];
    QByteArray text;
    // Padding keeps each word at the fixed place where Load cuts it out: 5 becomes 0000000005, and
    // the largest 32-bit value fills the ten digits exactly.
    for (uint32_t word : words_) text += QByteArray::number(word).rightJustified(10, '0');
    link_.decoder_settings = text;
    link_.WriteDecoderSettings();
    footer_.result->setText(ResultText(link_.last_result));
    // Disabled until the next click on an option. words_ now holds what was sent, and a later
    // Write builds on it.
    footer_.write->setEnabled(false);
  }

  TProtocolTerminals& link_;
  std::vector<std::pair<const OpticonOption*, QCheckBox*>> boxes_;
  QButtonGroup *codabar_, *ean128_;
  std::array<uint32_t, 3> words_{};
  bool read_ = false;
  Footer footer_;
};

}  // namespace

// Blocks until the window is closed. The dialog's destructor ends the exchange before the caller
// gets the answer.
bool RunZebexDecoderDialog(QWidget* parent, TProtocolTerminals& link) {
  TFormDec dialog(parent, link);
  dialog.exec();
  return dialog.Written();
}

// Returns nothing: the outcome is shown in the window's result field alone.
void RunOpticonDecoderDialog(QWidget* parent, TProtocolTerminals& link) {
  TBarcodeOpticonForm dialog(parent, link);
  dialog.exec();
}

}  // namespace tillon::terminals
