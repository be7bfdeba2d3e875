#include "devices/scanners/core/port_search.h"

#include "devices/scanners/core/core_log.h"
#include "devices/scanners/core/vocabulary.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::scanners {
namespace {

// The driver's code of an error, as the lines of the port list show it.
int CodeOf(const std::exception& error) {
  const auto* driver = dynamic_cast<const EDriverError*>(&error);
  return driver ? driver->ErrorCode() : 0;
}

bool IsFlagCharacter(QChar c) {
  return c.unicode() < 32 || c == u'%' || c == u';' || c == u'=' || c == u'?' || c == u'^';
}

}  // namespace

TPortList::TPortList() {
  for (int number = 1; number <= kPorts; ++number) {
    auto port = std::make_unique<TComm>();
    port->PortNumber = number;
    port->OnRxChar = [this, number](const QByteArray& bytes) {
      if (OnData) OnData(number, FromAnsi(bytes));
    };
    ports_.push_back(std::move(port));
  }
}

TPortList::~TPortList() {
  try {
    ClosePorts();
  } catch (const std::exception& error) {
    CoreLog(Format(u"PortList.Destroy Exception: %s ", ErrorText(error)));
  }
}

std::vector<int> TPortList::OpenPorts() {
  std::vector<int> opened;
  for (const auto& port : ports_) {
    if (OpenPort(*port)) opened.push_back(port->PortNumber);
  }
  return opened;
}

bool TPortList::SetPortOpened(int number, bool open) {
  if (number < 1 || number > kPorts) return false;
  TComm& port = *ports_[static_cast<size_t>(number - 1)];
  if (!open) {
    port.Close();
    return false;
  }
  return port.Enabled() || OpenPort(port);
}

bool TPortList::OpenPort(TComm& port) {
  try {
    port.Open();
  } catch (const std::exception& error) {
    // Held by another program, or not there.
    CoreLog(Format(u"PortList.OpenPorts Exception: (%x) %s ", CodeOf(error), ErrorText(error)));
    return false;
  }
  try {
    // What came while nobody listened is no part of the search.
    port.PurgeIn();
    port.PurgeOut();
  } catch (const std::exception& error) {
    CoreLog(Format(u"PortList.OpenPorts Exception: (%x) %s ", CodeOf(error), ErrorText(error)));
  }
  return true;
}

void TPortList::ClosePorts() {
  for (const auto& port : ports_) port->Close();
}

void TPortList::SetParams(const TParamsRec& params) {
  for (const auto& port : ports_) {
    port->BaudRate = static_cast<TBaudrate>(BaudRateIndex(params.BaudRate));
    port->Parity =
        params.Parity >= 0 && params.Parity <= 4 ? static_cast<TParity>(params.Parity) : TParity::paNone;
    port->Databits = params.DataBits >= 0 && params.DataBits <= 4 ? static_cast<TDatabits>(params.DataBits)
                                                                  : TDatabits::da4;
    try {
      port->ApplySettings();
    } catch (const std::exception& error) {
      // A port that refuses the setting is skipped.
      CoreLog(Format(u"PortList.SetParams Exception: %d (%x) %s ", port->PortNumber, CodeOf(error),
                     ErrorText(error)));
    }
  }
}

QString PortDataText(QStringView data) {
  QString text;
  for (QChar c : data) {
    text += c.unicode() < 32 ? u'#' + QString::number(c.unicode(), 16).rightJustified(2, u'0') : QString(c);
  }
  return text;
}

ProposedFlags InferFlags(QStringView data) {
  qsizetype lead = 0;
  while (lead < data.size() && IsFlagCharacter(data[lead])) ++lead;
  qsizetype trail = 0;
  while (trail < data.size() - lead && IsFlagCharacter(data[data.size() - 1 - trail])) ++trail;
  return {BinToFlagText(data.first(lead)), BinToFlagText(data.last(trail))};
}

int GetRealMax(int ms) { return ((ms < 35 ? 46 : ms + 11) / 5) * 5; }

}  // namespace tillon::scanners
