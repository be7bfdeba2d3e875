// The kernel's own terminal structure is used because the C library's cannot hold a speed like 14400.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "platform/core/text.h"
#include "platform/io/serial_port.h"
#include "platform/storage/folders.h"

namespace tillon {
namespace {

// In the order in which they are numbered: fixed ports first, so that an adapter never moves them.
constexpr QStringView kDeviceFamilies[] = {u"ttyS", u"ttyAMA", u"ttyUSB", u"ttyACM"};

// The speeds that have a code of their own, which is all that older programs can read back.
constexpr std::pair<int, tcflag_t> kSpeedCodes[] = {
    {300, B300},       {600, B600},       {1200, B1200},    {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},  {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600}};

constexpr tcflag_t kSizeCodes[] = {CS5, CS6, CS7, CS8};

// By Parity.
constexpr tcflag_t kParityCodes[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD, PARENB | CMSPAR};

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

QString LinksFolder() { return StateFolder() + u"/ports"; }

std::optional<int> NumberAfter(QStringView prefix, QStringView name) {
  if (!name.startsWith(prefix, Qt::CaseInsensitive)) return std::nullopt;
  bool is_number = false;
  const int number = name.sliced(prefix.size()).toInt(&is_number);
  return is_number ? std::optional(number) : std::nullopt;
}

// The kernel makes entries for UARTs that may not be fitted, and gives those the type 0.
bool IsFitted(const QString& entry) {
  QFile type(entry + u"/type");
  return !type.open(QIODevice::ReadOnly) || type.readAll().trimmed() != "0";
}

QStringList MachineDevices() {
  const QDir terminals(u"/sys/class/tty"_s);
  const QStringList names = terminals.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  QStringList devices;
  for (QStringView family : kDeviceFamilies) {
    std::map<int, QString> members;
    for (const QString& name : names) {
      const auto number = NumberAfter(family, name);
      if (number && IsFitted(terminals.filePath(name))) members[*number] = u"/dev/" + name;
    }
    for (const auto& [number, device] : members) devices << device;
  }
  return devices;
}

// Empty when there is no such port. A dangling link still defines its port: what was meant for an
// unplugged device must never reach another.
QString DeviceOfNumber(int number) {
  const QFileInfo link(SerialPortLinkPath(number));
  if (link.isSymLink() || link.exists()) return link.filePath();
  return number > 0 ? MachineDevices().value(number - 1) : QString();
}

QString DeviceOfName(const QString& name) {
  if (name.startsWith(u'/')) return name;
  auto number = NumberAfter(u"COM", name);
  if (!number) number = NumberAfter(uR"(\\.\COM)", name);
  return number ? DeviceOfNumber(*number) : QString();
}

// The terminal's own exclusive mode is of no use: root passes it, and on a pseudo-terminal it
// outlives a crashed holder.
// Returns the port with the path that was opened.
std::pair<Descriptor, QString> OpenExclusively(const QString& name) {
  const QString action = u"Ошибка открытия порта " + name;
  QString path = DeviceOfName(name);
  const QByteArray device = QFile::encodeName(path);
  Descriptor port(open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios2 line{};
  if (port && ioctl(port.Number(), TCGETS2, &line) == 0 && flock(port.Number(), LOCK_EX | LOCK_NB) == 0) {
    return {std::move(port), std::move(path)};
  }
  if (errno == EBUSY || errno == EWOULDBLOCK) throw PortBusyError(action, EBUSY);
  throw PortAbsentError(action, errno);
}

tcflag_t SpeedCode(int speed) {
  const auto* row = std::ranges::find(kSpeedCodes, speed, &std::pair<int, tcflag_t>::first);
  return row == std::end(kSpeedCodes) ? BOTHER : row->second;
}

// A line that passes every byte as it is.
termios2 RawLine(const SerialSettings& settings) {
  termios2 line{};
  line.c_cflag = CREAD | CLOCAL | HUPCL | SpeedCode(settings.speed) | kSizeCodes[settings.data_bits - 5] |
                 kParityCodes[static_cast<size_t>(settings.parity)];
  if (settings.stop_bits == StopBits::kTwo) line.c_cflag |= CSTOPB;
  if (settings.flow_control == FlowControl::kHardware) line.c_cflag |= CRTSCTS;
  line.c_iflag = IGNBRK;
  if (settings.flow_control == FlowControl::kSoftware) line.c_iflag |= IXON | IXOFF;
  line.c_ispeed = line.c_ospeed = static_cast<speed_t>(settings.speed);
  line.c_cc[VSTART] = kXon;
  line.c_cc[VSTOP] = kXoff;
  line.c_cc[VMIN] = 1;  // with 0, an empty read could not be told from a hang-up
  return line;
}

[[noreturn]] void RaiseControlFailure(QStringView action) {
  const SystemError error(action, errno);
  if (error.Code() == EIO || error.Code() == ENODEV) throw StreamClosedError(error.Message());
  throw error;
}

void SetModemLine(const Descriptor& port, int line, bool on) {
  if (ioctl(port.Number(), on ? TIOCMBIS : TIOCMBIC, &line) != 0 && errno != ENOTTY && errno != EINVAL) {
    RaiseControlFailure(u"Ошибка установки линии порта");
  }
}

}  // namespace

PortBusyError::~PortBusyError() = default;
PortAbsentError::~PortAbsentError() = default;

SerialPort::SerialPort(int number, const SerialSettings& settings)
    : SerialPort(u"COM" + QString::number(number), settings) {}

SerialPort::SerialPort(const QString& name, const SerialSettings& settings)
    : SerialPort(OpenExclusively(name), settings) {}

SerialPort::SerialPort(std::pair<Descriptor, QString> opened, const SerialSettings& settings)
    : DescriptorStream(std::move(opened.first), Kind::kTerminal), path_(std::move(opened.second)) {
  Configure(settings);
  DiscardInput();
}

SerialPort::~SerialPort() { Close(); }

void SerialPort::Configure(const SerialSettings& settings) {
  constexpr QStringView kAction = u"Ошибка настройки порта";
  if (settings.speed <= 0 || settings.data_bits < 5 || settings.data_bits > 8)
    throw SystemError(kAction, EINVAL);
  const termios2 line = RawLine(settings);
  if (ioctl(Handle().Number(), TCSETS2, &line) != 0) RaiseControlFailure(kAction);
}

void SerialPort::SetDtr(bool on) { SetModemLine(Handle(), TIOCM_DTR, on); }
void SerialPort::SetRts(bool on) { SetModemLine(Handle(), TIOCM_RTS, on); }

void SerialPort::Purge() {
  if (ioctl(Handle().Number(), TCFLSH, TCOFLUSH) != 0) RaiseControlFailure(u"Ошибка очистки порта");
  DiscardInput();
}

void SerialPort::PurgeInput() { DiscardInput(); }

void SerialPort::PurgeSystemInput() {
  if (ioctl(Handle().Number(), TCFLSH, TCIFLUSH) != 0) RaiseControlFailure(u"Ошибка очистки порта");
}

void SerialPort::PurgeOutput() {
  if (ioctl(Handle().Number(), TCFLSH, TCOFLUSH) != 0) RaiseControlFailure(u"Ошибка очистки порта");
}

ModemLines SerialPort::Lines() {
  int bits = 0;
  if (ioctl(Handle().Number(), TIOCMGET, &bits) != 0) {
    if (errno != ENOTTY && errno != EINVAL) RaiseControlFailure(u"Ошибка чтения линий порта");
    return {};
  }
  return {.cts = (bits & TIOCM_CTS) != 0,
          .dsr = (bits & TIOCM_DSR) != 0,
          .ring = (bits & TIOCM_RI) != 0,
          .rlsd = (bits & TIOCM_CD) != 0};
}

int SerialPort::InputQueued() {
  int bytes = 0;
  if (ioctl(Handle().Number(), TIOCINQ, &bytes) != 0) RaiseControlFailure(u"Ошибка чтения очереди порта");
  return bytes;
}

int SerialPort::OutputQueued() {
  int bytes = 0;
  if (ioctl(Handle().Number(), TIOCOUTQ, &bytes) != 0) RaiseControlFailure(u"Ошибка чтения очереди порта");
  return bytes;
}

std::optional<LineErrorCounts> SerialPort::LineErrors() {
  const auto counts = LineEvents();
  return counts ? std::optional(counts->errors) : std::nullopt;
}

std::optional<LineEventCounts> SerialPort::LineEvents() {
  serial_icounter_struct counts{};
  if (ioctl(Handle().Number(), TIOCGICOUNT, &counts) != 0) {
    if (errno != ENOTTY && errno != EINVAL) RaiseControlFailure(u"Ошибка чтения счётчиков ошибок порта");
    return std::nullopt;
  }
  const auto count = [](int value) { return static_cast<uint32_t>(value); };
  return LineEventCounts{.errors = {.frame = count(counts.frame),
                                    .overrun = count(counts.overrun),
                                    .parity = count(counts.parity),
                                    .brk = count(counts.brk),
                                    .buf_overrun = count(counts.buf_overrun)},
                         .cts = count(counts.cts),
                         .dsr = count(counts.dsr),
                         .ring = count(counts.rng),
                         .rlsd = count(counts.dcd)};
}

void SerialPort::SetBreak(bool on) {
  if (ioctl(Handle().Number(), on ? TIOCSBRK : TIOCCBRK) != 0 && errno != ENOTTY && errno != EINVAL) {
    RaiseControlFailure(u"Ошибка установки разрыва линии порта");
  }
}

void SerialPort::SetXon(bool on) {
  if (ioctl(Handle().Number(), TCXONC, on ? TCOON : TCOOFF) != 0)
    RaiseControlFailure(u"Ошибка установки управления потоком порта");
}

void SerialPort::Close() {
  // A child that another thread is just starting shares the lock, and would keep it for a moment.
  if (Handle()) flock(Handle().Number(), LOCK_UN);
  DescriptorStream::Close();
}

std::vector<int> PresentSerialPorts() {
  std::set<int> numbers;
  for (int number = static_cast<int>(MachineDevices().size()); number > 0; --number) numbers.insert(number);
  for (const QString& name : QDir(LinksFolder()).entryList(QDir::Files | QDir::System)) {
    if (const auto number = NumberAfter(u"COM", name)) numbers.insert(*number);
  }
  std::erase_if(numbers, [](int number) { return !QFileInfo::exists(DeviceOfNumber(number)); });
  return {numbers.begin(), numbers.end()};
}

QString SerialPortLinkPath(int number) { return LinksFolder() + u"/COM" + QString::number(number); }

std::vector<SerialPortIdentity> SerialPortIdentities() {
  // The state folder's links first, so that a stand's id wins over the machine's.
  std::vector<std::pair<QString, QString>> ids;  // device, id
  for (const QString& folder : {LinksFolder() + u"/by-id", u"/dev/serial/by-id"_s}) {
    const QDir links(folder);
    for (const QString& name : links.entryList(QDir::Files | QDir::System, QDir::Name)) {
      const QString device = QFileInfo(links.filePath(name)).canonicalFilePath();
      if (!device.isEmpty()) ids.emplace_back(device, name);
    }
  }
  std::vector<SerialPortIdentity> identities;
  for (const int number : PresentSerialPorts()) {
    const QString device = QFileInfo(DeviceOfNumber(number)).canonicalFilePath();
    const auto found = std::ranges::find(ids, device, &std::pair<QString, QString>::first);
    if (found != ids.end()) identities.push_back({.number = number, .hardware_id = found->second});
  }
  return identities;
}

QString SerialHardwareIdLinkPath(const QString& hardware_id) {
  return LinksFolder() + u"/by-id/" + hardware_id;
}

}  // namespace tillon
