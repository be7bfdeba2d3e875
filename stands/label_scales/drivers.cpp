/*
 * Answers automation calls the way several label scale drivers do, but against LabelScale objects
 * held in memory. Each Members table binds member names to lambdas that check the value or the
 * state, gather goods as records in fields, blocks, buffers or streams, and write them into a
 * scale's plus, messages or resources at a sending call. The reachable flag is consulted before a
 * scale is written, so a call that fails for want of a link changes nothing there. Depending on
 * the driver, misuse throws or leaves a result code, and a scale must be selected or connected
 * before sending.
 */
#include "stands/label_scales/drivers.h"

#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon::scales_stand {
namespace {

// The limit is inclusive and counts UTF-16 units, as QString::size does: with a limit of 28 a text
// of 28 units passes and one of 29 throws. A long text is refused, not cut.
QString Bounded(const Variant& value, QStringView what, int most) {
  const QString text = TextOf(value, what);
  if (text.size() > most) throw Error(Format(u"%s: длиннее %d символов", what, most));
  return text;
}

// With {4, 10} allowed, 4 is returned and 5 throws an error naming the field and the number.
int OneOf(const Variant& value, QStringView what, std::initializer_list<int> allowed) {
  const int number = WholeNumber(value, what);
  if (std::find(allowed.begin(), allowed.end(), number) == allowed.end())
    throw Error(Format(u"%s: недопустимое значение %d", what, number));
  return number;
}

}  // namespace

// KorvelDriver

KorvelDriver::KorvelDriver(int version_ms, int version_ls)
    : version_ms_(version_ms), version_ls_(version_ls) {}

// Adding a number again replaces its scale and password and starts its broadcast counts afresh.
void KorvelDriver::AddDevice(int number, std::shared_ptr<LabelScale> scale, int password) {
  devices_[number] = Device{std::move(scale), password};
}

// The first count is of deliveries offered to the device as a broadcast receiver, the second of
// those it took. An unknown number gives 0 and 0 instead of an error.
std::pair<int, int> KorvelDriver::BroadcastCounts(int number) const {
  const auto it = devices_.find(number);
  return it == devices_.end() ? std::pair(0, 0) : std::pair(it->second.commands, it->second.succeeded);
}

// Returns false so that a member can record the failure and leave in one statement; ResultCode and
// ResultCodeDescription read code_ and text_ afterwards.
bool KorvelDriver::Fail(int code, const QString& text) {
  code_ = code;
  text_ = text;
  return false;
}

bool KorvelDriver::Ok() {
  code_ = 0;
  text_ = u"Ошибок нет"_s;
  return true;
}

// Null until SetActiveLD has succeeded. SetActiveLD takes only a number found in devices_, so at()
// finds it.
KorvelDriver::Device* KorvelDriver::Active() { return active_ ? &devices_.at(*active_) : nullptr; }

// The gate before members that send data, fill the block or switch broadcasting. It records the
// failure itself, so a caller just returns false. The first check to fail gives the code: no
// active device -5, not connected -3, password unset or different -4. The later checks dereference
// active_ and the device, so the first must stay first.
bool KorvelDriver::Ready() {
  Device* device = Active();
  if (!device) return Fail(-5, u"Не выбрано логическое устройство"_s);
  if (!connected_.contains(*active_)) return Fail(-3, u"Нет соединения с весами"_s);
  // The password is compared here and not in Connect, so with a wrong one Connect succeeds and the
  // next call that needs Ready gets -4.
  if (password_.IsEmpty() || WholeNumber(password_, u"password") != device->password)
    return Fail(-4, u"Неверный пароль"_s);
  return true;
}

// Applies one change to the active scale, then to the broadcast receivers. Callers must have
// passed Ready, since Active() is dereferenced unchecked, and must read code_ afterwards. Only the
// active scale decides the result: with two receivers, one of them unreachable, the call still
// ends in Ok, and the counts grow by 1 command and 1 success for one receiver, by 1 and 0 for the
// other.
void KorvelDriver::Deliver(const std::function<void(LabelScale&)>& change) {
  Device& device = *Active();
  // Leaving before the loop means that when the active scale does not take the change, no receiver
  // gets it and no count moves.
  if (!device.scale->reachable || !device.scale->accepts) {
    Fail(-2, u"Нет связи с весами"_s);
    return;
  }
  change(*device.scale);
  for (const int number : broadcast_) {
    // The active scale may itself be in broadcast_. It has had the change already, and a second
    // run would count one ClearGoodsDB as two clears.
    if (number == *active_) continue;
    Device& receiver = devices_.at(number);
    // Counted before the link is tested, so commands minus succeeded is the number of deliveries
    // the receiver missed.
    ++receiver.commands;
    if (!receiver.scale->reachable || !receiver.scale->accepts) continue;
    change(*receiver.scale);
    ++receiver.succeeded;
  }
  Ok();
}

// Checks a goods field by its lower-case name and stores it for SetPLUData and AddPLUToBlock. The
// right side is evaluated before the assignment, so a refused value throws and the former one
// stays. Names without a branch of their own, such as plunumber or itemcode, must be whole
// numbers, so a new text field needs a branch here.
void KorvelDriver::PutField(const QString& name, const Variant& value) {
  if (name == u"namefirst" || name == u"namesecond") {
    fields_[name] = Bounded(value, name, 28);
  } else if (name == u"rostest") {
    fields_[name] = TextOf(value, name);
  } else if (name == u"price" || name == u"tare") {
    fields_[name] = Amount(value, name);
  } else if (name == u"expirydate" || name == u"manufactureddate") {
    if (!value.IsDate()) throw Error(name + u": ожидается дата");
    fields_[name] = value;
  } else if (name == u"goodstype") {
    fields_[name] = OneOf(value, name, {0, 1});
  } else {
    fields_[name] = WholeNumber(value, name);
  }
}

