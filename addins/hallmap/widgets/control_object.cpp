// The automation object of the hall map control: its members over the form, and its one events sink.
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QThread>
#include <map>

#include "addins/hallmap/control_factory.h"
#include "addins/hallmap/events.h"
#include "addins/hallmap/widgets/active_form.h"
#include "addins/hallmap/widgets/items.h"
#include "platform/automation/connection_points.h"
#include "platform/automation/member_table.h"
#include "platform/core/export.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::hallmap {
namespace {

constexpr QStringView kEventsInterface = u"IActiveFormXEvents";
constexpr QStringView kEventsInterfaceId = u"{1E6438D6-DA91-4B8D-BA0F-352F03C93EAF}";
// An ItemNo with this value makes SetItemPos and SendItemToBack act on the notebook. Other item
// members find no item under it, because Item gives null for negative numbers.
constexpr int kNotebook = -1000;

// A colour as automation passes it: R + 256 G + 65536 B.
int32_t ColourNumber(QColor colour) { return colour.red() + 256 * colour.green() + 65536 * colour.blue(); }
// The reverse of ColourNumber: 33023 is 255 + 256 * 128, so it gives red 255, green 128, blue 0.
// Bits above the third byte are dropped.
QColor ColourOf(int32_t number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }
// Takes an object with R, G and B members rather than a number. Nothing is masked, so a component
// outside 0 to 255 gives an invalid QColor.
QColor ColourObject(const Variant& colour) {
  return QColor(colour.Get(u"R").ToInt(), colour.Get(u"G").ToInt(), colour.Get(u"B").ToInt());
}

// A font as automation passes it: a snapshot with the members that the control reads of any font.
class FontObject : public Automated<FontObject> {
 public:
  // A font set in pixels has no point size, so its size is derived as three quarters of the
  // pixels, rounded: 16 gives (48+2)/4 = 12 and 11 gives 35/4 = 8.
  explicit FontObject(const QFont& font)
      : name_(font.family()),
        size_(font.pointSize() > 0 ? font.pointSize() : (font.pixelSize() * 3 + 2) / 4),
        bold_(font.bold()),
        italic_(font.italic()),
        underline_(font.underline()),
        strike_out_(font.strikeOut()) {}

  static const MemberTable<FontObject>& Members() {
    using Row = Member<FontObject>;
    static const MemberTable<FontObject> table{
        Row::Property(0, u"Name", {}, &FontObject::name_),
        Row::Property(2, u"Size", {}, &FontObject::size_),
        Row::Property(3, u"Bold", {}, &FontObject::bold_),
        Row::Property(4, u"Italic", {}, &FontObject::italic_),
        Row::Property(5, u"Underline", {}, &FontObject::underline_),
        Row::Property(6, u"StrikeOut", {}, &FontObject::strike_out_),
    };
    return table;
  }

 private:
  QString name_;
  int32_t size_;
  bool bold_, italic_, underline_, strike_out_;
};

// Reads any object with a font's members. Raises what a missing member raises.
QFont FontOf(const Variant& font) {
  QFont result(font.Get(u"Name").ToText());
  // Qt accepts only point sizes above zero, so 0 or less becomes 1.
  result.setPointSize(std::max(1, font.Get(u"Size").ToInt()));
  result.setBold(font.Get(u"Bold").ToBool());
  result.setItalic(font.Get(u"Italic").ToBool());
  result.setUnderline(font.Get(u"Underline").ToBool());
  result.setStrikeOut(font.Get(u"StrikeOut").ToBool());
  return result;
}

// Joins three things: the form, the single sink that hears its events, and a store of property
// values that are only kept. Calls that touch the form go through Form(), which checks the thread
// and that the form still exists, and item members then work on the item that ItemNo selects.
class ActiveFormX : public Automated<ActiveFormX>, public ConnectionPoints {
 public:
  ActiveFormX() {
    // The members are initialised before this body runs, so an event raised by the form's
    // constructor already finds a valid, empty `sink_`.
    form_ = new TActiveFormX([this](HallEvent event, Args args) { return Raise(event, args); });
    form_->show();
  }
  // The form is deleted in the body, while `sink_` still exists, so that OnDestroy reaches a
  // connected sink.
  ~ActiveFormX() override { delete form_.data(); }

  static const MemberTable<ActiveFormX>& Members();

