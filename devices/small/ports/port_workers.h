// The process-wide workers behind the ports of the add-in: one serial port, with its settings,
// opened and closed by each call as the call's mode says; one printer port; TCP exchanges. None
// raises: failures are the results that 1C gets. They run on the 1C thread, one call at a time.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/core/text.h"

namespace tillon::portavo {

void SetComParam(int port, int speed, int parity, int data_bits, int stop_bits);
// Mode bit 0: open first; bit 1: close afterwards.
int SendToCOM(const QString& text, int mode);
int SendByteToCOM(int byte);
int ReadByteFromCOM();
QString GetBytesFromCOM(int count);

void SetLPTParam(int number);
int SendToLPT(const QString& text);
int SendByteToLPT(int byte);
int ReadByteFromLPT();

// The text received, or the number 0 when nothing came, or -1 on a socket error; as a variant
// would carry them, text or integer.
struct TcpAnswer {
  QString text;
  int code = 0;  // 0 or -1 when `text` is empty
};
TcpAnswer SendToTCP(const QString& address, int port, const QString& text, int timeout_ms);

// Frees the ports, as the library's unloading would.
void ClosePorts();

}  // namespace tillon::portavo
