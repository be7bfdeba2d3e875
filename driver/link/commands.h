// Device commands as objects: each writes its request into a byte stream, is run by an executor
// (the command sender), and reads its answer fields back from the answer's payload, which holds
// neither the command code nor the error byte. In* fields are set by the caller, Out* by Decode;
// the answer fields keep their last values when an execution fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "driver/link/bin_stream.h"

namespace tillon::driver {

class ICommand;

class ICommandExecutor {
 public:
  virtual ~ICommandExecutor() = default;
  // Runs `command` and leaves its result in it; never raises for a failure of the command.
  virtual void Execute(ICommand& command) = 0;
};

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void SetResultCode(int32_t value) = 0;
  virtual void SetResultCodeDesctiption(const QString& value) = 0;
  virtual QString GetName() const = 0;
  virtual uint32_t GetCode() const = 0;
  virtual bool GetCanRepeat() const = 0;
  virtual void Encode(TBinStream& data) = 0;
  // Raises -7 when the payload is shorter than the command's fields.
  virtual void Decode(TBinStream& data) = 0;
  virtual int32_t Execute() = 0;
};

class TCommand : public ICommand {
 public:
  explicit TCommand(std::shared_ptr<ICommandExecutor> executor) : FExecutor(std::move(executor)) {}

  void SetResultCode(int32_t value) override { FResultCode = value; }
  void SetResultCodeDesctiption(const QString& value) override { FResultCodeDesctiption = value; }
  bool GetCanRepeat() const override { return false; }
  // Runs the command through its executor and returns its result: 0, a device error byte or a
  // negative driver code.
  int32_t Execute() override {
    FExecutor->Execute(*this);
    return FResultCode;
  }

  int32_t ResultCode() const { return FResultCode; }
  const QString& ResultCodeDesctiption() const { return FResultCodeDesctiption; }

 protected:
  // The code, as one byte or, for a fiscal-drive command, as its two bytes high first.
  void WriteCode(TBinStream& data) const;

 private:
  std::shared_ptr<ICommandExecutor> FExecutor;
  int32_t FResultCode = 0;
  QString FResultCodeDesctiption;
};

class TFNGetBufferDataCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("FNGetBufferData"); }
  uint32_t GetCode() const override { return 0xFF30; }
  void Encode(TBinStream& data) override;
  void Decode(TBinStream& data) override;

  int32_t InPassword = 0;
  uint32_t OutDataLength = 0;
  uint32_t OutDataBlockSize = 0;
};

class TFNReadBufferDataBlockCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("FNReadBufferDataBlock"); }
  uint32_t GetCode() const override { return 0xFF31; }
  void Encode(TBinStream& data) override;
  void Decode(TBinStream& data) override { OutDataBlock = data.ReadString(); }

  int32_t InPassword = 0;
  int32_t InDataBlockNumber = 0;  // the offset
  int32_t InDataLength = 0;
  QByteArray OutDataBlock;
};

class TFNStartWriteBufferDataCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("StartWriteBufferData"); }
  uint32_t GetCode() const override { return 0xFF32; }
  void Encode(TBinStream& data) override;
  void Decode(TBinStream& data) override;

  int32_t InPassword = 0;
  int32_t InDataLength = 0;
  uint32_t OutDataBlockSize = 0;
};

class TFNWriteBufferDataBlockCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("WriteBufferDataBlock"); }
  uint32_t GetCode() const override { return 0xFF33; }
  void Encode(TBinStream& data) override;
  void Decode(TBinStream&) override {}

  int32_t InPassword = 0;
  int32_t InDataBlockNumber = 0;
  int32_t InDataLength = 0;
  QByteArray InDataBlock;
};

class TGetDeviceMetricsCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("GetDeviceMetrics"); }
  uint32_t GetCode() const override { return 0xFC; }
  void Encode(TBinStream& data) override { WriteCode(data); }
  void Decode(TBinStream& data) override;

  uint32_t OutDeviceType = 0, OutDeviceSubType = 0, OutProtocolVersion = 0, OutProtocolSubVersion = 0;
  uint32_t OutModel = 0, OutLanguage = 0;
  QString OutDeviceName;
};

class TReadFieldStructCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("ReadFieldStruct"); }
  uint32_t GetCode() const override { return 0x2E; }
  void Encode(TBinStream& data) override;
  void Decode(TBinStream& data) override;

  int32_t InPassword = 0;
  uint32_t InTableNumber = 0;
  uint8_t InFieldNumber = 0;
  QString OutFieldName;
  bool OutIsString = false;
  uint32_t OutFieldSize = 0;
  int32_t OutMinValue = 0, OutMaxValue = 0;
};

class TReadTableIntCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("ReadTableInt"); }
  uint32_t GetCode() const override { return 0x1F; }
  void Encode(TBinStream& data) override;
  void Decode(TBinStream& data) override;

  int32_t InPassword = 0;
  uint32_t InTableNumber = 0;
  int32_t InRowNumber = 0;
  uint8_t InFieldNumber = 0;
  uint32_t InFieldSize = 0;
  int32_t OutValue = 0;
};

class TReadTableStrCommand final : public TCommand {
 public:
  using TCommand::TCommand;
  QString GetName() const override { return QStringLiteral("ReadTableStr"); }
  uint32_t GetCode() const override { return 0x1F; }
  void Encode(TBinStream& data) override;
  // No length check: a short payload gives what is there.
  void Decode(TBinStream& data) override;

  int32_t InPassword = 0;
  uint32_t InTableNumber = 0;
  int32_t InRowNumber = 0;
  uint8_t InFieldNumber = 0;
  uint32_t InFieldSize = 0;
  QString OutValue;
};

}  // namespace tillon::driver
