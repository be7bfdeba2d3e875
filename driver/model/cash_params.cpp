#include "driver/model/cash_params.h"

#include <pugixml.hpp>
#include <type_traits>

#include "driver/common/module_files.h"
#include "driver/model/aes_routines.h"
#include "driver/model/component_stream.h"
#include "driver/model/installation_settings.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::driver {
namespace {

const char* kModes[] = {"cmCommonParams", "cmPortParams"};
const char* kProtocols[] = {"npUDP", "npTCP"};

QString Text(const pugi::xml_attribute& attribute, const QString& fallback) {
  return attribute ? QString::fromUtf8(attribute.value()) : fallback;
}

template <class T>
T Choice(const pugi::xml_attribute& attribute, const char* const (&names)[2], T fallback) {
  if (!attribute) return fallback;
  for (int i = 0; i < 2; ++i) {
    if (std::strcmp(attribute.value(), names[i]) == 0) return static_cast<T>(i);
  }
  throw Error(u"Неверное значение "_s + QString::fromUtf8(attribute.name()) + u": "_s +
              QString::fromUtf8(attribute.value()));
}

int32_t Number(const pugi::xml_attribute& attribute, int32_t fallback) {
  if (!attribute) return fallback;
  bool ok = false;
  const int32_t value = QString::fromUtf8(attribute.value()).toInt(&ok);
  if (!ok) throw Error(u"Неверное значение "_s + QString::fromUtf8(attribute.name()));
  return value;
}

// Stored encrypted as the settings' passwords are; a plain number, as files of old hold, is read too.
// Raises when the text cannot be opened.
int32_t Password(const QString& text) {
  bool ok = false;
  if (const int32_t plain = text.toInt(&ok); ok) return plain;
  const int32_t decrypted = DecryptPass(text).toInt(&ok);
  if (!ok) throw Error(u"Неверное значение Password"_s);
  return decrypted;
}

bool Flag(const pugi::xml_attribute& attribute, bool fallback) {
  if (!attribute) return fallback;
  const QString value = QString::fromUtf8(attribute.value());
  if (value != u"true" && value != u"false")
    throw Error(u"Неверное значение "_s + QString::fromUtf8(attribute.name()));
  return value == u"true";
}

// A property's value of the component form, of the type that its property has.
template <class T>
T Stored(const TComponentValue& value, const QString& name,
         const char* const (&names)[2] = {nullptr, nullptr}) {
  const auto refuse = [&]() -> T { throw Error(u"Неверное значение "_s + name); };
  if constexpr (std::is_same_v<T, QString>) {
    const QString* text = std::get_if<QString>(&value);
    return text ? *text : refuse();
  } else if constexpr (std::is_same_v<T, bool>) {
    const bool* flag = std::get_if<bool>(&value);
    return flag ? *flag : refuse();
  } else if constexpr (std::is_same_v<T, int32_t>) {
    const int64_t* number = std::get_if<int64_t>(&value);
    return number && *number >= INT32_MIN && *number <= INT32_MAX ? static_cast<int32_t>(*number) : refuse();
  } else {
    if (const auto* ident = std::get_if<TComponentIdent>(&value)) {
      for (int i = 0; i < 2; ++i) {
        if (ident->Name.compare(QLatin1StringView(names[i]), Qt::CaseInsensitive) == 0)
          return static_cast<T>(i);
      }
      throw Error(u"Неверное значение "_s + name + u": "_s + ident->Name);
    }
    return refuse();
  }
}

}  // namespace

void TCashParams::SetDefaults() {
  Enabled = false;
  Mode = cmCommonParams;
  Clear();
  FItems.reserve(257);
  Add().Caption = u"Общие"_s;
  for (int port = 1; port <= 256; ++port) Add().Caption = Format(u"COM%d", port);
}

TCashParamRec& TCashParams::Add() {
  TCashParamRec& set = FItems.emplace_back();
  set.Password = FactorySysAdminPassword();
  FStored.push_back({{}, set.Password});
  return set;
}

TCashParamRec& TCashParams::GetItem(int index) {
  if (index < 0 || index >= GetCount()) throw Error(Format(u"List index out of bounds (%d)", index));
  return FItems[static_cast<size_t>(index)];
}

