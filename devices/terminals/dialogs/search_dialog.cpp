// "Поиск оборудования": COM1 to COM16, each over the line settings from fast to slow, until a
// terminal answers the identification probe. The search runs on the window's thread and lets the
// window take input before every attempt, which is how "Прервать" is heard.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include "devices/terminals/dialogs/windows.h"
#include "devices/terminals/identify.h"
#include "platform/io/serial_port.h"

namespace tillon::terminals {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSpeeds[] = {115200, 57600, 38400, 19200, 14400, 9600, 4800, 2400, 1200, 300};
constexpr int kDataBits[] = {8, 7};
constexpr StopBits kStopBits[] = {StopBits::kOne, StopBits::kTwo};
constexpr Parity kParities[] = {Parity::kNone, Parity::kOdd, Parity::kEven, Parity::kMark, Parity::kSpace};

class TFormSerchDevice : public QDialog {
 public:
  explicit TFormSerchDevice(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Поиск оборудования"_s);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName(u"MemoSearch"_s);
    memo_->setReadOnly(true);
    memo_->setMinimumSize(520, 260);
    begin_ = new QPushButton(u"Поиск"_s);
    begin_->setObjectName(u"ButtonBeginSearch"_s);
    zebex_ = new QPushButton(u"Поиск только ТСД Zebex"_s);
    zebex_->setObjectName(u"Button1"_s);
    break_ = new QPushButton(u"Прервать"_s);
    break_->setObjectName(u"ButtonBreak"_s);
    break_->setEnabled(false);
    close_ = new QPushButton(u"Закрыть"_s);
    close_->setObjectName(u"ButtonClose"_s);
    animation_ = new QLabel(u"Поиск ..."_s);
    animation_->setObjectName(u"Animate1"_s);
    animation_->hide();
    auto* layout = new QGridLayout(this);
    layout->addWidget(memo_, 0, 0, 6, 1);
    layout->addWidget(begin_, 0, 1);
    layout->addWidget(zebex_, 1, 1);
    layout->addWidget(break_, 2, 1);
    layout->addWidget(close_, 3, 1);
    layout->addWidget(animation_, 4, 1);
    layout->setRowStretch(5, 1);
    connect(begin_, &QPushButton::clicked, this, [this] { Start(false); });
    connect(zebex_, &QPushButton::clicked, this, [this] { Start(true); });
    connect(break_, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    begin_->setFocus();
  }

 private:
  void Add(const QString& line) {
    lines_ << line;
    memo_->setPlainText(lines_.join(u'\n'));
  }
  void DropLast() {
    if (!lines_.isEmpty()) lines_.removeLast();
    memo_->setPlainText(lines_.join(u'\n'));
  }
  void Pump() { QApplication::processEvents(); }

  void Start(bool zebex_only) {
    stop_ = false;
    for (QPushButton* button : {begin_, zebex_, close_}) button->setEnabled(false);
    break_->setEnabled(true);
    break_->setFocus();
    // The Zebex search starts with shorter time-outs; its wait for a modem status line before each
    // write is not made here, as the port layer reads no modem lines.
    input_ = std::chrono::milliseconds(zebex_only ? 50 : 80);
    output_ = std::chrono::milliseconds(zebex_only ? 125 : 150);
    Run();
    break_->setEnabled(false);
    for (QPushButton* button : {begin_, zebex_, close_}) button->setEnabled(true);
    close_->setFocus();
  }

  // One attempt; true when the port opened.
  bool Attempt(int number, const SerialSettings& settings, bool& found, bool& port_failed) {
    std::optional<SerialPort> port;
    try {
      port.emplace(number, settings);
      port->SetDtr(true);
      port->SetRts(true);
    } catch (const Error&) {
      port_failed = true;
      return false;
    }
    const ProbeResult probe =
        Identify(*port, {.input_timeout = input_, .output_timeout = output_, .searching = true});
    if (probe.port_failed) port_failed = true;
    if (probe.found) {
      DropLast();
      Add(u"COM"_s + QString::number(number) + u"-> терминал "_s + probe.text + u" на "_s +
          QString::number(settings.speed) + u"бод. "_s);
      found = true;
    } else {
      try {
        port->Write(QByteArray(1, '\x1b'), Deadline::After(output_));
      } catch (const Error&) {
      }
    }
    input_ = std::chrono::milliseconds(80);
    output_ = std::chrono::milliseconds(150);
    port->Close();
    return true;
  }

  void Run() {
    lines_.clear();
    memo_->clear();
    animation_->show();
    try {
      for (int number = 1; number <= 16; ++number) {
        QThread::msleep(200);
        if (!PortExists(number)) continue;
        bool port_failed = false, found = false;
        Pump();
        if (stop_) {
          Add(u"Поиск прерван пользователем."_s);
          break;
        }
        const QString name = u"COM"_s + QString::number(number);
        Add(name + u"-> поиск ..."_s);
        for (int speed : kSpeeds) {
          if (stop_ || found) break;
          for (int data_bits : kDataBits) {
            for (StopBits stop_bits : kStopBits) {
              for (Parity parity : kParities) {
                Pump();
                if (stop_) break;
                Attempt(number,
                        {.speed = speed, .data_bits = data_bits, .parity = parity, .stop_bits = stop_bits},
                        found, port_failed);
                if (found || port_failed || stop_) break;
              }
              if (found || port_failed || stop_) break;
            }
            if (found || port_failed || stop_) break;
          }
        }
        if (!found && !stop_) {
          DropLast();
          Add(name + u"-> устройство не найдено  "_s);
        }
        if (port_failed && !PortExists(number)) DropLast();
      }
    } catch (const std::exception&) {
      // A port that fails outside the probe ends the search where it stands.
    }
    animation_->hide();
    if (!stop_) Add(u"Поиск завершён"_s);
  }

  QPlainTextEdit* memo_;
  QPushButton *begin_, *zebex_, *break_, *close_;
  QLabel* animation_;
  QStringList lines_;
  bool stop_ = false;
  std::chrono::milliseconds input_{80}, output_{150};
};

}  // namespace

void RunSearchDialog(QWidget* parent) {
  TFormSerchDevice dialog(parent);
  dialog.exec();
}

}  // namespace tillon::terminals
