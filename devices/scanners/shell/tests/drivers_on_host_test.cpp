// Both drivers as a till meets them, through tillhost: created by their ProgIDs, attached as 1C
// attaches them, with scanners on a pty and on the TCP/IP link.
#include "devices/scanners/core/tcp_scanner.h"
#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/registry.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"
#include "stands/scanner/tcp_scanner_terminal.h"
#include "stands/scanner/x_display.h"

namespace tillon::scanners {
namespace {

using Json = TillHost::Json;

// The external events that 1C has had so far, as "source|message|data".
std::vector<std::string> OneCEvents(TillHost& host) {
  std::vector<std::string> events;
  for (const Json& message : host.Get("stand", "Messages")) {
    std::string text = message.get<std::string>();
    if (!text.starts_with("IAsyncEvent: ") || text.starts_with("IAsyncEvent: SetEventBufferDepth")) continue;
    text = text.substr(13);
    for (size_t at = 0; (at = text.find(": ", at)) != std::string::npos;) text.replace(at, 2, "|");
    events.push_back(text);
  }
  return events;
}

// A log of either driver: UTF-16 little-endian text.
QString ReadLog(const QString& path) {
  const QByteArray bytes = ReadFile(path);
  return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

// A keyboard-wedge scanner's code on the display's XTest keyboard: its keys 2 ms apart, then Enter.
void Scan(const XDisplay& display, const QString& code) {
  display.XDoTool({u"type"_s, u"--delay"_s, u"4"_s, code});
  display.XDoTool({u"key"_s, u"Return"_s});
}

std::vector<std::string> AwaitOneCEvents(TillHost& host, size_t count) {
  std::vector<std::string> events;
  Eventually([&] { return (events = OneCEvents(host)).size() >= count; });
  return events;
}

TEST(ScannerDriversOnHost, ACodeFromAPtyReachesOneCAsOneEventInBothModes) {
  SerialScannerStand scanner(246);
  TillHost host;
  host.Attach("AddIn.Lazora45", "scanner");
  host.Set("scanner", "PortNumber", 246);
  host.Set("scanner", "DeviceEnabled", true);
  ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
  ASSERT_EQ(host.Get("scanner", "DeviceEnabled"), 1);

  scanner.Scan("4600000000017");
  EXPECT_THAT(AwaitOneCEvents(host, 1), testing::ElementsAre("BarCodeScaner|BarCodeValue|4600000000017"));
  EXPECT_EQ(host.Get("scanner", "DataCount"), 0);

  host.Set("scanner", "OldVersion", false);
  scanner.Scan("2000000000015");
  const std::vector<std::string> events = AwaitOneCEvents(host, 2);
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(events[1].starts_with("BarCodeScaner|BarCodeValue|")) << events[1];
  const int number = std::stoi(events[1].substr(27));
  host.Set("scanner", "EventNumber", number);
  EXPECT_EQ(host.Get("scanner", "ScanData"), "2000000000015");
  EXPECT_EQ(host.Call("scanner", "DeleteEvent"), 0);
  EXPECT_EQ(host.Get("scanner", "DataCount"), 0);
  EXPECT_EQ(OneCEvents(host).size(), 2u);  // nothing sent twice
}

TEST(ScannerDriversOnHost, ACodeFromTheTcpScannerKeepsItsLastDigitAndASinkHearsIt) {
  const uint16_t server_port = PortForALaterListener();
  const uint16_t terminal_port = PortForALaterListener();
  TcpScannerTerminal terminal(terminal_port, server_port);
  ProcessOptions options;
  options.environment = {{u"TILLON_SCANNER_TCP_SERVER_PORT"_s, QString::number(server_port)},
                         {u"TILLON_SCANNER_TCP_TERMINAL_PORT"_s, QString::number(terminal_port)}};
  TillHost host({}, options);
  host.New("AddIn.Lazora45", "scanner");
  ASSERT_EQ(host.Send({{"advise", "scanner"}})["ok"], true);
  host.Set("scanner", "Model", 9);  // the TCP/IP scanner's code
  host.Set("scanner", "IPAddress", "127.0.0.1");
  host.Set("scanner", "DeviceEnabled", true);
  ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
  ASSERT_TRUE(terminal.Scan("4600000000017"));

  Json events;
  Eventually([&] {
    const Json answer = host.Send({{"on", "scanner"}, {"get", "DataCount"}});
    if (answer.contains("events")) events = answer["events"];
    return !events.empty();
  });
  ASSERT_EQ(events.size(), 1u) << events.dump();
  EXPECT_EQ(events[0]["event"], "DataEvent");
  host.Set("scanner", "EventNumber", events[0]["args"][0]);
  EXPECT_EQ(host.Get("scanner", "ScanData"), "4600000000017");
  EXPECT_EQ(host.Get("scanner", "EventSource"), "TCPIPKorvel600");
  host.Set("scanner", "DeviceEnabled", false);
}

// The host's window is the till's application with the keyboard focus; the scanner and the person
// both type through the X server's XTest keyboard, the scanner 2 ms a key and the person slower
// than the device's times allow.
TEST(ScannerDriversOnHost, AKeyboardWedgeCodeReachesOneCAndThePersonsTypingTheApplication) {
  const XDisplay display;
  ProcessOptions options;
  options.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}};
  TillHost host({u"--window"_s}, options);
  host.Attach("AddIn.Lazora45", "scanner");
  host.Set("scanner", "Model", 31);  // the keyboard-wedge scanner's code
  const std::string keyboard = XDisplay::kXTestKeyboard.toStdString();
  host.Set("scanner", "DeviceUniqueId", keyboard + " (" + keyboard + ")");
  host.Set("scanner", "TimeDU", 300);
  host.Set("scanner", "TimeDelta", 300);
  host.Set("scanner", "DeviceEnabled", true);
  ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
  display.XDoTool({u"mousemove"_s, u"20"_s, u"20"_s});

