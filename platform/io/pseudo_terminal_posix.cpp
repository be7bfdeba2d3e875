#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/core/text.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/serial_port.h"
#include "platform/storage/locks.h"

namespace tillon {
namespace {

constexpr int kOpenFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

void Check(bool succeeded) {
  if (!succeeded) throw SystemError(u"Cannot use a pseudo-terminal", errno);
}

Descriptor OpenMaster() {
  Descriptor master(posix_openpt(kOpenFlags));
  Check(master && grantpt(master.Number()) == 0 && unlockpt(master.Number()) == 0);
  return master;
}

}  // namespace

PseudoTerminal::PseudoTerminal(Line line) : DescriptorStream(OpenMaster(), Kind::kTerminal) {
  std::array<char, 64> path{};
  Check(ptsname_r(Handle().Number(), path.data(), path.size()) == 0);
  device_path_ = QFile::decodeName(path.data());
  other_end_ = Descriptor(open(path.data(), kOpenFlags));
  Check(static_cast<bool>(other_end_));
  // A new terminal echoes and edits lines; opening it once as a port leaves it raw.
  if (line == Line::kRaw) {
    SerialPort(device_path_).Close();
    return;
  }
  termios2 typed{};
  Check(ioctl(Handle().Number(), TCGETS2, &typed) == 0);
  typed.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK);
  typed.c_lflag &= ~(ISIG | IEXTEN);
  for (const int key : {VINTR, VQUIT, VSUSP, VERASE, VKILL, VEOF, VEOL, VEOL2, VWERASE, VREPRINT, VLNEXT,
                        VDISCARD, VSTART, VSTOP}) {
    typed.c_cc[key] = 0;  // the key is off
  }
  Check(ioctl(Handle().Number(), TCSETS2, &typed) == 0);
}

PseudoTerminal::~PseudoTerminal() { Close(); }

void PseudoTerminal::LinkAs(const QString& path) {
  const QFileInfo link(path);
  if (!link.dir().exists()) throw SystemError(u"Ошибка создания ссылки \"" + path + u"\"", ENOENT);
  // The terminal that serves a link holds the lock beside it, which a crash releases, and removes
  // it with the link. The device that a link leads to tells nothing: a terminal's number is given
  // again once it is closed.
  auto lock = std::make_unique<FileLock>(link.absolutePath() + u"/." + link.fileName() + u".lock");
  if (!lock->TryLock()) {
    throw Error(u"Ссылка \"" + path + u"\" уже ведёт к " + link.symLinkTarget() +
                u", терминалу, который ещё обслуживается");
  }
  if (link.isSymLink()) QFile::remove(path);
  if (symlink(QFile::encodeName(device_path_).constData(), QFile::encodeName(path).constData()) != 0) {
    const int code = errno;
    lock->UnlockAndRemove();
    throw SystemError(u"Ошибка создания ссылки \"" + path + u"\"", code);
  }
  links_ << link.absoluteFilePath();
  link_locks_.push_back(std::move(lock));
}

// The state folder's ports/ is made when missing, as every state folder is.
void PseudoTerminal::LinkAsCom(int number) {
  const QString path = SerialPortLinkPath(number);
  QDir().mkpath(QFileInfo(path).absolutePath());
  LinkAs(path);
}

int PseudoTerminal::PeerSpeed() const {
  termios2 line{};
  Check(ioctl(Handle().Number(), TCGETS2, &line) == 0);
  return static_cast<int>(line.c_ospeed);
}

bool PseudoTerminal::Echoes() const {
  termios2 line{};
  Check(ioctl(Handle().Number(), TCGETS2, &line) == 0);
  return (line.c_lflag & ECHO) != 0;
}

void PseudoTerminal::Close() {
  for (const QString& link : std::exchange(links_, {})) {
    const bool still_ours = QFile::symLinkTarget(link) == device_path_;
    if (still_ours) QFile::remove(link);
  }
  for (const std::unique_ptr<FileLock>& lock : link_locks_) lock->UnlockAndRemove();
  link_locks_.clear();
  other_end_ = Descriptor();
  DescriptorStream::Close();
}

}  // namespace tillon