  QStringList EventInterfaces() override { return {kEventsInterface.toString()}; }
  // By its name or its interface id.
  const TypeInfo* EventInfo(QStringView events_interface) override {
    const bool ours = events_interface.compare(kEventsInterface, Qt::CaseInsensitive) == 0 ||
                      events_interface.compare(kEventsInterfaceId, Qt::CaseInsensitive) == 0;
    // Null tells Advise that the interface is not offered.
    return ours ? &HallEventInfo() : nullptr;
  }
  // The order of the checks decides which error a caller gets: an unknown interface is reported
  // even when the sink is taken, and the sink's own ability comes last. The cookie advances only
  // on success, so the first connection gets 1 and refused attempts use up no number.
  uint32_t Advise(QStringView events_interface, ObjectPtr sink) override {
    if (!EventInfo(events_interface)) throw AutomationError(kNoConnection);
    if (sink_) throw AutomationError(kAdviseLimit);
    if (!Query<Dispatch>(sink)) throw AutomationError(kCannotConnect);
    sink_ = std::move(sink);
    return ++cookie_;
  }
  void Unadvise(uint32_t cookie) override {
    // Only the latest cookie counts. It is kept after disconnecting, so the next connection gets a
    // new number and an old cookie is refused.
    if (!sink_ || cookie != cookie_) throw AutomationError(kNoConnection);
    sink_.reset();
  }

 private:
  bool Raise(HallEvent event, Args args) {
    const ObjectPtr sink = sink_;  // the handler may disconnect
    if (!sink) return false;
    // The query needs no check, because Advise accepts only a sink that supports Dispatch. The
    // arguments are the caller's own variants, through which a handler's answer such as a cancel
    // flag comes back.
    Query<Dispatch>(sink)->Invoke(DispId(event), InvokeKind::kCall, args);
    return true;
  }

  // The control lives in the apartment of the thread that made it, which alone may call it.
  TActiveFormX& Form() const {
    if (QThread::currentThread() != thread_)
      throw Error(u"Карта зала вызывается только из потока, который её создал"_s);
    // The form is held by a QPointer, so one destroyed elsewhere reads as null and raises here
    // instead of being used.
    if (!form_) throw Error(u"Окно карты зала уже закрыто"_s);
    return *form_;
  }
  // Null for a negative ItemNo or a deleted item, in which case most members below quietly do
  // nothing. A number past the end of the list raises.
  QWidget* Current() const { return Form().CurrentItem(); }

  // One instance per dispatch id gives each row of the member table its own accessor. The value is
  // only read back, not taken from the form.
  template <DispId kId>
  Variant Stored() const {
    const auto value = stored_.find(kId);
    return value == stored_.end() ? Variant() : value->second;
  }
  template <DispId kId>
  void Store(Variant value) {
    stored_[kId] = std::move(value);
  }