  // A person's key: held for longer than TimeDU, and the next one follows later than TimeDelta.
  const auto type = [&](const QString& key) {
    display.XDoTool({u"keydown"_s, key, u"sleep"_s, u"0.5"_s, u"keyup"_s, key, u"sleep"_s, u"0.5"_s});
  };
  const auto typed = [&](const std::string& text) {
    return Eventually([&] { return host.Send({{"window", "text"}})["value"] == text; });
  };
  type(u"a"_s);
  ASSERT_TRUE(typed("a"));  // the window has the focus
  type(u"b"_s);
  Scan(display, u"4600000000017"_s);
  EXPECT_THAT(AwaitOneCEvents(host, 1), testing::ElementsAre("BarCodeScaner|BarCodeValue|4600000000017"));

  host.Set("scanner", "OldVersion", false);
  Scan(display, u"2000000000015"_s);
  type(u"c"_s);
  const std::vector<std::string> events = AwaitOneCEvents(host, 2);
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(events[1].starts_with("BarCodeScaner|BarCodeValue|")) << events[1];
  host.Set("scanner", "EventNumber", std::stoi(events[1].substr(27)));
  EXPECT_EQ(host.Get("scanner", "ScanData"), "2000000000015");
  EXPECT_EQ(host.Call("scanner", "DeleteEvent"), 0);

