#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/io/descriptor.h"

namespace tillon {

class FileLock;

// The near end of a virtual terminal. As a virtual serial cable (for stands) the other end may be
// opened and closed any number of times: that is silence here, never the end of the stream. Close
// unplugs the device.
class PseudoTerminal final : public DescriptorStream {
 public:
  // How the device's line starts: raw, as a serial port's; or typed, as a terminal's that echoes
  // and hands over whole lines, for a program that asks a person at it (a password prompt among
  // them). On a typed line only the line's end is special: no character sends a signal, stops the
  // output, edits the line or turns a return into a line's end, so that what is written reaches the
  // program byte for byte.
  enum class Line { kRaw, kTyped };

  explicit PseudoTerminal(Line line = Line::kRaw);
  ~PseudoTerminal() override;

  // The device that the other side opens.
  const QString& DevicePath() const { return device_path_; }

  // Each makes a link to the device that lasts until Close, in place of a link already there that no
  // terminal serves any more. A link that a terminal still serves, in this process or another, is
  // not taken over: that raises Error, naming the link and where it leads. LinkAs makes no folder:
  // one that does not exist raises SystemError; LinkAsCom makes the state folder's ports/.
  void LinkAs(const QString& path);
  void LinkAsCom(int number);

  // The speed in baud that the other side set last.
  int PeerSpeed() const;
  // Whether the line shows what is typed on it now: a program asking for a password turns that off
  // while it reads.
  bool Echoes() const;

  void Close() override;

 private:
  QString device_path_;
  Descriptor other_end_;  // held so that the terminal does not hang up between its users
  QStringList links_;
  std::vector<std::unique_ptr<FileLock>> link_locks_;  // one beside each link, held while it is ours
};

}  // namespace tillon