const MemberTable<KorvelDriver>& KorvelDriver::Members() {
  using Row = Member<KorvelDriver>;
  using Self = KorvelDriver;
  // Built once, on the first call, and shared by all objects, which is why the lambdas capture
  // nothing and reach their state through self.
  static const MemberTable<KorvelDriver> table{
      Row::Property(
          1, u"LDNumber", {}, [](Self& self) { return self.ld_number_; },
          [](Self& self, const Variant& value) { self.ld_number_ = WholeNumber(value, u"ldnumber"); }),
      Row::Method(2, u"SetActiveLD", {},
                  [](Self& self) {
                    // LDNumber only notes a number; the switch happens here. After -1 the earlier
                    // active device stays active.
                    if (!self.devices_.contains(self.ld_number_))
                      return self.Fail(-1, u"Логическое устройство не найдено"_s);
                    self.active_ = self.ld_number_;
                    return self.Ok();
                  }),
      Row::Method(3, u"Connect", {},
                  [](Self& self) {
                    // Asks only for an active, reachable device; the password and the accepts flag
                    // come into play later, in Ready and Deliver. Connections are kept by device
                    // number, so several devices can be connected at once and switching back to
                    // one needs no new Connect.
                    Device* device = self.Active();
                    if (!device) return self.Fail(-5, u"Не выбрано логическое устройство"_s);
                    if (!device->scale->reachable) return self.Fail(-2, u"Нет связи с весами"_s);
                    self.connected_.insert(*self.active_);
                    return self.Ok();
                  }),
      Row::Method(4, u"Disconnect", {},
                  [](Self& self) {
                    // Succeeds even with no active device. Only the connection is dropped: the
                    // device stays in broadcast_, and FinishBroadcast needs the connection, so it
                    // has to be called before this.
                    if (self.active_) self.connected_.erase(*self.active_);
                    return self.Ok();
                  }),
      Row::ReadOnly(5, u"ResultCode", {}, [](Self& self) { return self.code_; }),
      Row::ReadOnly(6, u"ResultCodeDescription", {}, [](Self& self) { return self.text_; }),
      Row::Property(
          7, u"Password", {}, [](Self& self) { return self.password_; },
          [](Self& self, const Variant& value) {
            // Called for its check alone, so a bad password is refused when it is put. The value
            // is kept as given, and the getter hands it back in that form.
            WholeNumber(value, u"password");
            self.password_ = value;
          }),
      Row::Method(8, u"TurnOnBroadcast", {},
                  [](Self& self) {
                    if (!self.Ready()) return false;
                    Device& device = *self.Active();
                    // The counts start anew when a device joins the broadcast. FinishBroadcast
                    // leaves them, so they can still be read after it.
                    device.commands = device.succeeded = 0;
                    self.broadcast_.insert(*self.active_);
                    return self.Ok();
                  }),
      Row::Method(9, u"FinishBroadcast", {},
                  [](Self& self) {
                    // The device must be active to leave the broadcast, as it was to join, so
                    // several receivers are selected and finished one by one.
                    if (!self.Ready()) return false;
                    self.broadcast_.erase(*self.active_);
                    return self.Ok();
                  }),
      Row::ReadOnly(10, u"CommCount", {},
                    [](Self& self) { return self.Active() ? self.Active()->commands : 0; }),
      Row::ReadOnly(11, u"SuccessCommCount", {},
                    [](Self& self) { return self.Active() ? self.Active()->succeeded : 0; }),
      Row::ReadOnly(12, u"FileVersionMS", {}, [](Self& self) { return self.version_ms_; }),
      Row::ReadOnly(13, u"FileVersionLS", {}, [](Self& self) { return self.version_ls_; }),
      Row::Property(
          14, u"PLUNumber", {}, [](Self& self) { return self.fields_[u"plunumber"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"plunumber"_s, v); }),
      Row::Property(
          15, u"Price", {}, [](Self& self) { return self.fields_[u"price"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"price"_s, v); }),
      Row::Property(
          16, u"NameFirst", {}, [](Self& self) { return self.fields_[u"namefirst"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"namefirst"_s, v); }),
      Row::Property(
          17, u"NameSecond", {}, [](Self& self) { return self.fields_[u"namesecond"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"namesecond"_s, v); }),
      Row::Property(
          18, u"ItemCode", {}, [](Self& self) { return self.fields_[u"itemcode"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"itemcode"_s, v); }),
      Row::Property(
          19, u"ShelfLife", {}, [](Self& self) { return self.fields_[u"shelflife"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"shelflife"_s, v); }),
      Row::Property(
          20, u"Tare", {}, [](Self& self) { return self.fields_[u"tare"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"tare"_s, v); }),
      Row::Property(
          21, u"PictureNumber", {}, [](Self& self) { return self.fields_[u"picturenumber"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"picturenumber"_s, v); }),
      Row::Property(
          22, u"Rostest", {}, [](Self& self) { return self.fields_[u"rostest"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"rostest"_s, v); }),
      Row::Property(
          23, u"MessageNumber", {}, [](Self& self) { return self.message_number_; },
          [](Self& self, const Variant& v) {
            // The number serves twice: SetMessageData writes to the message it names, and the copy
            // in fields_ travels with the goods. A refused value throws before either is changed.
            self.message_number_ = WholeNumber(v, u"messagenumber");
            self.fields_[u"messagenumber"_s] = self.message_number_;
          }),
      Row::Property(
          24, u"ExpiryDate", {}, [](Self& self) { return self.fields_[u"expirydate"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"expirydate"_s, v); }),
      // Drivers before 1.0.7 have no production date.
      Row::Property(
          25, u"ManufacturedDate", {}, [](Self& self) { return self.fields_[u"manufactureddate"_s]; },
          [](Self& self, const Variant& v) {
            if (self.version_ls_ < 0x70000 && self.version_ms_ <= 0x10001)
              throw AutomationError(hr::kMemberNotFound);
            self.PutField(u"manufactureddate"_s, v);
          }),
      Row::Property(
          26, u"GoodsType", {}, [](Self& self) { return self.fields_[u"goodstype"_s]; },
          [](Self& self, const Variant& v) { self.PutField(u"goodstype"_s, v); }),
      Row::Method(27, u"SetPLUData", {},
                  [](Self& self) {
                    if (!self.Ready()) return false;
                    // The number becomes the key in plus, so goods without it get -8 before
                    // anything is sent. Price and the other fields are not demanded.
                    if (!self.fields_.contains(u"plunumber"_s) || !self.fields_.contains(u"namefirst"_s))
                      return self.Fail(-8, u"Не заданы данные товара"_s);
                    // Sending does not clear fields_, so a field not put again keeps its value: a
                    // tare given for the first goods goes out with the second as well.
                    const Record record = self.fields_;
                    self.Deliver(
                        [&](LabelScale& scale) { scale.plus[record.at(u"plunumber"_s).ToInt()] = record; });
                    // Deliver returns nothing; its outcome is in code_, where 0 stands for success
                    // on the active scale.
                    return self.code_ == 0;
                  }),
      Row::Method(28, u"AddPLUToBlock", {},
                  [](Self& self) {
                    if (!self.Ready()) return false;
                    // A block holds six goods; the seventh gets -6 and the block stays as it is.
                    // Goods are added as a copy of the fields, so properties changed later do not
                    // reach them.
                    if (self.block_.size() == 6) return self.Fail(-6, u"Блок товаров заполнен"_s);
                    self.block_.push_back(self.fields_);
                    return self.Ok();
                  }),
      Row::Method(29, u"SetPLUBlockData", {},
                  [](Self& self) {
                    if (!self.Ready()) return false;
                    // Sending leaves the block filled, so ClearBlock must come before the next
                    // goods, or the old ones are sent again and a full block answers -6. Of two
                    // goods with one number in a block, the later stands.
                    if (self.block_.empty()) return self.Fail(-9, u"Блок товаров пуст"_s);
                    const std::vector<Record> block = self.block_;
                    self.Deliver([&](LabelScale& scale) {
                      for (const Record& record : block)
                        scale.plus[record.at(u"plunumber"_s).ToInt()] = record;
                    });
                    return self.code_ == 0;
                  }),
      Row::Method(30, u"ClearBlock", {},
                  [](Self& self) {
                    // Needs neither a device nor a connection, because the block belongs to the
                    // driver: it also survives a change of active device.
                    self.block_.clear();
                    return self.Ok();
                  }),
      Row::Method(31, u"GetPLUCount", {}, [](Self& self) { return self.Ready() && self.Ok(); }),
      Row::ReadOnly(32, u"PLUCount", {},
                    [](Self& self) { return self.Active() ? self.Active()->scale->plu_capacity : 0; }),
      Row::Property(
          33, u"StringNumber", {}, [](Self& self) { return self.string_number_; },
          [](Self& self, const Variant& v) { self.string_number_ = WholeNumber(v, u"stringnumber"); }),
      Row::Property(
          34, u"MessageString", {}, [](Self& self) { return self.message_string_; },
          [](Self& self, const Variant& v) { self.message_string_ = Bounded(v, u"messagestring", 50); }),
      Row::Method(35, u"SetMessageData", {},
                  [](Self& self) {
                    if (!self.Ready()) return false;
                    // Lines are counted from 1 to 30. The check must precede Deliver, where the
                    // number sizes the list and, less one, serves as its index.
                    if (self.string_number_ < 1 || self.string_number_ > 30)
                      return self.Fail(-7, u"Неверный номер строки сообщения"_s);
                    const int number = self.message_number_;
                    const int line = self.string_number_;
                    const QString text = self.message_string_;
                    self.Deliver([&](LabelScale& scale) {
                      QStringList& lines = scale.messages[number];
                      while (lines.size() < line) lines.append(QString());
                      lines[line - 1] = text;
                    });
                    return self.code_ == 0;
                  }),
      Row::Method(36, u"ClearGoodsDB", {},
                  [](Self& self) {
                    if (!self.Ready()) return false;
                    // This goes through Deliver like any change, so it wipes the goods and
                    // messages of the broadcast receivers too, and each scale wiped raises its own
                    // clears count.
                    self.Deliver([](LabelScale& scale) {
                      scale.plus.clear();
                      scale.messages.clear();
                      ++scale.clears;
                    });
                    return self.code_ == 0;
                  }),
  };
  return table;
}

