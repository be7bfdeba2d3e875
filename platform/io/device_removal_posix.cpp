#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>

#include "platform/io/device_removal.h"
#include "platform/io/serial_port.h"

namespace tillon {
namespace {

constexpr QStringView kAction = u"Ошибка наблюдения за устройством порта";

constexpr short kHungUp = POLLHUP | POLLERR | POLLNVAL;

// A terminal that the kernel hung up answers any wait at once, with no events asked for.
bool IsHungUp(const Descriptor& line) {
  pollfd entry{line.Number(), 0, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & kHungUp) != 0;
}

// Whether the folder's changes in `events` take the node away.
bool RemovesNode(QByteArrayView events, const QByteArray& name) {
  for (qsizetype at = 0; at + static_cast<qsizetype>(sizeof(inotify_event)) <= events.size();) {
    const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
    if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return true;
    if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) && event->len > 0 && name == QByteArray(event->name))
      return true;
    at += static_cast<qsizetype>(sizeof(inotify_event) + event->len);
  }
  return false;
}

}  // namespace

DeviceRemovalWatch::DeviceRemovalWatch(const SerialPort& port)
    : line_(fcntl(port.Handle().Number(), F_DUPFD_CLOEXEC, 0)) {
  if (!line_) throw SystemError(kAction, errno);
  const QFileInfo node(port.path_);
  node_name_ = QFile::encodeName(node.fileName());
  nodes_ = Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!nodes_) throw SystemError(kAction, errno);
  const QByteArray folder = QFile::encodeName(node.path());
  if (inotify_add_watch(nodes_.Number(), folder.constData(),
                        IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF) < 0)
    throw SystemError(kAction, errno);
  wake_ = Descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake_) throw SystemError(kAction, errno);
  thread_ = std::jthread([this](const std::stop_token& stop) { Watch(stop); });
}

DeviceRemovalWatch::~DeviceRemovalWatch() {
  thread_.request_stop();
  eventfd_write(wake_.Number(), 1);
  thread_.join();
}

void DeviceRemovalWatch::Watch(const std::stop_token& stop) {
  std::array entries{pollfd{line_.Number(), 0, 0}, pollfd{nodes_.Number(), POLLIN, 0},
                     pollfd{wake_.Number(), POLLIN, 0}};
  while (!stop.stop_requested()) {
    if (poll(entries.data(), entries.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the port's own transfers still find the device gone
    }
    if (entries[0].revents & kHungUp) {
      removed_ = true;
      return;
    }
    if (entries[1].revents & POLLIN) {
      std::array<char, 4096> events{};
      const ssize_t size = read(nodes_.Number(), events.data(), events.size());
      if (size > 0 && RemovesNode(QByteArrayView(events.data(), size), node_name_)) {
        removed_ = true;
        return;
      }
    }
  }
}

std::optional<uint16_t> DeviceRemovalWatch::Take(bool look) {
  if (!removed_ && look && IsHungUp(line_)) removed_ = true;
  if (!removed_ || taken_.exchange(true)) return std::nullopt;
  return kRemoveComplete;
}

}  // namespace tillon
