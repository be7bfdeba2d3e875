// The bytes of a component resource put together by hand, value by value as the class library's
// streaming lays them out, so that the reader is tested against a layout it did not make.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::driver::testing_bytes {

class ComponentBytes {
 public:
  // An object's class and its empty name; its properties follow, then End, its children, End.
  ComponentBytes& Object(QByteArrayView class_name) { return Short(class_name).Short(""); }
  ComponentBytes& End() { return Byte(0); }
  ComponentBytes& Ident(QByteArrayView name, QByteArrayView value) {
    return Short(name).Byte(7).Short(value);
  }
  ComponentBytes& Flag(QByteArrayView name, bool value) { return Short(name).Byte(value ? 9 : 8); }
  ComponentBytes& Int8(QByteArrayView name, int8_t value) {
    return Short(name).Byte(2).Le(uint8_t(value), 1);
  }
  ComponentBytes& Int16(QByteArrayView name, int16_t value) {
    return Short(name).Byte(3).Le(uint16_t(value), 2);
  }
  ComponentBytes& Int32(QByteArrayView name, int32_t value) {
    return Short(name).Byte(4).Le(uint32_t(value), 4);
  }
  ComponentBytes& Ascii(QByteArrayView name, QByteArrayView text) { return Short(name).Byte(6).Short(text); }
  ComponentBytes& Utf8(QByteArrayView name, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return Short(name).Byte(20).Le(uint64_t(bytes.size()), 4).Raw(bytes);
  }
  ComponentBytes& Wide(QByteArrayView name, const QString& text) {
    Short(name).Byte(18).Le(uint64_t(text.size()), 4);
    for (const QChar c : text) Le(c.unicode(), 2);
    return *this;
  }
  ComponentBytes& Byte(uint8_t value) { return Le(value, 1); }
  ComponentBytes& Raw(QByteArrayView bytes) {
    bytes_ += bytes;
    return *this;
  }
  ComponentBytes& Short(QByteArrayView text) { return Byte(uint8_t(text.size())).Raw(text); }
  ComponentBytes& Le(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }

  QByteArray Stream() const { return "TPF0" + bytes_; }
  // The stream behind the resource header of raw data named TCASHPARAMS.
  QByteArray Resource() const {
    const QByteArray stream = Stream();
    ComponentBytes header;
    header.Byte(0xFF).Le(10, 2).Raw("TCASHPARAMS").Byte(0).Le(0x1030, 2).Le(uint64_t(stream.size()), 4);
    return header.bytes_ + stream;
  }

 private:
  QByteArray bytes_;
};

}  // namespace tillon::driver::testing_bytes
