// The client of the maker's firmware server. Each exchange is one binary packet over a TCP
// connection of its own: a fixed header naming the register by its 17-digit UIN, then TLV data
// encrypted with AES-128-CBC under a key derived from the register's serial number. The server
// answers with the register's newest firmware, in numbered parts that the client joins into a file.
//
// Threads: runs on the update service's thread; its cancel question comes from that service.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "driver/common/logger.h"
#include "platform/core/date_time.h"

namespace tillon {
class TcpSocket;
}

namespace tillon::driver {

struct TVeskoTag {
  int Number;
  int Type;  // 0, 1, 2 integers; 3 bytes; 4 Unix time; 5 nested TLV data
  const char16_t* Description;
};

struct TVeskoAnswerRec {
  int64_t ErrorCode = 0;
  int64_t FlagsServer = 0;
  int64_t KKMDocNumber = 0;
  DateTime FirmwareVersion;
  int64_t PartCount = 0;
  int64_t PartNumber = 0;
  QByteArray FirmwareData;
};

// The catalogue of the protocol's tags, in its order; a lookup gives the first row of a number.
const std::vector<TVeskoTag>& VeskoTags();

class TVeskoTLVParser {
 public:
  // Fills `Answer` from the decrypted data. Raises "TLV length error" for data under 4 bytes and
  // for a catalogued tag whose value runs past the data; an unknown tag is skipped, and what is
  // left at the end that cannot be an element (the padding) is ignored.
  void ParseTLV(QByteArrayView Data, TVeskoAnswerRec& Answer) const;
};

QString VeskoErrorToStr(int64_t Code);

class TVeskoClient {
 public:
  // The server's host, its master key and vector come from the installation's settings.
  TVeskoClient();

  QString Host;
  uint16_t Port = 4243;
  QString FilePath;                 // the download folder
  std::function<bool()> Cancelled;  // "stop now"

  // `Version` is the register's firmware date on entry and the server's on return. `FileName` is
  // empty when nothing needs downloading, else the complete file.
  void GetFirmware(const QString& Serial, bool WithKeys, DateTime& Version, QString& FileName);

  static QString MakeUIN(const QString& Serial, bool WithKeys);
  QByteArray GetKey(const QString& Serial) const;
  static QByteArray GetContainer(int32_t Part);
  QByteArray GetPacket(const QString& Serial, bool WithKeys, int32_t Part) const;
  void Read(const QString& Serial, bool WithKeys, TVeskoAnswerRec& Answer, int32_t Part);
  QString GetFileName(bool WithKeys, const DateTime& Version) const;

 private:
  QByteArray ReadPart(TcpSocket& Socket, qsizetype Count);
  void CheckCancelled() const;
  void CheckAnswer(const TVeskoAnswerRec& Answer) const;

  bool FCancel = false;
  QByteArray FMasterKey;
  TVeskoTLVParser FParser;
  TLogger FLogger{u"TVeskoClient"_s};
};

}  // namespace tillon::driver
