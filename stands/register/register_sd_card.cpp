// The register's SD card, which takes a loader or a firmware file block by block for the register
// to install from later; the stand keeps the two files as they were written.
#include "stands/register/register_request.h"

namespace tillon::stand {

uint8_t FiscalRegister::WriteSdCardBlock(Request& request) {
  if (request.operator_number != 30) return kWrongPassword;
  const auto type = static_cast<int>(request.Take(1));
  const auto block = static_cast<qsizetype>(request.Take(2));
  const QByteArray data = request.Rest();
  if (type > 1 || data.size() > 128) return kBadLength;
  QByteArray& file = sd_card_[static_cast<size_t>(type)];
  // A block may be written again, but none may leave a gap before it.
  if (block * 128 > file.size()) return kBadLength;
  file.truncate(block * 128);
  file += data;
  return kOk;
}

}  // namespace tillon::stand
