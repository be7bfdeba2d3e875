// The settings of the cash control (video surveillance of the till): an on/off switch, whether one
// parameter set serves every COM port or each port has its own, and the sets themselves, the common
// one captioned "Общие" first, then COM1 to COM256. They live in "CashControl.cfg" beside the driver
// module, apart from the driver's other settings, and every program that loads the driver shares it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "driver/common/logger.h"
#include "driver/model/component_stream.h"

namespace tillon::driver {

enum TCashControlMode : int32_t { cmCommonParams = 0, cmPortParams = 1 };
enum TNetProtocol : int32_t { npUDP = 0, npTCP = 1 };

struct TCashParamRec {
  QString Port = QStringLiteral("4000");
  QString Host = QStringLiteral("127.0.0.1");
  QString Caption;
  int32_t Password = 0;  // the register's factory password of the system administrator
  int32_t HeaderLineCount = 0;
  TNetProtocol NetProtocol = npTCP;
  bool UseTextAsWareName = false;
  int32_t WareNameLineNumber = 0;
  int32_t CashProtocol = 0;
  QString PosControlReceiptSeparator;

  friend bool operator==(const TCashParamRec&, const TCashParamRec&) = default;
};

class TCashParams {
 public:
  TCashControlMode Mode = cmCommonParams;
  bool Enabled = false;
  int32_t ItemIndex = 0;

  // Off, common mode, and the 257 sets with the defaults of a new set.
  void SetDefaults();
  TCashParamRec& Add();
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Raises for an index outside the list.
  TCashParamRec& GetItem(int index);
  void Clear() {
    FItems.clear();
    FStored.clear();
  }
  // The common set, or in port mode the set of "COM<PortNumber>"; raises when there is none.
  TCashParamRec& GetCurrentParam(int32_t PortNumber);
  // Blind to case; raises "Параметры не найдены, <caption>." when no set has the caption.
  TCashParamRec& ItemByCaption(const QString& Caption);

  // The folder that holds the file: the driver module's, unless a test gives one.
  void SetFolder(const QString& folder) { FFolder = folder; }
  QString GetXmlFileName() const;
  // A missing file changes nothing; a file that cannot be read raises.
  // The file is this system's XML, or the class library's component resource of the list, as a
  // till's earlier driver left it. A password of the XML that cannot be opened (without the
  // installation's key, or under another one) is passed over: its set keeps the default password,
  // and the text is kept to be written back as it was.
  void LoadFromFile(const QString& Name);
  // Passwords are stored sealed under the installation's key. One that cannot be sealed keeps the
  // text that the file held (none for a set that had none) while every other value is written;
  // the answer then names the sets and the reason, and is empty when everything was stored. A
  // file that cannot be written raises.
  QString SaveToFile(const QString& Name) const;
  // The defaults, then the file. A file that does not hold the settings is logged and gives the
  // defaults; one that is there but cannot be read gives the defaults and raises SystemError.
  void Load();
  // SaveToFile of the driver's file. A file that cannot be written and a password that could not
  // be sealed are logged and raised.
  void Save() const;

 private:
  void LoadFromResource(const TComponentObject& root);

  // A set's password as the file held it, and the password that the set had from it (the default
  // when the text could not be opened): an unchanged password keeps its text.
  struct TStoredPassword {
    QString Text;
    int32_t Password = 0;
  };

  std::vector<TCashParamRec> FItems;
  // One a set, in the same order; a save brings it up to what it wrote.
  mutable std::vector<TStoredPassword> FStored;
  QString FFolder;
  TLogger FLogger{QStringLiteral("TCashParams")};
};

}  // namespace tillon::driver