TCashParamRec& TCashParams::GetCurrentParam(int32_t PortNumber) {
  if (Mode == cmCommonParams) return GetItem(0);
  return ItemByCaption(u"COM"_s + QString::number(PortNumber));
}

TCashParamRec& TCashParams::ItemByCaption(const QString& Caption) {
  for (TCashParamRec& set : FItems) {
    if (set.Caption.compare(Caption, Qt::CaseInsensitive) == 0) return set;
  }
  throw Error(Format(u"%s, %s.", u"Параметры не найдены", Caption));
}

QString TCashParams::GetXmlFileName() const {
  return ModuleDataPath(FFolder.isEmpty() ? GetModulePath() : FFolder, u"CashControl.cfg");
}

void TCashParams::LoadFromFile(const QString& Name) {
  if (!FileExists(Name)) return;
  const QByteArray bytes = ReadFile(Name);
  if (IsComponentResource(bytes)) {
    LoadFromResource(ReadComponentResource(bytes, "TCASHPARAMS"));
    return;
  }
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!parsed) throw Error(QString::fromUtf8(parsed.description()));
  const pugi::xml_node root = document.child("CashParams");
  if (!root) throw Error(u"No cash-control settings in "_s + Name);
  Clear();
  Mode = Choice(root.attribute("Mode"), kModes, cmCommonParams);
  Enabled = Flag(root.attribute("Enabled"), false);
  ItemIndex = Number(root.attribute("ItemIndex"), ItemIndex);
  for (const pugi::xml_node node : root.children("CashParam")) {
    TCashParamRec& set = Add();
    set.Port = Text(node.attribute("Port"), set.Port);
    set.Host = Text(node.attribute("Host"), set.Host);
    set.Caption = Text(node.attribute("Caption"), set.Caption);
    if (const pugi::xml_attribute password = node.attribute("Password")) {
      TStoredPassword& stored = FStored.back();
      stored.Text = QString::fromUtf8(password.value());
      try {
        set.Password = Password(stored.Text);
      } catch (const std::exception& error) {
        FLogger.Debug(u"TCashParams.Load="_s + set.Caption + u" Password: "_s + ErrorText(error));
      }
      stored.Password = set.Password;
    }
    set.NetProtocol = Choice(node.attribute("NetProtocol"), kProtocols, set.NetProtocol);
    set.HeaderLineCount = Number(node.attribute("HeaderLineCount"), set.HeaderLineCount);
    set.CashProtocol = Number(node.attribute("CashProtocol"), set.CashProtocol);
    set.UseTextAsWareName = Flag(node.attribute("UseTextAsWareName"), set.UseTextAsWareName);
    set.WareNameLineNumber = Number(node.attribute("WareNameLineNumber"), set.WareNameLineNumber);
    set.PosControlReceiptSeparator =
        Text(node.attribute("PosControlReceiptSeparator"), set.PosControlReceiptSeparator);
  }
}

void TCashParams::LoadFromResource(const TComponentObject& root) {
  if (root.ClassName.compare(u"TCashParams", Qt::CaseInsensitive) != 0)
    throw Error(u"No cash-control settings in the resource: it holds "_s + root.ClassName);
  TCashControlMode mode = cmCommonParams;
  bool enabled = false;
  int32_t item_index = ItemIndex;
  for (const auto& [name, value] : root.Properties) {
    if (name == u"Mode") mode = Stored<TCashControlMode>(value, name, kModes);
    if (name == u"Enabled") enabled = Stored<bool>(value, name);
    if (name == u"ItemIndex") item_index = Stored<int32_t>(value, name);
  }
  std::vector<std::pair<TCashParamRec, TStoredPassword>> sets;
  for (const TComponentObject& child : root.Children) {
    if (child.ClassName.compare(u"TCashParam", Qt::CaseInsensitive) != 0)
      throw Error(u"A parameter set of the resource is of class "_s + child.ClassName);
    TCashParamRec set;
    set.Password = FactorySysAdminPassword();
    TStoredPassword stored{{}, set.Password};
    for (const auto& [name, value] : child.Properties) {
      if (name == u"Port") set.Port = Stored<QString>(value, name);
      if (name == u"Host") set.Host = Stored<QString>(value, name);
      if (name == u"Caption") set.Caption = Stored<QString>(value, name);
      if (name == u"Password") {
        // The component form holds the number itself.
        set.Password = Stored<int32_t>(value, name);
        stored = {QString::number(set.Password), set.Password};
      }
      if (name == u"NetProtocol") set.NetProtocol = Stored<TNetProtocol>(value, name, kProtocols);
      if (name == u"HeaderLineCount") set.HeaderLineCount = Stored<int32_t>(value, name);
      if (name == u"CashProtocol") set.CashProtocol = Stored<int32_t>(value, name);
      if (name == u"UseTextAsWareName") set.UseTextAsWareName = Stored<bool>(value, name);
      if (name == u"WareNameLineNumber") set.WareNameLineNumber = Stored<int32_t>(value, name);
      if (name == u"PosControlReceiptSeparator")
        set.PosControlReceiptSeparator = Stored<QString>(value, name);
    }
    sets.emplace_back(std::move(set), std::move(stored));
  }
  // Nothing changes until the whole resource was read.
  Clear();
  Mode = mode;
  Enabled = enabled;
  ItemIndex = item_index;
  for (auto& [set, stored] : sets) {
    FItems.push_back(std::move(set));
    FStored.push_back(std::move(stored));
  }
}