  EXPECT_TRUE(typed("abc")) << host.Send({{"window", "text"}}).dump();
  EXPECT_EQ(OneCEvents(host).size(), 2u);
}

// A keyboard whose vendor and product ids the server gives is bound by them; a binding stored when
// keyboards were known by their names still binds it, and one naming other ids does not. Of two
// keyboards with the same ids, the one the unique id names is bound.
TEST(ScannerDriversOnHost, AKeyboardIsBoundByItsProductIdsAndABindingByNameStillHolds) {
  const XDisplay display;
  ProcessOptions options;
  options.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}};
  TillHost host({u"--window"_s}, options);
  display.SetProductIds(XDisplay::kXTestKeyboard, 0x0C2E, 0x0B61);
  // The server's other keyboard, listed after it, has the same ids, as one device's media keys do.
  display.SetProductIds(u"Xvfb keyboard"_s, 0x0C2E, 0x0B61);
  host.Attach("AddIn.Lazora45", "scanner");
  host.Set("scanner", "Model", 31);
  host.Set("scanner", "TimeDU", 300);
  host.Set("scanner", "TimeDelta", 300);
  host.Set("scanner", "DeviceEnabled", true);
  ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
  display.XDoTool({u"mousemove"_s, u"20"_s, u"20"_s});

  const std::string name = XDisplay::kXTestKeyboard.toStdString();
  // Not bound yet, so the code is the application's.
  host.Set("scanner", "DeviceUniqueId", name + " (USB\\VID_0C2E&PID_0B62)");
  Scan(display, u"1111"_s);
  EXPECT_TRUE(Eventually([&] { return host.Send({{"window", "text"}})["value"] == "1111"; }));
  EXPECT_TRUE(OneCEvents(host).empty());

  size_t events = 0;
  for (const std::string& unique_id : {std::string("Сканер на кассе (USB\\VID_0C2E&PID_0B61)"),
                                       name + " (" + name + ")", name + " (USB\\VID_0C2E&PID_0B61)"}) {
    SCOPED_TRACE(unique_id);
    // Bound first to the server's other keyboard, which types nothing, since an id that binds to
    // no keyboard leaves the binding before it.
    host.Set("scanner", "DeviceUniqueId", "Xvfb keyboard (Xvfb keyboard)");
    host.Set("scanner", "DeviceUniqueId", unique_id);
    ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
    const QString code = QString::number(4600000000017 + static_cast<int64_t>(events) * 10);
    Scan(display, code);
    const std::vector<std::string> heard = AwaitOneCEvents(host, ++events);
    ASSERT_EQ(heard.size(), events);
    EXPECT_EQ(heard.back(), "BarCodeScaner|BarCodeValue|" + code.toStdString());
  }
  EXPECT_EQ(host.Send({{"window", "text"}})["value"], "1111");

  // Bound by its own unique id to the other keyboard of those ids, the device takes none of the
  // keys of the first.
  host.Set("scanner", "DeviceUniqueId", "Xvfb keyboard (USB\\VID_0C2E&PID_0B61)");
  ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
  Scan(display, u"2222"_s);
  EXPECT_TRUE(Eventually([&] { return host.Send({{"window", "text"}})["value"] == "11112222"; }));
  EXPECT_EQ(OneCEvents(host).size(), events);
}

TEST(ScannerDriversOnHost, ACodeFromTheTcpScannerReachesOneCWhole) {
  const uint16_t server_port = PortForALaterListener();
  const uint16_t terminal_port = PortForALaterListener();
  TcpScannerTerminal terminal(terminal_port, server_port);
  ProcessOptions options;
  options.environment = {{u"TILLON_SCANNER_TCP_SERVER_PORT"_s, QString::number(server_port)},
                         {u"TILLON_SCANNER_TCP_TERMINAL_PORT"_s, QString::number(terminal_port)}};
  TillHost host({}, options);
  host.Attach("AddIn.Lazora45", "scanner");
  host.Set("scanner", "Model", 9);
  host.Set("scanner", "IPAddress", "127.0.0.1");
  host.Set("scanner", "DeviceEnabled", true);
  ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
  ASSERT_TRUE(terminal.Scan("4600000000017"));
  EXPECT_THAT(AwaitOneCEvents(host, 1), testing::ElementsAre("TCPIPKorvel600|BarCodeValue|4600000000017"));
  EXPECT_EQ(host.Get("scanner", "DataCount"), 0);
  host.Set("scanner", "DeviceEnabled", false);
}