  int32_t AddItem(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
    return Form().AddItem(type, x, y, w, h);
  }
  void SetItemText(const QString& text) {
    // The casts pick the item types that have a caption. A picture, or no item at all, is left
    // alone.
    if (auto* label = dynamic_cast<TKorvelLabel*>(Current())) label->SetCaption(text);
    if (auto* frame = dynamic_cast<TKorvelFrame*>(Current())) frame->SetCaption(text);
  }
  void SetItemFont(const Variant& font, int32_t r, int32_t g, int32_t b) {
    QWidget* item = Current();
    if (!item) return;
    // The font is read in full before the item changes, so an object that lacks a member raises
    // and leaves the item as it was.
    const QFont chosen = FontOf(font);
    // Only the low byte of each component counts, so 300 becomes 44.
    const QColor colour(r & 0xFF, g & 0xFF, b & 0xFF);
    if (auto* label = dynamic_cast<TKorvelLabel*>(item)) {
      label->SetLabelFont(chosen, colour);
    } else {
      // Items other than the control's own label have no joint setter, so the font and the text
      // colour of the palette are set separately.
      item->setFont(chosen);
      QPalette colours = item->palette();
      colours.setColor(QPalette::WindowText, colour);
      item->setPalette(colours);
    }
  }
  // Ignored when the current item is not a label widget or the number names no picture; 0 is never
  // valid. On success the item takes the picture's size, replacing the one given to AddItem.
  void SetItemPicture(int32_t number) {
    auto* picture = dynamic_cast<QLabel*>(Current());
    if (!picture || !Form().PictureFits(number)) return;
    picture->setPixmap(Form().Picture(number));
    picture->resize(Form().Picture(number).size());
  }
  bool ChooseFont() {
    bool chosen = false;
    // The dialog lists the families that the system has: the control's font is shown in the one
    // that draws it, which is its own where the system has it, with its own style and size.
    QFont seed = Form().font();
    seed.setFamilies({QFontInfo(seed).family()});
    const QFont font = QFontDialog::getFont(&chosen, seed, ui::DialogParent());
    // Sets the font of the form, not of the current item. Cancelling leaves it unchanged and
    // returns false.
    if (chosen) Form().setFont(font);
    return chosen;
  }
  void SetItemPos(int32_t x, int32_t y, int32_t w, int32_t h) {
    // For the notebook only x and y matter, as MoveNotebook works out the size from the form.
    if (Form().ItemNo() == kNotebook) return Form().MoveNotebook(x, y);
    if (QWidget* item = Current()) item->setGeometry(x, y, w, h);
  }
  int32_t AddPicture(const QString& text) { return Form().AddPicture(text); }
  // Splits a number without touching the form, so neither the thread nor an open form is checked.
  void GetRGB(int32_t colour, int32_t& r, int32_t& g, int32_t& b) {
    r = colour & 0xFF;
    g = (colour >> 8) & 0xFF;
    b = (colour >> 16) & 0xFF;
  }
  // Only returns the choice and leaves the form's colour as it is. Cancelling gives -1, which no
  // colour can equal, since their numbers run from 0 to 16777215.
  int32_t ChooseColor() {
    const QColor colour =
        QColorDialog::getColor(Form().palette().color(QPalette::Window), ui::DialogParent());
    return colour.isValid() ? ColourNumber(colour) : -1;
  }
  void GetItemPos(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    const QWidget* item = Current();
    // Without an item all four results are 0. Otherwise they are relative to the item's parent,
    // either its page or the form.
    const QRect bounds = item ? item->geometry() : QRect();
    x = bounds.x(), y = bounds.y(), w = bounds.width(), h = bounds.height();
  }
  bool EditMode() const { return Form().EditMode(); }
  void SetEditMode(bool on) { Form().SetEditMode(on); }
  void SetItemVisible(bool visible) {
    if (QWidget* item = Current()) item->setVisible(visible);
  }
  // True when an item was deleted.
  bool DeleteItem() {
    // ItemNo stays on the emptied slot after a deletion, so a second call finds null and returns
    // false.
    QWidget* item = Current();
    return item && Form().DeleteItem(*item);
  }
  void SetItemSelection(bool selected) {
    if (QWidget* item = Current()) Form().Select(*item, selected);
  }
  void BringItemToFront() {
    if (QWidget* item = Current()) item->raise();
  }
  void SendItemToBack() {
    // Puts the notebook beneath items that were placed on the form itself, which are its siblings.
    if (Form().ItemNo() == kNotebook) return Form().Notebook().lower();
    if (QWidget* item = Current()) item->lower();
  }
  void SetButtonProp(int32_t prop, const Variant& value) {
    QWidget* item = Current();
    if (!item) return;
    // Handled before the label test, because any kind of item can change its page. The other
    // properties exist only on labels, and an unknown number is ignored.
    if (prop == 99) return Form().PutOnPage(*item, value.ToInt());
    auto* label = dynamic_cast<TKorvelLabel*>(item);
    if (!label) return;
    switch (prop) {
      case 0: {
        // The pen is changed as a copy and set back, so its colour survives a change of width, as
        // its width does a change of colour below. Negative widths become 0.
        QPen pen = label->Pen();
        pen.setWidth(std::max(0, value.ToInt()));
        label->SetPen(pen);
        break;
      }
      case 1: {
        QPen pen = label->Pen();
        pen.setColor(ColourObject(value));
        label->SetPen(pen);
        break;
      }
      case 3: label->SetAutoSize(value.ToBool()); break;
      case 4: {
        static constexpr Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // 0, 1 and 2 mean left, centre and right. Any other value keeps the present alignment.
        if (const int alignment = value.ToInt(); alignment >= 0 && alignment <= 2)
          label->SetAlignment(kAlignments[alignment]);
        break;
      }
      case 5: label->SetColor(ColourObject(value)); break;
      case 6: label->SetTransparent(value.ToBool()); break;
      case 7:
        // Clamped before it is narrowed to a byte: 300 becomes 255, where the bare conversion
        // would give 44.
        label->SetOpacity(uint8_t(std::clamp(value.ToInt(), 0, 255)));
        label->update();
        break;
      default: break;
    }
  }

