// The few device operations that the exchange with the fiscal-data operator needs, built on the
// command objects: the fiscal drive's data buffer moved block by block, table fields, the model,
// and the operator's address from the device's tables. Lives as long as the engine.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "driver/link/commands.h"
#include "driver/link/link_log.h"

namespace tillon::driver {

class TPrinterDevice {
 public:
  // `sys_admin_password` is the device's factory password of the system administrator, an
  // installation setting that the owner reads.
  TPrinterDevice(std::shared_ptr<ICommandExecutor> sender, int32_t sys_admin_password)
      : FSysAdminPassword(sys_admin_password), FCommandSender(std::move(sender)) {}

  // The password put into every command; the owner may change it before use.
  int32_t FSysAdminPassword;

  // Each returns the command's result: 0, a device error byte or a negative driver code; the out
  // values are set only on success.
  int32_t FNGetBufferData(uint32_t& data_length, uint32_t& data_block_size);
  int32_t FNReadBufferDataBlock(int32_t data_block_number, int32_t data_length, QByteArray& data_block);
  int32_t FNStartWriteBufferData(int32_t data_length, uint32_t& data_block_size);
  int32_t FNWriteBufferDataBlock(int32_t data_block_number, int32_t data_length,
                                 const QByteArray& data_block);

  // The whole buffer; 0 only when every block was moved. The first failing block ends the
  // transfer with its result (and, reading, no data).
  int32_t ReadOFDData(QByteArray& data);
  int32_t WriteOFDData(const QByteArray& data);

  // These raise on failure, with the failing command's text.
  int32_t ReadTableInt(int32_t table_number, int32_t row_number, int32_t field_number);
  QString ReadTableStr(int32_t table_number, int32_t row_number, int32_t field_number);
  int32_t ReadModel();
  // The table that holds the operator's connection settings: 15 for model 19, else 19.
  int32_t GetOFDTableNumber();
  void ReadOFDParams(QString& server, int32_t& port);

 private:
  std::shared_ptr<ICommandExecutor> FCommandSender;
  LinkLogger FLogger{QStringLiteral("TPrinterDevice")};
};

}  // namespace tillon::driver