TEST(ScannerDriversOnHost, StrobelHandsACodeFromAPtyTo1CWithItsDataAndToASinkByNumber) {
  SerialScannerStand scanner(247);
  TillHost host;
  host.Attach("AddIn.Strobel", "scanner");
  host.Set("scanner", "PortNumber", 247);
  host.Set("scanner", "DeviceEnabled", true);
  ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
  scanner.Scan("4600000000017");
  EXPECT_THAT(AwaitOneCEvents(host, 1), testing::ElementsAre("BarCodeScaner|BarCodeValue|4600000000017"));
  EXPECT_EQ(host.Get("scanner", "DataCount"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(OneCEvents(host).size(), 1u);  // nothing sent twice
  host.Set("scanner", "DeviceEnabled", false);

  // A client that is not 1C: its sink is told the number and reads the event by it.
  SerialScannerStand second(248);
  TillHost client;
  client.New("AddIn.Strobel", "scanner");
  ASSERT_EQ(client.Send({{"advise", "scanner"}})["ok"], true);
  client.Set("scanner", "PortNumber", 248);
  client.Set("scanner", "DeviceEnabled", true);
  ASSERT_EQ(client.Get("scanner", "ResultCode"), 0);
  second.Scan("2000000000015");
  Json events;
  Eventually([&] {
    const Json answer = client.Send({{"on", "scanner"}, {"get", "DataCount"}});
    if (answer.contains("events")) events = answer["events"];
    return !events.empty();
  });
  ASSERT_EQ(events.size(), 1u) << events.dump();
  EXPECT_EQ(events[0]["event"], "DataEvent");
  client.Set("scanner", "EventNumber", events[0]["args"][0]);
  EXPECT_EQ(client.Get("scanner", "ScanData"), "2000000000015");
  EXPECT_EQ(client.Get("scanner", "EventSource"), "BarCodeScaner");
  EXPECT_EQ(client.Call("scanner", "DeleteEvent"), 0);
  EXPECT_EQ(client.Get("scanner", "DataCount"), 0);
  client.Set("scanner", "DeviceEnabled", false);
}

// Strobel's keyboard-wedge scanner frames its code by the stop marker as the keys come, and every
// key of its keyboard is kept from the application; its log tells of the hook, the keyboards and
// each key the scanner took.
TEST(ScannerDriversOnHost, StrobelsKeyboardWedgeCodeReachesOneCAndNoneOfItsKeysTheApplication) {
  const QString folder = QDir(UserDataFolder()).filePath(u"strobel_logs"_s);
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX"_s,
                 [&](RegistryKey& key) {
                   key.SetBool(u"DriverLogEnabled", true);
                   key.SetBool(u"DriverLogDetailed", true);
                   key.SetBool(u"KeyboardLogEnabled", true);
                   key.SetText(u"DriverLogDir", folder);
                 });
  const XDisplay display;
  ProcessOptions options;
  options.environment = {{u"DISPLAY"_s, display.Name()}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}};
  const std::string keyboard = XDisplay::kXTestKeyboard.toStdString();
  {
    TillHost host({u"--window"_s}, options);
    host.Attach("AddIn.Strobel", "scanner");
    host.Set("scanner", "Model", 31);
    ASSERT_EQ(host.Get("scanner", "Model"), 31);
    host.Set("scanner", "DeviceUniqueId", keyboard + " (" + keyboard + ")");
    host.Set("scanner", "DeviceEnabled", true);
    ASSERT_EQ(host.Get("scanner", "ResultCode"), 0);
    display.XDoTool({u"mousemove"_s, u"20"_s, u"20"_s});
    for (const QString& code : {u"4600000000017"_s, u"2000000000015"_s}) {
      Scan(display, code);
    }
    EXPECT_THAT(AwaitOneCEvents(host, 2), testing::ElementsAre("BarCodeScaner|BarCodeValue|4600000000017",
                                                               "BarCodeScaner|BarCodeValue|2000000000015"));
    EXPECT_EQ(host.Get("scanner", "DataCount"), 0);
    EXPECT_EQ(host.Send({{"window", "text"}})["value"], "");
    host.Free("scanner");
  }
  const QStringList files = QDir(folder).entryList({u"*_StrobelX.log"_s}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << folder.toStdString();
  const QString log = ReadLog(QDir(folder).filePath(files[0]));
  for (const QString& line : {
           u"!!AddDevicesForClass DevFriendlyName : " + XDisplay::kXTestKeyboard + u" (",
           u"!!EnumKeyboardDevices CountHardwareDevList : "_s,
           u"Device.RxCadr ADD_EVENT  4600000000017\r "_s,
           u"Device.RxCadr ADD_EVENT  2000000000015\r "_s,
           u"KEY: Res=1 DOWN "_s,
       }) {
    EXPECT_TRUE(log.contains(line)) << line.toStdString();
  }
  EXPECT_TRUE(log.contains(u"KBRD: SET_KEY_HOOK: ")) << log.toStdString();
  EXPECT_FALSE(log.contains(u"KBRD: SET_KEY_HOOK: 0\r"));  // the window system's keys were had
}

TEST(ScannerDriversOnHost, BothDriversInOneProcessKeepTheirOwnCoreModeAndQueue) {
  SerialScannerStand first(249);
  SerialScannerStand second(250);
  TillHost host;
  host.Attach("AddIn.Lazora45", "lazora");
  host.Set("lazora", "OldVersion", false);  // its events wait in its queue for 1C to read
  host.New("AddIn.Strobel", "strobel");     // a COM client's object: its mode stays mOLE
  host.Set("lazora", "PortNumber", 249);
  host.Set("lazora", "DeviceEnabled", true);
  host.Set("strobel", "PortNumber", 250);
  host.Set("strobel", "DeviceEnabled", true);
  ASSERT_EQ(host.Get("lazora", "ResultCode"), 0);
  ASSERT_EQ(host.Get("strobel", "ResultCode"), 0);
  EXPECT_EQ(host.Get("lazora", "PortNumber"), 249);
  EXPECT_EQ(host.Get("strobel", "PortNumber"), 250);
  EXPECT_EQ(host.Get("lazora", "TimeDelta"), 100);
  EXPECT_EQ(host.Get("strobel", "TimeDelta"), 500);

  first.Scan("1111111111116");
  second.Scan("2222222222222");
  second.Scan("3333333333333");
  EXPECT_THAT(AwaitOneCEvents(host, 1), testing::ElementsAre("BarCodeScaner|BarCodeValue|1"));
  ASSERT_TRUE(Eventually([&] { return host.Get("strobel", "DataCount") == 2; }));
  EXPECT_EQ(host.Get("lazora", "DataCount"), 1);
  host.Set("strobel", "EventNumber", 2);
  EXPECT_EQ(host.Get("strobel", "ScanData"), "3333333333333");
  host.Set("lazora", "EventNumber", 1);
  EXPECT_EQ(host.Get("lazora", "ScanData"), "1111111111116");
  host.Set("lazora", "EventNumber", 2);  // Strobel's numbers are not Lazora's
  EXPECT_EQ(host.Get("lazora", "ResultCode"), -6);
  EXPECT_EQ(OneCEvents(host).size(), 1u);  // Strobel's mode has no m1C
  host.Set("lazora", "DeviceEnabled", false);
  host.Set("strobel", "DeviceEnabled", false);
}

TEST(ScannerDriversOnHost, StrobelsLogGoesToTheApplicationDataFolderWhenNoFolderIsSet) {
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX",
                 [](RegistryKey& key) {
                   key.SetBool(u"DriverLogEnabled", true);
                   key.SetText(u"DriverLogDir", QString());
                 });
  {
    TillHost host;
    host.Attach("AddIn.Strobel", "scanner");
    host.Set("scanner", "PortNumber", 0);
    EXPECT_EQ(host.Get("scanner", "ResultCode"), -6);
    host.Free("scanner");  // Done, then the end of the object
  }
  const QDir folder(UserDataFolder());
  const QStringList logs = folder.entryList({u"*_StrobelX.log"_s}, QDir::Files);
  ASSERT_EQ(logs.size(), 1) << folder.path().toStdString();
  const QString text = ReadLog(folder.filePath(logs[0]));
  EXPECT_TRUE(text.contains(u"STROBEL START \r\nPATH:  "));
  EXPECT_TRUE(text.contains(u"TStrobel.Init "));
  EXPECT_TRUE(text.contains(u"METHOD NAME: Set_PortNumber"));
  EXPECT_TRUE(text.contains(u"ERROR: Недопустимое значение"));
  EXPECT_TRUE(text.contains(u"STROBEL DONE."));
}