  ObjectPtr sink_;
  // The last cookie handed out, or 0 before the first connection.
  uint32_t cookie_ = 0;
  // Starting values by dispatch id. Each id bound to Stored in Members has an entry here; one
  // without it would read as an empty variant until it is first set.
  std::map<DispId, Variant> stored_ = {
      {202, false}, {203, false}, {204, 0},     {205, true},  {207, 1},
      {208, true},  {210, false}, {211, u""_s}, {212, 0},     {213, false},
      {214, 10},    {215, false}, {216, false}, {220, false}, {225, false},
  };
  QPointer<TActiveFormX> form_;
  // Taken when the object is made and compared in Form().
  const QThread* thread_ = QThread::currentThread();
};

// Binds each dispatch id and name to a member or a small function. Rows over the form call Form(),
// so they share its checks, while Stored and Store rows work without the form. Those pass bare
// variants, which say nothing of the property's type, so Typed declares it.
const MemberTable<ActiveFormX>& ActiveFormX::Members() {
  using Row = Member<ActiveFormX>;
  using T = ActiveFormX;
  // Built once, on the first call, and shared by all objects of the class.
  static const MemberTable<ActiveFormX> table{
      Row::Property(
          201, u"Visible", {}, [](T& t) { return t.Form().isVisible(); },
          [](T& t, bool on) { t.Form().setVisible(on); }),
      Row::Property(202, u"AutoScroll", {}, &T::Stored<202>, &T::Store<202>).Typed(VarType::kBool),
      Row::Property(203, u"AutoSize", {}, &T::Stored<203>, &T::Store<203>).Typed(VarType::kBool),
      Row::Property(204, u"AxBorderStyle", {}, &T::Stored<204>, &T::Store<204>).Typed(VarType::kInt32),
      Row::Property(
          -517, u"Caption", {}, [](T& t) { return t.Form().windowTitle(); },
          [](T& t, const QString& text) { t.Form().setWindowTitle(text); }),
      Row::Property(
          -501, u"Color", {}, [](T& t) { return ColourNumber(t.Form().palette().color(QPalette::Window)); },
          [](T& t, int32_t colour) {
            // Works on a copy of the palette, so only the background role changes and the other
            // colours stay.
            QPalette colours = t.Form().palette();
            colours.setColor(QPalette::Window, ColourOf(colour));
            t.Form().setPalette(colours);
          }),
      Row::Property(
          -512, u"Font", {}, [](T& t) { return ObjectPtr(std::make_shared<FontObject>(t.Form().font())); },
          [](T& t, const Variant& font) { t.Form().setFont(FontOf(font)); }),
      Row::Property(205, u"KeyPreview", {}, &T::Stored<205>, &T::Store<205>).Typed(VarType::kBool),
      Row::Property(
          206, u"PixelsPerInch", {}, [](T& t) { return int32_t(t.Form().logicalDpiX()); },
          [](T&, int32_t) {}),
      Row::Property(207, u"PrintScale", {}, &T::Stored<207>, &T::Store<207>).Typed(VarType::kInt32),
      Row::Property(208, u"Scaled", {}, &T::Stored<208>, &T::Store<208>).Typed(VarType::kBool),
      Row::ReadOnly(209, u"Active", {}, [](T& t) { return t.Form().isActiveWindow(); }),
      Row::Property(210, u"DropTarget", {}, &T::Stored<210>, &T::Store<210>).Typed(VarType::kBool),
      Row::Property(211, u"HelpFile", {}, &T::Stored<211>, &T::Store<211>).Typed(VarType::kText),
      Row::Property(212, u"PopupMode", {}, &T::Stored<212>, &T::Store<212>).Typed(VarType::kInt32),
      Row::Property(213, u"ScreenSnap", {}, &T::Stored<213>, &T::Store<213>).Typed(VarType::kBool),
      Row::Property(214, u"SnapBuffer", {}, &T::Stored<214>, &T::Store<214>).Typed(VarType::kInt32),
      Row::Property(215, u"DockSite", {}, &T::Stored<215>, &T::Store<215>).Typed(VarType::kBool),
      Row::Property(216, u"DoubleBuffered", {}, &T::Stored<216>, &T::Store<216>).Typed(VarType::kBool),
      Row::ReadOnly(217, u"AlignDisabled", {}, [](T&) { return false; }),
      Row::ReadOnly(218, u"MouseInClient", {}, [](T& t) { return t.Form().underMouse(); }),
      Row::ReadOnly(219, u"_Visi", {}, [](T&) { return int32_t(0); }),
      Row::Property(220, u"UseDockManager", {}, &T::Stored<220>, &T::Store<220>).Typed(VarType::kBool),
      Row::Property(
          -514, u"Enabled", {}, [](T& t) { return t.Form().isEnabled(); },
          [](T& t, bool on) { t.Form().setEnabled(on); }),
      Row::ReadOnly(221, u"ExplicitLeft", {}, [](T& t) { return int32_t(t.Form().x()); }),
      Row::ReadOnly(222, u"ExplicitTop", {}, [](T& t) { return int32_t(t.Form().y()); }),
      Row::ReadOnly(223, u"ExplicitWidth", {}, [](T& t) { return int32_t(t.Form().width()); }),
      Row::ReadOnly(224, u"ExplicitHeight", {}, [](T& t) { return int32_t(t.Form().height()); }),
      Row::Property(225, u"AlignWithMargins", {}, &T::Stored<225>, &T::Store<225>).Typed(VarType::kBool),
      Row::Method(226, u"AddItem", {}, &T::AddItem),
      Row::Property(
          227, u"ItemNo", {}, [](T& t) { return int32_t(t.Form().ItemNo()); },
          [](T& t, int32_t number) { t.Form().SetItemNo(number); }),
      Row::Method(228, u"SetItemText", {}, &T::SetItemText),
      Row::Method(229, u"SetItemFont", {}, &T::SetItemFont),
      Row::Method(230, u"SetItemPicture", {}, &T::SetItemPicture),
      Row::Method(231, u"ChooseFont", {}, &T::ChooseFont),
      Row::Method(232, u"SetItemPos", {}, &T::SetItemPos),
      Row::Method(233, u"AddPicture", {}, &T::AddPicture),
      Row::Method(234, u"GetRGB", {}, &T::GetRGB),
      Row::Method(235, u"ChooseColor", {}, &T::ChooseColor),
      Row::Method(236, u"GetItemPos", {}, &T::GetItemPos),
      Row::Property(237, u"EditMode", {}, &T::EditMode, &T::SetEditMode),
      Row::Method(238, u"SetItemVisible", {}, &T::SetItemVisible),
      Row::Method(239, u"DeleteItem", {}, &T::DeleteItem),
      Row::Method(240, u"SetItemSelection", {}, &T::SetItemSelection),
      Row::Method(241, u"BringItemToFront", {}, &T::BringItemToFront),
      Row::Method(242, u"SendItemToBack", {}, &T::SendItemToBack),
      Row::Property(
          243, u"ShowTabs", {}, [](T& t) { return t.Form().ShowTabs(); },
          [](T& t, bool on) { t.Form().SetShowTabs(on); }),
      Row::Property(
          244, u"ActivePage", {}, [](T& t) { return int32_t(t.Form().ActivePage()); },
          [](T& t, int32_t page) { t.Form().SetActivePage(page); }),
      Row::Method(245, u"AddPage", {}, [](T& t) { return int32_t(t.Form().AddPage()); }),
      Row::Method(246, u"SetPageVisible", {},
                  [](T& t, int32_t page, bool visible) { t.Form().SetPageVisible(page, visible); }),
      Row::Method(247, u"SetButtonProp", {}, &T::SetButtonProp),
      Row::Property(
          250, u"AlowResize", {}, [](T& t) { return t.Form().AlowResize(); },
          [](T& t, bool on) { t.Form().SetAlowResize(on); }),
  };
  return table;
}

class Controls : public ControlFactory {
 public:
  ObjectPtr NewControl() override {
    // Comes before the object is made, because its constructor creates and shows a widget at once.
    ui::RequireDisplay();
    return std::make_shared<ActiveFormX>();
  }
};

}  // namespace
}  // namespace tillon::hallmap

// Gives the same factory on each call. It is a static of this function, so the caller must not
// delete it.
TILLON_EXPORT tillon::hallmap::ControlFactory* GetHalloraControls() {
  static tillon::hallmap::Controls controls;
  return &controls;
}
