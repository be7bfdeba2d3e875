// What of a device frame the log may show. Passwords and keys travel inside command frames and a
// few answers; this is the one place that knows where, by command.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace tillon::driver {

enum class FrameDirection { kSent, kReceived };

// The command code of a frame's command bytes: the first byte, or 0xFF00 plus the second after the
// fiscal-drive prefix 0xFF. 0 for no bytes.
uint16_t CommandCodeOf(QByteArrayView data);

// Whether a field of the register's tables holds a password: then its value is a secret wherever it
// goes, in a frame or a property.
bool IsPasswordField(int table, int field);

// `frame` fit for the log. Its command bytes (the code, then for an answer the error byte, then the
// fields) start at `data_offset`, after whatever header the link puts first. A password or other
// fixed-width secret shows as 2A ("*") bytes in its place, so the fields around it keep their
// positions; a key of free length is cut off with everything after it. A value written into a
// password field of a table is hidden as a password is, and so is the value in the answer to a read
// of such a field. Frames of other commands, and the bytes before `data_offset`, are returned as
// they are.
//
// An answer does not name the field it reads: `request` is the command data that the answer is
// taken to reply to. The value in a table read's answer shows only when `request` is a read of a
// field that holds no password; with no request, or another one, it is hidden.
//
// The last `check_bytes` bytes of `frame` are its check (the XOR byte of protocol 1, the CRC of
// protocol 2). They are computed over the secret, so once anything is hidden they are hidden too;
// a frame with nothing hidden keeps them.
QByteArray MaskFrameForLog(uint16_t code, QByteArrayView frame, FrameDirection direction,
                           qsizetype data_offset = 0, qsizetype check_bytes = 0, QByteArrayView request = {});

}  // namespace tillon::driver