// What a user finds in Strobel's log after a day's work through 1C: a scanner on a pty switched
// on, a code read, switched off, and the settings page asked for where there is no display.
// Lazora, in the same process, keeps to its own log and writes none of Strobel's lines.
TEST(ScannerDriversOnHost, StrobelsLogTellsWhatItsCoreAndFrameDidAndLazoraWritesNoneOfIt) {
  const QString hardware_id = u"usb-Scanner_Serial_0001-if00-port0"_s;
  SerialScannerStand strobel_scanner(252, hardware_id);
  SerialScannerStand lazora_scanner(253);
  const QString folder = QDir(UserDataFolder()).filePath(u"strobel_logs"_s);
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX"_s,
                 [&](RegistryKey& key) {
                   key.SetBool(u"DriverLogEnabled", true);
                   key.SetBool(u"DriverLogDetailed", true);
                   key.SetBool(u"KeyboardLogEnabled", true);
                   key.SetBool(u"ComAutoRecovery", true);
                   key.SetText(u"DriverLogDir", folder);
                 });
  // Lazora writes its log into a folder that is there, as a user's folder is; the process's data
  // folder is otherwise made only by the first writer into it, Strobel's log among them.
  MakeFolders(UserDataFolder());
  const QString lazora_log = QDir(UserDataFolder()).filePath(u"lazora.log"_s);
  {
    TillHost host({}, {.environment = {{u"QT_QPA_PLATFORM"_s, u""_s}, {u"DISPLAY"_s, u""_s}}});
    host.Attach("AddIn.Strobel", "strobel");
    host.Attach("AddIn.Lazora45", "lazora");
    host.Set("lazora", "LogFileName", lazora_log.toStdString());
    host.Set("lazora", "LogEnabled", true);
    host.Set("lazora", "LogDetailed", true);
    host.Set("lazora", "PortNumber", 253);
    host.Set("lazora", "DeviceEnabled", true);
    host.Set("strobel", "PortNumber", 252);
    host.Set("strobel", "DeviceEnabled", true);
    host.Set("strobel", "KeyboardHookEnabled", true);  // no window system: no keys to take
    ASSERT_EQ(host.Get("strobel", "ResultCode"), 0);
    ASSERT_EQ(host.Get("lazora", "ResultCode"), 0);
    strobel_scanner.Scan("4600000000017");
    lazora_scanner.Scan("2000000000015");
    AwaitOneCEvents(host, 2);
    host.Set("strobel", "DeviceEnabled", false);
    host.Set("lazora", "DeviceEnabled", false);
    EXPECT_NE(host.Call("strobel", "ShowProperties"), 0);  // no display: a failure, not a success
    host.Free("strobel");
    host.Free("lazora");
  }
  const QStringList files = QDir(folder).entryList({u"*_StrobelX.log"_s}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << folder.toStdString();
  const QString strobel = ReadLog(QDir(folder).filePath(files[0]));
  const QString no_display = u"Невозможно показать окно: нет доступа к дисплею"_s;
  for (const QString& line : {
           // The core's creation looks the serial scanners up by their hardware ids.
           u"LoadComData  Hardware ID: " + hardware_id + u"   Port: 252 TecResult=1",
           u"LoadComData No Hardware ID: COM253\r\n"_s,  // Lazora's scanner has none
           u"Scaner.CheckComPortDevices : DevicesCount=1  "_s,
           u"Scaner.CheckComPortDevices : DevIndx=0 Model=0 AutoRec=1 "_s,
           u"FindHardwareIdForPort:  (i=0 port=252)  " + hardware_id + u" ",
           u"Scaner.CheckComPortDevices Reconnect0: DevIndx=0 Port=1 RealHardId= CurrentHardID= "_s,
           // The port's event thread, the key hook and the code's way to 1C.
           u"CommEventThread.Start: (PortNum=252)"_s,
           u"KBRD: SET_KEY_HOOK: 0"_s,
           u"TRACE: Do1CEvent.Start(EventID=1) 4600000000017"_s,
           u"TStrobel.Do1CEvent with ScanData: 4600000000017"_s,
           u"TRACE: Do1CEvent.End(EventID=1)"_s,
           u"CommEventThread.End: (PortNum=252)"_s,
           // The page that could not be shown.
           u"] ShowProperties\r\n"_s,
           u"METHOD NAME: ShowPropertyPage"_s,
           u"TRACE: GetPages-->"_s,
           u"TRACE: ShowPropertyPage cElems=1"_s,
           u"TRACE: ShowPropertyPage Exception=" + no_display,
           u"TRACE: ShowPropertyPage END"_s,
           u"ShowProperties EXCEPTION: " + no_display,
           u"ERROR: " + no_display,
       }) {
    EXPECT_TRUE(strobel.contains(line)) << line.toStdString();
  }
  EXPECT_FALSE(strobel.contains(u"(PortNum=253)")) << "Lazora's port in Strobel's log";
  // A pseudo terminal keeps no counts of its line: no error is made up, and no look fails.
  EXPECT_FALSE(strobel.contains(u"DoOnSignal")) << strobel.toStdString();
  EXPECT_FALSE(strobel.contains(u"LastWaitResult")) << strobel.toStdString();
  EXPECT_FALSE(strobel.contains(u"2000000000015"));

  const QString lazora = ReadLog(lazora_log);
  EXPECT_TRUE(lazora.contains(u"TRACE: Do1CEventt.Start(EventID=1)")) << lazora.toStdString();  // its own
  for (QStringView strobels :
       {u"CommEventThread", u"Scaner.CheckComPortDevices", u"LoadComData", u"SET_KEY_HOOK"}) {
    EXPECT_FALSE(lazora.contains(strobels)) << strobels.toString();
  }
}