QString TCashParams::SaveToFile(const QString& Name) const {
  QStringList unsealed;
  QString reason;
  std::vector<TStoredPassword> written = FStored;
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("CashParams");
  root.append_attribute("Mode") = kModes[Mode == cmPortParams ? 1 : 0];
  root.append_attribute("Enabled") = Enabled ? "true" : "false";
  root.append_attribute("ItemIndex") = ItemIndex;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TCashParamRec& set = FItems[i];
    TStoredPassword& stored = written[i];
    pugi::xml_node node = root.append_child("CashParam");
    const auto text = [&](const char* name, const QString& value) {
      if (!value.isEmpty()) node.append_attribute(name) = value.toUtf8().constData();
    };
    text("Port", set.Port);
    text("Host", set.Host);
    text("Caption", set.Caption);
    try {
      stored = {EncryptPass(QString::number(set.Password)), set.Password};
      node.append_attribute("Password") = stored.Text.toUtf8().constData();
    } catch (const std::exception& error) {
      text("Password", stored.Text);
      if (set.Password != stored.Password) {
        unsealed << set.Caption;
        reason = ErrorText(error);
      }
    }
    node.append_attribute("NetProtocol") = kProtocols[set.NetProtocol == npUDP ? 0 : 1];
    node.append_attribute("HeaderLineCount") = set.HeaderLineCount;
    node.append_attribute("CashProtocol") = set.CashProtocol;
    node.append_attribute("UseTextAsWareName") = set.UseTextAsWareName ? "true" : "false";
    node.append_attribute("WareNameLineNumber") = set.WareNameLineNumber;
    text("PosControlReceiptSeparator", set.PosControlReceiptSeparator);
  }
  struct Writer final : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
      bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
  } writer;
  document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  ReplaceFile(Name, writer.bytes);
  FStored = std::move(written);
  if (unsealed.isEmpty()) return {};
  return u"CashControl.cfg Password ("_s + unsealed.join(u", "_s) + u"): "_s + reason;
}

void TCashParams::Load() {
  SetDefaults();
  try {
    LoadFromFile(GetXmlFileName());
    if (FItems.empty()) {
      // A file that holds no set at all keeps its switches and gets the default sets.
      const TCashControlMode mode = Mode;
      const bool enabled = Enabled;
      SetDefaults();
      Mode = mode;
      Enabled = enabled;
    }
  } catch (const SystemError& error) {
    // A file that is there but may not be read holds settings that the defaults would silently
    // replace: the load says so.
    FLogger.Error(u"TCashParams.Load", error);
    SetDefaults();
    throw;
  } catch (const std::exception& error) {
    FLogger.Debug(u"TCashParams.Load="_s + ErrorText(error));
    SetDefaults();
  }
}

void TCashParams::Save() const {
  QString unsealed;
  try {
    unsealed = SaveToFile(GetXmlFileName());
  } catch (const std::exception& error) {
    // The settings stay in memory and the next process would read the old ones: the save says so.
    FLogger.Error(u"TCashParams.Save", error);
    throw;
  }
  if (unsealed.isEmpty()) return;
  // A password that the user set and that was not stored is answered.
  const Error error(unsealed);
  FLogger.Error(u"TCashParams.Save", error);
  throw error;
}

}  // namespace tillon::driver