// AclasDriver

LabelScale* AclasDriver::Target() {
  // An unknown address and an unreachable scale both give null, so callers report them alike, as
  // code 1. The search runs anew for each sending call, so the address that counts is the one set
  // at that moment.
  for (const auto& scale : scales_)
    if (scale->address == address_) return scale->reachable ? scale.get() : nullptr;
  return nullptr;
}

// Goods properties belong to the goods added last, so AddPLUToBuffer must come before they are put
// or even read. An empty buffer is refused like an absent one, since back() has nothing to refer
// to.
Record& AclasDriver::Last(QStringView what) {
  if (!buffer_ || buffer_->empty()) throw Error(what.toString() + u": в буфере нет товара");
  return buffer_->back();
}

const MemberTable<AclasDriver>& AclasDriver::Members() {
  using Row = Member<AclasDriver>;
  using Self = AclasDriver;
  // A goods field of the last goods of the buffer.
#define TILLON_ACLAS_FIELD(id, name, read)                                          \
  Row::Property(                                                                    \
      id, name, {}, [](Self& self) { return self.Last(name)[name##_s.toLower()]; }, \
      [](Self& self, const Variant& v) { self.Last(name)[name##_s.toLower()] = read; })
  // TILLON_ACLAS_FIELD pastes _s onto the name, so the name must be a string literal, and its
  // third argument is an expression over the setter's parameter v. That expression is evaluated
  // before the target of the assignment, so a value it refuses leaves the record as it was.
  static const MemberTable<AclasDriver> table{
      Row::Property(
          1, u"IPAddress", {}, [](Self& self) { return self.address_; },
          [](Self& self, const Variant& v) { self.address_ = TextOf(v, u"ipaddress"); }),
      Row::Method(2, u"InitBufferLabelTexts", {}, [](Self& self) { self.texts_.emplace(); }),
      Row::Property(
          3, u"LabelText_CurrentNo", {}, [](Self& self) { return self.current_text_; },
          [](Self& self, const Variant& v) {
            // InitBufferLabelTexts creates the buffer, empty even if one was there, and a
            // successful SetAllLabelTexts drops it. Outside that span, putting a number or a text
            // throws.
            if (!self.texts_) throw Error(u"Буфер текстов не создан"_s);
            self.current_text_ = WholeNumber(v, u"labeltext_currentno");
          }),
      Row::Property(
          4, u"LabelText_Message1", {}, [](Self&) { return QString(); },
          [](Self& self, const Variant& v) {
            if (!self.texts_) throw Error(u"Буфер текстов не создан"_s);
            // Putting the property appends the text under the number current at that moment, so
            // LabelText_CurrentNo has to be set first. Reading it gives an empty text.
            self.texts_->emplace_back(self.current_text_, TextOf(v, u"labeltext_message1"));
          }),
      Row::Method(5, u"SetAllLabelTexts", {},
                  [](Self& self) {
                    if (!self.texts_) throw Error(u"Буфер текстов не создан"_s);
                    LabelScale* scale = self.Target();
                    // After a failed link the buffer stays, so the call can be repeated without
                    // filling it again.
                    if (!scale) return self.Fail(1, u"Нет связи с весами " + self.address_);
                    // Each text becomes a message of one line and replaces all lines the scale
                    // held under that number. Of two texts with one number, the later stands.
                    for (const auto& [number, text] : *self.texts_)
                      scale->messages[number] = QStringList{text};
                    self.texts_.reset();
                    self.Fail(0, QString());
                  }),
      Row::Method(6, u"InitBufferPLU", {}, [](Self& self) { self.buffer_.emplace(); }),
      Row::Method(7, u"AddPLUToBuffer", {},
                  [](Self& self) {
                    if (!self.buffer_) throw Error(u"Буфер товаров не создан"_s);
                    // Starts an empty record, so nothing carries over from the goods before.
                    self.buffer_->emplace_back();
                  }),
      TILLON_ACLAS_FIELD(8, u"plu_number", WholeNumber(v, u"plu_number")),
      TILLON_ACLAS_FIELD(9, u"plu_name", TextOf(v, u"plu_name")),
      TILLON_ACLAS_FIELD(10, u"plu_addcode", WholeNumber(v, u"plu_addcode")),
      TILLON_ACLAS_FIELD(11, u"plu_price", Amount(v, u"plu_price")),
      TILLON_ACLAS_FIELD(12, u"plu_weightunit", OneOf(v, u"plu_weightunit", {4, 10})),
      TILLON_ACLAS_FIELD(13, u"plu_message", WholeNumber(v, u"plu_message")),
      TILLON_ACLAS_FIELD(14, u"plu_dep", OneOf(v, u"plu_dep", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
      TILLON_ACLAS_FIELD(15, u"plu_tare", Amount(v, u"plu_tare")),
      TILLON_ACLAS_FIELD(16, u"plu_shleftime", WholeNumber(v, u"plu_shleftime")),
      Row::Method(17, u"SetAllPLU", {},
                  [](Self& self) {
                    if (!self.buffer_) throw Error(u"Буфер товаров не создан"_s);
                    LabelScale* scale = self.Target();
                    if (!scale) return self.Fail(1, u"Нет связи с весами " + self.address_);
                    // All records are checked before the first is written, so one incomplete
                    // record means code 2, an unchanged scale and a buffer that is kept. Only the
                    // number and the price are required.
                    for (const Record& record : *self.buffer_) {
                      if (!record.contains(u"plu_number"_s) || !record.contains(u"plu_price"_s))
                        return self.Fail(2, u"Неполная запись товара"_s);
                    }
                    for (const Record& record : *self.buffer_)
                      scale->plus[record.at(u"plu_number"_s).ToInt()] = record;
                    // Dropped only after the goods are written; the next load has to begin with
                    // InitBufferPLU.
                    self.buffer_.reset();
                    self.Fail(0, QString());
                  }),
      Row::Method(18, u"ClearAllPLUAndLabelTexts", {},
                  [](Self& self) {
                    // Works on the scale alone: it needs no buffer, and goods or texts already
                    // buffered stay ready to be sent.
                    LabelScale* scale = self.Target();
                    if (!scale) return self.Fail(1, u"Нет связи с весами " + self.address_);
                    scale->plus.clear();
                    scale->messages.clear();
                    ++scale->clears;
                    self.Fail(0, QString());
                  }),
      Row::ReadOnly(19, u"LastError", {}, [](Self& self) { return self.error_; }),
      Row::ReadOnly(20, u"LastErrorMessage", {}, [](Self& self) { return self.message_; }),
  };
#undef TILLON_ACLAS_FIELD
  return table;
}

// CasLpDriver

const MemberTable<CasLpDriver>& CasLpDriver::Members() {
  using Row = Member<CasLpDriver>;
  using Self = CasLpDriver;
// Putting a field needs a stream opened by BeginAdd; reading does not. The adding_ test comes
// before the value is looked at, so outside a stream even a malformed value gets the error about
// the stream. The name must be a string literal, as _s is pasted onto it.
#define TILLON_CASLP_FIELD(id, name, read)                                       \
  Row::Property(                                                                 \
      id, name, {}, [](Self& self) { return self.fields_[name##_s.toLower()]; }, \
      [](Self& self, const Variant& v) {                                         \
        if (!self.adding_) throw Error(name##_s + u": запись не начата");        \
        self.fields_[name##_s.toLower()] = read;                                 \
      })
  static const MemberTable<CasLpDriver> table{
      Row::Property(
          1, u"CurrentDeviceNumber", {}, [](Self& self) { return self.device_; },
          [](Self& self, const Variant& v) {
            // A double is refused even when it is whole: 2.0 throws where the integer 2 is taken.
            if (!v.IsNumber() || v.Type() == VarType::kDouble)
              throw Error(u"currentdevicenumber: ожидается целое"_s);
            self.device_ = WholeNumber(v, u"currentdevicenumber");
          }),
      Row::Property(
          2, u"DeviceEnabled", {}, [](Self& self) { return self.enabled_ ? 1 : 0; },
          [](Self& self, const Variant& v) {
            // This setter acts as a command: enabling looks up the device and tests its link. A
            // failure does not throw, so the caller must read ResultCode: 1 for an unknown number,
            // 2 for a scale that does not answer. In both cases enabled_ keeps its former value.
            // Disabling needs no device.
            const bool on = OneOf(v, u"deviceenabled", {0, 1}) == 1;
            self.code_ = 0;
            self.text_ = u"Ошибок нет"_s;
            if (on) {
              const auto it = self.devices_.find(self.device_);
              if (it == self.devices_.end()) {
                self.code_ = 1, self.text_ = u"Устройство не найдено"_s;
                return;
              }
              if (!it->second->reachable) {
                self.code_ = 2, self.text_ = u"Весы не отвечают"_s;
                return;
              }
            }
            self.enabled_ = on;
          }),
      Row::Property(
          3, u"ShowProgress", {}, [](Self& self) { return self.progress_ ? 1 : 0; },
          [](Self& self, const Variant& v) {
            self.progress_ = OneOf(v, u"showprogress", {0, 1}) == 1;
          }),
      Row::Method(4, u"BeginAdd", {},
                  [](Self& self) {
                    // Needs an enabled device and drops the records of an earlier stream. The
                    // fields are not cleared and keep what was put before.
                    if (!self.enabled_) throw Error(u"Устройство не включено"_s);
                    self.adding_ = true;
                    self.stream_.clear();
                  }),
      TILLON_CASLP_FIELD(5, u"PLU", WholeNumber(v, u"plu")),
      TILLON_CASLP_FIELD(6, u"Price", Amount(v, u"price")),
      TILLON_CASLP_FIELD(7, u"Name", Bounded(v, u"name", 28)),
      TILLON_CASLP_FIELD(8, u"Name2", Bounded(v, u"name2", 28)),
      TILLON_CASLP_FIELD(9, u"ICode", WholeNumber(v, u"icode")),
      TILLON_CASLP_FIELD(10, u"Life", WholeNumber(v, u"life")),
      TILLON_CASLP_FIELD(11, u"Tare", Amount(v, u"tare")),
      Row::Method(12, u"SetRecord", {},
                  [](Self& self) {
                    if (!self.adding_) throw Error(u"Запись не начата"_s);
                    // Adds a copy of the current fields, which then stay for the next record. A
                    // tare put for the first goods is therefore in the second as well, unless it
                    // is put again.
                    self.stream_.push_back(self.fields_);
                  }),
      Row::Method(13, u"EndAdd", {},
                  [](Self& self) {
                    if (!self.adding_) throw Error(u"Запись не начата"_s);
                    // Closed before the link is tried, so after code 3 the whole sequence starts
                    // again from BeginAdd. SetRecord never reaches the scale; the records go out
                    // only here.
                    self.adding_ = false;
                    // The device number is read now and not at BeginAdd, so a CurrentDeviceNumber
                    // changed in between directs the stream to the newly chosen device.
                    LabelScale& scale = *self.devices_.at(self.device_);
                    if (!scale.reachable) {
                      self.code_ = 3, self.text_ = u"Ошибка передачи данных"_s;
                      return;
                    }
                    for (const Record& record : self.stream_)
                      scale.plus[record.at(u"plu"_s).ToInt()] = record;
                    self.code_ = 0, self.text_ = u"Ошибок нет"_s;
                  }),
      Row::ReadOnly(14, u"ResultCode", {}, [](Self& self) { return self.code_; }),
      Row::ReadOnly(15, u"ResultDescription", {}, [](Self& self) { return self.text_; }),
  };
#undef TILLON_CASLP_FIELD
  return table;
}

// Cl5000jDriver

const MemberTable<Cl5000jDriver>& Cl5000jDriver::Members() {
  using Row = Member<Cl5000jDriver>;
  using Self = Cl5000jDriver;
  // The members answer 1 for done and 0 for refused, without a reason. The order is TCPCreat, then
  // Zag and Ster as needed, then TCPEnd.
  static const MemberTable<Cl5000jDriver> table{
      Row::Method(1, u"TCPCreat", {},
                  [](Self& self, const Variant& port, const Variant& address) {
                    const QString port_text = TextOf(port, u"port");
                    const QString address_text = TextOf(address, u"address");
                    // One session at a time: a second TCPCreat gives 0 until TCPEnd, and the open
                    // session goes on.
                    if (self.session_ || !CanonicalAddress(address_text)) return 0;
                    for (const auto& [scale, scale_port] : self.scales_) {
                      // The port is compared as text with its plain decimal form, so for port 123
                      // the text "0123" does not match.
                      if (scale->address == address_text && QString::number(scale_port) == port_text &&
                          scale->reachable) {
                        // A bare pointer to a scale that scales_ holds, so the entry must stay
                        // there as long as the session is open.
                        self.session_ = scale.get();
                        return 1;
                      }
                    }
                    return 0;
                  }),
      Row::Method(2, u"Zag", {},
                  [](Self& self, Args args) {
                    // Must precede the fixed indexes below. A wrong number of arguments is refused
                    // with an automation status, not with the 0 given for bad values.
                    if (args.size() != 17) return CallResult::Refused(hr::kBadParamCount);
                    QStringList f;
                    // Errors number the fields from 1 and the code from 0: trouble with f[6] is
                    // reported as field 7.
                    for (size_t i = 0; i < args.size(); ++i)
                      f << TextOf(args[i], Format(u"поле %d", int(i + 1)));
                    if (!self.session_ || !self.session_->reachable) return CallResult(Variant(0));
                    // These seven positions must be blank. With the ten stored in the record they
                    // make up the 17 arguments.
                    const bool empty = f[6].isEmpty() && f[9].isEmpty() && f[10].isEmpty() &&
                                       f[11].isEmpty() && f[13].isEmpty() && f[14].isEmpty() &&
                                       f[15].isEmpty();
                    // Everything is checked before the write, so one bad field gives 0 and leaves
                    // the goods as they were. The first name is required, the second may be empty,
                    // and the shelf life may be blank. f[5] and f[16] are stored without a check.
                    const bool valid = Digits(f[0], 2) && Digits(f[1], 6) && (f[2] == u"1" || f[2] == u"2") &&
                                       !f[3].isEmpty() && f[3].size() <= 40 && f[4].size() <= 40 &&
                                       Digits(f[7], 6) && Digits(f[8], 8) &&
                                       (f[12].isEmpty() || Digits(f[12], 3)) && empty;
                    if (!valid) return CallResult(Variant(0));
                    Record record{{u"department"_s, f[0]}, {u"plu"_s, f[1]},   {u"kind"_s, f[2]},
                                  {u"name1"_s, f[3]},      {u"name2"_s, f[4]}, {u"rostest"_s, f[5]},
                                  {u"code"_s, f[7]},       {u"price"_s, f[8]}, {u"shelf"_s, f[12]},
                                  {u"message"_s, f[16]}};
                    // The record keeps its values as texts, but the key is a number: "000042" is
                    // stored under 42 and replaces the goods there.
                    self.session_->plus[f[1].toInt()] = record;
                    return CallResult(Variant(1));
                  }),
      Row::Method(3, u"Ster", {},
                  [](Self& self, const Variant& a, const Variant& b) {
                    // Only two texts "0" are served; other values give 0 and leave the scale
                    // alone. The goods are wiped, while messages and resources stay.
                    if (TextOf(a, u"ster") != u"0" || TextOf(b, u"ster") != u"0") return 0;
                    if (!self.session_ || !self.session_->reachable) return 0;
                    self.session_->plus.clear();
                    ++self.session_->clears;
                    return 1;
                  }),
      Row::Method(4, u"TCPEnd", {},
                  [](Self& self, const Variant& text) {
                    // The result is dropped: the call only has the argument checked, and does so
                    // even when no session is open.
                    TextOf(text, u"tcpend");
                    if (!self.session_) return 0;
                    self.session_ = nullptr;
                    return 1;
                  }),
  };
  return table;
}

// Pc200Driver

int Pc200Driver::Fail(int code, const QString& text) {
  // Serves success as well, as Fail(0, QString()): it keeps the text for ResultCodeDescription and
  // returns the code for the member to hand on.
  text_ = text;
  return code;
}

// Throws instead of returning false, so callers ignore the result. After it connected_ is not
// null, which the sending members rely on. Both are tested because DisconnectDevice leaves
// loading_ set.
bool Pc200Driver::Loading() {
  if (!connected_ || !loading_) throw Error(u"Загрузка не начата"_s);
  return true;
}

void Pc200Driver::PutField(const QString& name, const Variant& value) {
  if (name == u"cname") {
    fields_[name] = Bounded(value, name, 40);
  } else if (name == u"cprice" || name == u"ctare") {
    fields_[name] = Amount(value, name);
  } else if (name == u"ctype") {
    fields_[name] = OneOf(value, name, {0, 1, 2});
  } else if (name == u"cmessagecode" || name == u"cmessagefilecode" || name == u"cpicturecode") {
    // These codes may come as a text of digits or as a number and are stored as an integer either
    // way: "0000000012" becomes 12.
    if (value.IsText() && !Digits(value.ToText(), 10)) throw Error(name + u": ожидается код");
    fields_[name] = value.IsText() ? value.ToText().toInt() : WholeNumber(value, name);
  } else {
    fields_[name] = WholeNumber(value, name);
  }
}

const MemberTable<Pc200Driver>& Pc200Driver::Members() {
  using Row = Member<Pc200Driver>;
  using Self = Pc200Driver;
// The macro takes no check of its own; PutField chooses it by the name. A field added to the table
// that is not a whole number needs a branch there.
#define TILLON_PC200_FIELD(id, name)                                             \
  Row::Property(                                                                 \
      id, name, {}, [](Self& self) { return self.fields_[name##_s.toLower()]; }, \
      [](Self& self, const Variant& v) { self.PutField(name##_s.toLower(), v); })
  static const MemberTable<Pc200Driver> table{
      Row::Method(1, u"ConnectDevice", {},
                  [](Self& self, const Variant& address, const Variant& port) {
                    const QString text = TextOf(address, u"address");
                    const int port_number = WholeNumber(port, u"port");
                    // A malformed address gives 1, a well-formed one with no answering scale 2.
                    // After either, connected_ keeps the value it had.
                    if (!CanonicalAddress(text)) return self.Fail(1, u"Неверный адрес " + text);
                    for (const auto& [scale, scale_port] : self.scales_) {
                      if (scale->address != text || scale_port != port_number) continue;
                      if (!scale->reachable) break;
                      self.connected_ = scale.get();
                      return self.Fail(0, QString());
                    }
                    return self.Fail(2, u"Нет связи с весами " + text);
                  }),
      Row::Method(2, u"StartLoad", {},
                  [](Self& self) {
                    // Calls out of order throw in this driver, while trouble with the link comes
                    // back as a number.
                    if (!self.connected_) throw Error(u"Нет соединения"_s);
                    self.loading_ = true;
                  }),
      Row::Method(3, u"ClearBlock", {}, [](Self& self) { self.block_.clear(); }),
      TILLON_PC200_FIELD(4, u"CCode"),
      TILLON_PC200_FIELD(5, u"CName"),
      TILLON_PC200_FIELD(6, u"CType"),
      TILLON_PC200_FIELD(7, u"CPrice"),
      TILLON_PC200_FIELD(8, u"CGroupCode1"),
      TILLON_PC200_FIELD(9, u"CGroupCode2"),
      TILLON_PC200_FIELD(10, u"CGroupCode3"),
      TILLON_PC200_FIELD(11, u"CGroupCode4"),
      TILLON_PC200_FIELD(12, u"CShelfLife"),
      TILLON_PC200_FIELD(13, u"CTare"),
      TILLON_PC200_FIELD(14, u"CMessageCode"),
      TILLON_PC200_FIELD(15, u"CMessageFileCode"),
      TILLON_PC200_FIELD(16, u"CPictureCode"),
      Row::Method(17, u"AddPLUToBlock", {},
                  [](Self& self) {
                    self.Loading();
                    // A block takes 32 goods; the 33rd throws. The code is demanded here because
                    // SetPLUBlockData uses it as the key.
                    if (self.block_.size() == 32) throw Error(u"Блок товаров заполнен"_s);
                    if (!self.fields_.contains(u"ccode"_s)) throw Error(u"Не задан код товара"_s);
                    self.block_.push_back(self.fields_);
                  }),
      Row::Method(18, u"SetPLUBlockData", {},
                  [](Self& self) {
                    self.Loading();
                    // Tested at each transfer, since a scale can become unreachable after
                    // ConnectDevice. After code 3 the block is still there and can be sent again.
                    if (!self.connected_->reachable) return self.Fail(3, u"Ошибка передачи блока товаров"_s);
                    for (const Record& record : self.block_)
                      self.connected_->plus[record.at(u"ccode"_s).ToInt()] = record;
                    // Counts the transfers that went through, an empty block included. The block
                    // is not emptied, so without ClearBlock the same goods go out again and keep
                    // taking up the 32 places.
                    ++self.blocks_sent_;
                    return self.Fail(0, QString());
                  }),
      Row::Method(19, u"LoadResource", {},
                  [](Self& self, const Variant& code, const Variant& kind, const Variant& value) {
                    self.Loading();
                    const int kind_number = OneOf(kind, u"kind", {1, 2, 3, 4, 5});
                    const int code_number = WholeNumber(code, u"code");
                    const QString text = Bounded(value, u"value", 255);
                    if (!self.connected_->reachable) return self.Fail(3, u"Ошибка передачи ресурса"_s);
                    // Kind and code together form the key: code 5 of kind 1 and code 5 of kind 2
                    // are two resources, and the same pair put again replaces the text.
                    self.connected_->resources[{kind_number, code_number}] = text;
                    return self.Fail(0, QString());
                  }),
      Row::Method(20, u"ClearDB", {},
                  [](Self& self, const Variant& table) {
                    self.Loading();
                    const int which = OneOf(table, u"table", {1, 2});
                    if (!self.connected_->reachable) return self.Fail(4, u"Весы не ответили"_s);
                    // Table 1 is the goods and raises clears; table 2 is the resources and does
                    // not. Wiping both takes two calls.
                    if (which == 1) {
                      self.connected_->plus.clear();
                      ++self.connected_->clears;
                    } else {
                      self.connected_->resources.clear();
                    }
                    return self.Fail(0, QString());
                  }),
      Row::Method(21, u"StopLoad", {}, [](Self& self) { self.loading_ = false; }),
      Row::Method(22, u"DisconnectDevice", {}, [](Self& self) { self.connected_ = nullptr; }),
      Row::ReadOnly(23, u"ResultCodeDescription", {}, [](Self& self) { return self.text_; }),
  };
#undef TILLON_PC200_FIELD
  return table;
}

// ToledoDriver

namespace {

// Compared by TEEx only; TE runs the same transfer without a key.
constexpr int kTransferKey = 251245664;
// Transfer passes over a line equal to this one. Without that exception its length would make
// ToledoGoods refuse it, and the whole file with it.
const QString kTestRecord = u"0002040003000001000"_s;

// A goods line of 139 characters read back into the scale's fields; nothing when it does not read.
std::optional<Record> ToledoGoods(const QString& line) {
  // The tail is 7 + 11 + 4 + 4 + 9 = 35 characters, which with the 104 before it make up the 139.
  static const QString kTail = u"0000000"_s + u"00000000000" + u"0001" + u"0000" + u"000000000";
  // The length is tested first so that line[95] stays within the text. Counting from 0, the header
  // takes 0 to 15, the number 16 to 21, the code 22 to 34, the names 35 to 64 and 65 to 94, a
  // space 95, the price 96 to 103.
  if (line.size() != 139 || !line.startsWith(u"0002070000000100") || line[95] != u' ' ||
      line.mid(104) != kTail)
    return std::nullopt;
  const QString plu = line.mid(16, 6), code = line.mid(22, 13), price = line.mid(96, 8);
  if (!Digits(plu, 6) || !Digits(code, 13) || !Digits(price, 8)) return std::nullopt;
  // Leading zeros go in the conversion: number "000042" becomes 42, and price "00012550", in
  // kopecks, 125.50. The names keep all 30 characters, padding included.
  return Record{{u"plu"_s, plu.toInt()},
                {u"code"_s, code.toLongLong()},
                {u"name1"_s, line.mid(35, 30)},
                {u"name2"_s, line.mid(65, 30)},
                {u"price"_s, Currency::FromKopecks(price.toLongLong())}};
}

}  // namespace

// Runs one transfer described by files in folder_: the settings file names the command file and
// the scale's number, Scaleaddress.ini gives the address, and the command file holds the goods. 13
// means unusable settings, 14 an unusable address file. Past those checks the result is 0 even
// when the transfer fails, and the outcome stands only in log.txt, which the caller must read.
int ToledoDriver::Transfer(const QString& settings_file) {
  if (!loaded_) throw Error(u"Библиотека не загружена"_s);
  const std::optional<QStringList> transscale = ReadLines(folder_ + settings_file, CodePage::kOem);
  if (!transscale || transscale->size() != 2) return 13;
  const QString number = transscale->at(1);
  const std::optional<QStringList> address = ReadLines(folder_ + u"Scaleaddress.ini", CodePage::kAnsi);
  if (!address) return 14;
  const qsizetype section = address->indexOf(u"[" + number + u"]");
  // value(0) gives an empty text for an empty file, where at(0) would be out of range. The address
  // line is two below the section head and another line must follow it: a head at index 1 needs at
  // least five lines.
  if (address->value(0) != u"[CONFIG]" || section < 0 || section + 3 >= address->size()) return 14;
  // Cuts off the "IP=" prefix for the log. The search for the scale compares the whole line, so a
  // line without the prefix finds none.
  const QString ip = address->at(section + 2).mid(3);
  const std::optional<QStringList> commands = ReadLines(folder_ + transscale->at(0), CodePage::kOem);
  QString outcome = u"Передача OK!"_s;
  LabelScale* target = nullptr;
  for (const auto& scale : scales_)
    if (u"IP=" + scale->address == address->at(section + 2)) target = scale.get();
  if (!commands || commands->isEmpty()) {
    outcome = u"Ошибка: нет данных для передачи"_s;
  } else if (!target || !target->reachable) {
    outcome = u"Ошибка: нет связи с весами " + ip;
  } else {
    std::vector<Record> goods;
    bool clear = false;
    for (const QString& line : *commands) {
      if (line == kTestRecord) continue;
      if (line == u"D:A") {
        // Only noted here; the wipe waits until the whole file has been read. The command
        // therefore works the same wherever it stands and does not remove goods of its own file.
        clear = true;
        continue;
      }
      const std::optional<Record> record = ToledoGoods(line);
      if (!record) {
        outcome = u"Ошибка формата записи"_s;
        // One bad line voids the file: with the goods and the wipe both dropped, the steps below
        // leave the scale as it was.
        goods.clear();
        clear = false;
        break;
      }
      goods.push_back(*record);
    }
    if (clear) {
      target->plus.clear();
      ++target->clears;
    }
    for (const Record& record : goods) target->plus[record.at(u"plu"_s).ToInt()] = record;
    // Kept also when the format was refused, but not when data or the link was lacking.
    transfers_.push_back(*commands);
  }
  // The number is padded to two digits, "5" to "05"; a longer one stays whole.
  const QString log_line = number.rightJustified(2, u'0') + u" " + ip + u" " + outcome;
  // The log holds the last transfer alone. Results 13 and 14 return earlier and leave the former
  // log in place, so the code has to be checked before the log is read.
  ReplaceFile(folder_ + u"log.txt", ToAnsi(log_line + u"\r\n"));
  return 0;
}

const MemberTable<ToledoDriver>& ToledoDriver::Members() {
  using Row = Member<ToledoDriver>;
  using Self = ToledoDriver;
  static const MemberTable<ToledoDriver> table{
      Row::Method(1, u"LoadDLL", {},
                  [](Self& self, const QString& name) {
                    // The name must match exactly, case included. Any other name also undoes an
                    // earlier load, since loaded_ is overwritten.
                    self.loaded_ = name == u"TransferEth.dll";
                    self.result_ = self.loaded_ ? 1 : 0;
                  }),
      Row::Method(2, u"UnloadDLL", {},
                  [](Self& self) {
                    // Set before the flag is lowered, so Result is 1 only if the library was
                    // loaded.
                    self.result_ = self.loaded_ ? 1 : 0;
                    self.loaded_ = false;
                  }),
      Row::Method(3, u"TE", {},
                  [](Self& self, const QString& file) {
                    self.result_ = self.Transfer(file);
                    return self.result_;
                  }),
      Row::Method(4, u"TEEx", {},
                  [](Self& self, const QString& file, const Variant& key) {
                    // A wrong key gives 1 without running Transfer, so no file is read, the log
                    // stays as it was, and an unloaded library does not throw.
                    self.result_ = WholeNumber(key, u"key") == kTransferKey ? self.Transfer(file) : 1;
                    return self.result_;
                  }),
      Row::ReadOnly(5, u"Result", {}, [](Self& self) { return self.result_; }),
  };
  return table;
}

}  // namespace tillon::scales_stand