// A client that goes while its scans are still being delivered: a form closed as a code arrives,
// or the session ended. Each round makes an object, has two codes scanned and lets it go at once:
// an add-in attached as 1C attaches it hears its scanner on a pty and goes once 1C has the first
// code; a client's object is handed its codes by SendEvent and heard by its sink. The host outlives
// every round, and once a release (after Done, for an add-in) has answered, no event of that object
// reaches 1C or the client.
TEST(ScannerReleaseThreads, NoEventReachesAClientOnceItsObjectIsReleasedWhileDelivering) {
  struct Case {
    std::string prog_id;
    bool attached;
  };
  const int rounds = Soaking() ? 300 : 40;
  SerialScannerStand scanner(249);
  for (const Case& row : {Case{"AddIn.Lazora45", false}, Case{"AddIn.Lazora45", true},
                          Case{"AddIn.Strobel", false}, Case{"AddIn.Strobel", true}}) {
    SCOPED_TRACE(row.prog_id + (row.attached ? " attached" : " with a sink"));
    TillHost host;
    std::set<std::string> released;  // the objects of the rounds that have ended
    std::vector<std::string> late;
    const auto heard = [&](const Json& answer) {
      for (const Json& event : answer.value("events", Json::array())) {
        if (released.contains(event["from"].get<std::string>())) late.push_back(event.dump());
      }
    };
    const auto send = [&](const Json& request) {
      const Json answer = host.Send(request);
      heard(answer);
      EXPECT_EQ(answer["ok"], true) << request.dump() << " " << answer.dump();
    };
    // How many of a round's codes 1C has.
    const auto codes_of = [](const std::vector<std::string>& events, const std::string& name) {
      return std::ranges::count_if(events, [&](const std::string& event) {
        return event.ends_with("|" + name + "-1") || event.ends_with("|" + name + "-2");
      });
    };
    std::vector<std::ptrdiff_t> at_release;
    for (int round = 0; round < rounds; ++round) {
      const std::string name = "s" + std::to_string(round);
      if (row.attached) {
        send({{"attach", row.prog_id}, {"as", name}});
        send({{"on", name}, {"set", "PortNumber"}, {"value", 249}});
        send({{"on", name}, {"set", "DeviceEnabled"}, {"value", true}});
        scanner.Scan(QByteArray::fromStdString(name + "-1"));
        scanner.Scan(QByteArray::fromStdString(name + "-2"));
        Eventually([&] { return codes_of(OneCEvents(host), name) > 0; });
      } else {
        send({{"new", row.prog_id}, {"as", name}});
        send({{"advise", name}});
        for (const char* code : {"-1", "-2"})
          send({{"on", name}, {"call", "SendEvent"}, {"args", {name + code}}});
      }
      send({{"free", name}});
      released.insert(name);
      if (row.attached) at_release.push_back(codes_of(OneCEvents(host), name));
    }
    if (row.attached) {
      const std::vector<std::string> events = OneCEvents(host);
      for (int round = 0; round < rounds; ++round) {
        const std::string name = "s" + std::to_string(round);
        if (codes_of(events, name) != at_release[round]) late.push_back(name);
      }
    } else {
      heard(host.Send({{"on", "stand"}, {"get", "Messages"}}));
    }
    EXPECT_THAT(late, testing::IsEmpty());
    EXPECT_EQ(host.Finish(), 0);
  }
}

}  // namespace
}  // namespace tillon::scanners
