#include "driver/model/model_catalogue_file.h"

#include <pugixml.hpp>
#include <sstream>

#include "driver/common/log_file.h"
#include "driver/model/printer_model.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

QString NodeMissing(QStringView name) { return u"XML узел не найден, "_s + name; }
QString AttributeMissing(QStringView name) { return u"Атрибут XML узла не найден, "_s + name; }

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

pugi::xml_node GetNode(const pugi::xml_node& element, QStringView name) {
  const QByteArray key = name.toUtf8();
  const pugi::xml_node node = element.child(key.constData());
  if (!node) throw Error(NodeMissing(name));
  return node;
}

QString GetAttribute(const pugi::xml_node& element, QStringView name) {
  const QByteArray key = name.toUtf8();
  const pugi::xml_attribute attribute = element.attribute(key.constData());
  if (!attribute) throw Error(AttributeMissing(name));
  return Text(attribute.value());
}

bool GetBoolValue(const pugi::xml_node& element, QStringView name) {
  return GetAttribute(GetNode(element, name), u"Value") != u"0";
}

int32_t GetIntValue(const pugi::xml_node& element, QStringView name) {
  const QString text = GetAttribute(GetNode(element, name), u"Value");
  bool ok = false;
  const int32_t value = text.trimmed().toInt(&ok);
  if (!ok) throw ConvertError(u"'"_s + text + u"' is not a valid integer value"_s);
  return value;
}

void SetValue(pugi::xml_node& element, QStringView name, const QString& value) {
  pugi::xml_node child = element.append_child(name.toUtf8().constData());
  child.append_attribute("Value").set_value(value.toUtf8().constData());
}

void LoadModelParameters(TPrinterModel& model, const pugi::xml_node& element) {
  model.SetName(GetAttribute(element, u"Name"));
  model.SetModelID(GetIntValue(element, u"ModelID"));
  TModelParams& params = model.Params();
  for (int i = 0; i < params.Count(); ++i) {
    TModelParamRec& param = params.Items(i);
    const pugi::xml_node child = element.child(param.Name.toUtf8().constData());
    if (child) param.Value = GetAttribute(child, u"Value");
  }
}

QString XmlText(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return QString::fromStdString(out.str());
}

void LoadModel(TPrinterModels& models, const pugi::xml_node& element) {
  TPrinterModel& model = models.Add();
  try {
    LoadModelParameters(model, element);
  } catch (const std::exception& error) {
    models.Delete(models.Count() - 1);
    GlobalLogger().Error(ErrorText(error) + XmlText(element));
  }
}

// The file's text as UTF-8, whatever code page its declaration names.
QByteArray ToUtf8(const QByteArray& content) {
  const qsizetype end = content.indexOf("?>");
  const QByteArray head = (end >= 0 ? content.left(end) : QByteArray()).toLower();
  if (head.startsWith("<?xml") && head.contains("windows-1251")) return FromAnsi(content).toUtf8();
  return content;
}

}  // namespace

void LoadModelsXml(TPrinterModels& models, const QString& fileName) {
  try {
    if (!FileExists(fileName)) models.Clear();
    const QByteArray content = ToUtf8(ReadFile(fileName));
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(
        content.constData(), static_cast<size_t>(content.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) throw Error(Text(parsed.description()));
    const pugi::xml_node root = document.child("Root");
    if (!root) throw Error(NodeMissing(u"Root"));
    models.SetUseModelsInfo(GetBoolValue(root, u"UseModelsInfo"));
    const pugi::xml_node list = GetNode(root, u"Models");
    for (const pugi::xml_node& element : list.children()) {
      if (element.type() != pugi::node_element) continue;
      LoadModel(models, element);
    }
    models.SortOnID();
  } catch (const std::exception& error) {
    GlobalLogger().Debug(u"TXmlPrinterModels.LoadFromFile: "_s + ErrorText(error));
  }
}

void SaveModelsXml(TPrinterModels& models, const QString& fileName) {
  try {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("windows-1251");
    pugi::xml_node root = document.append_child("Root");
    models.SortOnID();
    SetValue(root, u"UseModelsInfo", models.UseModelsInfo() ? u"1"_s : u"0"_s);
    pugi::xml_node list = root.append_child("Models");
    for (int i = 0; i < models.Count(); ++i) {
      const TPrinterModel& model = models.Items(i);
      pugi::xml_node element = list.append_child("Model");
      element.append_attribute("Name").set_value(model.Name().toUtf8().constData());
      SetValue(element, u"ModelID", QString::number(model.ModelID()));
      for (const TModelParamRec& param : model.Params()) {
        if (param.ID < kOperRegParam || param.Value != param.DefValue)
          SetValue(element, param.Name, param.Value);
      }
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    ReplaceFile(fileName, ToAnsi(QString::fromStdString(out.str())));
  } catch (const std::exception& error) {
    GlobalLogger().Error(ErrorText(error));
  }
}

}  // namespace tillon::driver
