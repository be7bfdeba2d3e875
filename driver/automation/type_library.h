// The driver module's type library: its identity, the dual interface chain in declaration order
// with the number of function descriptions each declares itself, the coclasses and the
// enumerations. The members of the chain are the rows of the driver object's member table.
#pragma once

#include <QStringView>
#include <cstdint>
#include <span>

namespace tillon::driver::library {

// The name of the library as a whole, distinct from the class Fiskora and its interfaces.
inline constexpr QStringView kName = u"FiskoraLib";
// The registration test expects this id, braces included, in the TypeLib key of the registered
// class.
inline constexpr QStringView kId = u"{332C8050-469C-4B4D-A192-68CD3CB252BA}";
// Together with kMinor this makes the version 5.17, which the registration test reads back as
// text.
inline constexpr int kMajor = 5;
inline constexpr int kMinor = 17;
// The Windows locale id of US English, 0x409, although many of the help texts below are in
// Russian.
inline constexpr int kLocale = 1033;
// The same text is the help of the Fiskora coclass and the default value that the registration
// test expects in its class key.
inline constexpr QStringView kHelp = u"KORVEL-T: Fiskora";

// One interface of the library. The views own no text: they point at string literals, so a copied
// row stays valid while the module is loaded.
struct InterfaceInfo {
  // The base is given by name, either IDispatch or the name of another row. The compiler does not
  // check that link, so a renamed interface must be renamed in the row that derives from it too.
  QStringView name, id, base;
  // A property that can be both read and written therefore counts twice. Inherited functions are
  // not included.
  int entries;  // one a method, one an accessor
  QStringView help;
  // Marks where the interface's own members begin in the member table, so renaming or moving that
  // member there affects this row as well.
  QStringView first_member;  // empty for an interface of the 1C equipment classes
};

// From IFiskora to IFiskora49 each row derives from the one above it. The numbers have gaps (4 is
// followed by 6, 14 by 44), so follow the base and not the number. In a dual interface the 7
// functions of IUnknown and IDispatch come first: the 712 of IFiskora take slots 7 to 718, and
// IFiskora2 starts at 719. One more entry in IFiskora would move it to 720 and break clients bound
// to the old slots. The chain declares 1821 functions in all. The 1C interfaces stand apart, each
// directly on IDispatch.
inline constexpr InterfaceInfo kInterfaces[] = {
    {u"IFiskora", u"{2951939A-B915-4CC3-8F87-0803B8EB894F}", u"IDispatch", 712, u"Фискора", u"AddLD"},
    {u"IFiskora2", u"{63097449-EC60-4E93-8052-60CB8EC8C993}", u"IFiskora", 21, u"Фискора", u"ServerVersion"},
    {u"IFiskora3", u"{EFA76EB3-A227-43C5-8AB0-A8F5697978A8}", u"IFiskora2", 8, u"Фискора", u"LogOn"},
    {u"IFiskora4", u"{D0C91335-A09D-4A50-9545-D39190FFD364}", u"IFiskora3", 2, u"Фискора", u"CPLog"},
    {u"IFiskora6", u"{AB5092AF-AC33-47B4-9F63-B6B6A214BC82}", u"IFiskora4", 12, u"Фискора",
     u"CashControlHost"},
    {u"IFiskora7", u"{D53A7F63-EA3B-4060-A9EE-C248FAAD6088}", u"IFiskora6", 17, u"Фискора",
     u"ConnectionType"},
    {u"IFiskora8", u"{112C3B2C-94E4-4405-BF42-59EE54B53DBB}", u"IFiskora7", 4, u"Фискора", u"CPLogFile"},
    {u"IFiskora9", u"{B5CE4922-E17E-41B8-ABE0-B0C1F941AE0D}", u"IFiskora8", 2, u"Фискора", u"LineData2"},
    {u"IFiskora10", u"{BC2E30D0-DB1C-4A16-8956-9868C468642C}", u"IFiskora9", 6, u"Фискора",
     u"SysAdminPassword"},
    {u"IFiskora11", u"{E97A2450-50A2-4A9C-AFA3-14A55067B2B0}", u"IFiskora10", 18, u"Фискора",
     u"GetEKLZCode1Status"},
    {u"IFiskora12", u"{3C9DA2CB-0DBA-4984-9095-BB5068A0256F}", u"IFiskora11", 6, u"Фискора", u"PresenterIn"},
    {u"IFiskora13", u"{AA64E75D-A37F-46CA-93B1-2682B70ADE3C}", u"IFiskora12", 2, u"Фискора",
     u"ComLogOnlyErrors"},
    {u"IFiskora14", u"{634A3C3E-8D9B-415A-8241-34AF9E86DDF0}", u"IFiskora13", 5, u"Фискора",
     u"SetSCPassword"},
    {u"IFiskora44", u"{D3F9EDA6-A5EA-492A-861F-AC9009B480D9}", u"IFiskora14", 65, u"Фискора",
     u"LastKPKDateStr"},
    {u"IFiskora45", u"{2831E8FE-1486-4CAA-8968-5DBE4D84326B}", u"IFiskora44", 23, u"Фискора", u"GetInterval"},
    {u"IFiskora46", u"{570BB7D4-A58D-47CB-8DED-045170687AB1}", u"IFiskora45", 4, u"Фискора",
     u"OutputReceipt"},
    {u"IFiskora47", u"{6D5AE171-6E17-4E72-B512-5FE89F5D8E3B}", u"IFiskora46", 37, u"Фискора",
     u"CardPayProperties"},
    {u"IFiskora48", u"{A9BFA98D-04ED-4B1E-A874-4C6C3A91930E}", u"IFiskora47", 804, u"Фискора",
     u"ClearPrintBuffer"},
    {u"IFiskora49", u"{043489E2-2E2F-4404-8DCF-9FD484D29E33}", u"IFiskora48", 73, u"",
     u"UpdateKeysResultCode"},
    {u"IFiskora1C", u"{241707F7-BF29-4858-8FF8-B2502344EBE5}", u"IDispatch", 24, u"Фискора 1С", u""},
    {u"IFiskora1C11", u"{9941F158-93F5-4DA2-A333-BB4937B58E05}", u"IDispatch", 27,
     u"Dispatch interface for Fiskora1C11 Object", u""},
    {u"IFiskora1C17", u"{135578E8-34E8-440C-AFEC-993C33CC9153}", u"IDispatch", 24,
     u"Dispatch interface for Fiskora1C17 Control", u""},
    {u"IFiskora1C22", u"{DFD84A0D-EFCF-4805-B8CF-125F2996576A}", u"IDispatch", 24,
     u"Dispatch interface for Fiskora1C22 Object", u""},
    {u"IFiskora1C30", u"{E390D34B-02C3-46C8-803C-DB8131AC5331}", u"IDispatch", 31, u"", u""},
};

// A class that clients can create. Its default interface is a name to be found in kInterfaces,
// again a link that the compiler does not check.
struct CoclassInfo {
  QStringView name, id, default_interface, help;
};

// The number in a class name does not tell its interface: Fiskora3 defaults to IFiskora11, which
// reaches 802 of the chain's functions, while Fiskora defaults to the end of the chain and reaches
// all 1821. The ids are what registered clients create the classes by, so a changed id makes a
// different class to them.
inline constexpr CoclassInfo kCoclasses[] = {
    {u"Fiskora1C", u"{129C1D7A-384D-4CD6-9F28-7CF321FF9D04}", u"IFiskora1C", u"Фискора 1С"},
    {u"Fiskora3", u"{E0F9B0D6-E395-4DAD-B1E7-75B63FBE1FC7}", u"IFiskora11", u"Фискора 3"},
    {u"Fiskora1C11", u"{44809D9F-9A23-4CDD-A4CC-39A052C3BDFB}", u"IFiskora1C11", u"Fiskora1C11 Object"},
    {u"Fiskora1C17", u"{6A751D33-0AAB-4339-BCC4-8056B3FC87F4}", u"IFiskora1C17", u"Fiskora1C17 Control"},
    {u"Fiskora1C22", u"{E5903D73-66CC-42D7-9647-DBD2C837D8A7}", u"IFiskora1C22", u"Fiskora1C22 Object"},
    {u"Fiskora1C30", u"{32D32C7A-CEF9-4AC5-8953-3D6DF81ABBD6}", u"IFiskora1C30", u""},
    {u"Fiskora", u"{E187099F-8C5C-4723-8866-D8DBB6353ADE}", u"IFiskora49", u"KORVEL-T: Fiskora"},
};

// One named constant of an enumeration. The number is written out and not taken from the row's
// position, so rows can be moved without changing what clients compiled in.
struct EnumValue {
  QStringView name;
  // Signed and 32 bits wide, as automation passes enumerations.
  int32_t value;
  QStringView help;
};

inline constexpr EnumValue kCashControlProtocolValues[] = {
    {u"cpCashControl", 0, u""},
    {u"cpPOSControl", 1, u""},
    {u"cpCashControl_2_11", 2, u""},
};
// With a single value, this enumeration offers a client no choice, yet the type still has its
// place in the library.
inline constexpr EnumValue kBarcodePrintTypeValues[] = {
    {u"TBarcodePrintType_DUMMY", 0, u""},
};
// Zero is the centre, so the values do not run from left to right.
inline constexpr EnumValue kBarcodeAlignmentValues[] = {
    {u"baCenter", 0, u"По центру"},
    {u"baLeft", 1, u"Влево"},
    {u"baRight", 2, u"Вправо"},
};
// The two values coincide with false and true.
inline constexpr EnumValue kFinishDocumentModeValues[] = {
    {u"fdmTrailerDisabled", 0, u"Без рекламного текста"},
    {u"fdmTrailerEnabled", 1, u"С рекламным текстом"},
};
inline constexpr EnumValue kBufferingTypeValues[] = {
    {u"BUFFERING_TYPE_NONE", 0, u"Нет буферизации"},
    {u"BUFFERING_TYPE_RECEIPT", 1, u"Буферизация команд в чеке"},
};
// The rows do not stand in order of value: 1000 and 2000 come between 35 and 36, and 3000 between
// 56 and 57. A row's index is therefore no substitute for its value: mpDefaultTaxPassword has the
// value 36 but the index 37. Zero is not used, and the run of small values ends at 84.
inline constexpr EnumValue kModelParamValues[] = {
    {u"mpCapJrnSensor", 1, u"Весовой датчик контрольной ленты"},
    {u"mpCapJrnOpticalSensor", 2, u""},
    {u"mpCapJrnLeverSensor", 3, u""},
    {u"mpCapRecSensor", 4, u""},
    {u"mpCapRecOpticalSensor", 5, u""},
    {u"mpCapRecLeverSensor", 6, u""},
    {u"mpCapSlpDocumentHiSensor", 7, u""},
    {u"mpCapSlpDocumentLoSensor", 8, u""},
    {u"mpCapCoverSensor", 9, u""},
    {u"mpCapEKLZOverflowSensor", 10, u""},
    {u"mpCapTaxCalc", 11, u""},
    {u"mpTaxCalcField", 12, u""},
    {u"mpCapCashDrawerAsPresenter", 13, u""},
    {u"mpCapCashDrawerSensor", 14, u""},
    {u"mpCapPrsPaperInSensor", 15, u""},
    {u"mpCapPrsPaperOutSensor", 16, u""},
    {u"mpCapPresenter", 17, u""},
    {u"mpCapPresenterCommands", 18, u""},
    {u"mpCapBillAcceptor", 19, u""},
    {u"mpCapSlip", 20, u""},
    {u"mpCapNonfiscalDocument", 21, u""},
    {u"mpCapJournal", 22, u""},
    {u"mpCapTaxKeyboard", 23, u""},
    {u"mpFont1Width", 24, u""},
    {u"mpFont2Width", 25, u""},
    {u"mpSwapLineBytes", 26, u""},
    {u"mpFirstDrawLine", 27, u""},
    {u"mpCapTillBase", 28, u"Поддержка протокола базовой кассы"},
    {u"mpInnDigitCount", 29, u""},
    {u"mpRnmDigitCount", 30, u""},
    {u"mpID", 31, u""},
    {u"mpModelID", 32, u""},
    {u"mpName", 33, u""},
    {u"mpCapEJournal", 34, u""},
    {u"mpCapCutterPresent", 35, u""},
    {u"mpOperRegNumber", 1000, u""},
    {u"mpCashRegNumber", 2000, u""},
    {u"mpDefaultTaxPassword", 36, u""},
    {u"mpDefaultSysPassword", 37, u""},
    {u"mpLongRnmDigitCount", 38, u""},
    {u"mpLongSerialDigitCount", 39, u""},
    {u"mpCapTaxPasswordLock", 40, u""},
    {u"mpCapInnLeadingZeros", 41, u""},
    {u"mpCapRnmLeadingZeros", 42, u""},
    {u"mpBluetoothTableNumber", 43, u""},
    {u"mpCapAltProtocol", 44, u"Поддержка протокола ККТ 2.0"},
    {u"mpCapWrapNonFiscalString", 45, u""},
    {u"mpCapWrapWithFontNonFiscapString", 46, u""},
    {u"mpCapWrapFiscalString", 47, u""},
    {u"mpCapWrapWithFontFiscalString", 48, u""},
    {u"mpCapChiefCashier", 49, u""},
    {u"mpCapLastPrintResult", 50, u""},
    {u"mpCapLoadBlockGraphics", 51, u""},
    {u"mpCapErrorDescription", 52, u""},
    {u"mpMaxCmdLength", 53, u""},
    {u"mpCapPrintFlagsGraphics", 54, u""},
    {u"mpMaxLineWidth", 55, u""},
    {u"mpCapRecSensorVert", 56, u""},
    {u"mpCashRegNumberEx", 3000, u""},
    {u"mpCapSKNO", 57, u""},
    {u"mpCapDrawScale", 58, u""},
    {u"mpCap2DBarcode", 59, u""},
    {u"mpCapMFP", 60, u""},
    {u"mpCapEJ5", 61, u""},
    {u"mpCapGraphics512", 62, u""},
    {u"mpMaxLineWidth512", 63, u""},
    {u"mpMaxLineCount512", 64, u""},
    {u"mpHeaderTableNumber", 65, u""},
    {u"mpTrailerTableNumber", 66, u""},
    {u"mpHeaderStartRow", 67, u""},
    {u"mpTrailerStartRow", 68, u""},
    {u"mpNumHeaderLines", 69, u""},
    {u"mpNumTrailerLines", 70, u""},
    {u"mpCapFN", 71, u"Поддержка фискального накопителя"},
    {u"mpFSTableNumber", 72, u""},
    {u"mpOFDTableNumber", 73, u""},
    {u"mpCapEoD", 74, u""},
    {u"mpEmbeddedTableNumber", 75, u""},
    {u"mpFFDVersionTableNumber", 76, u""},
    {u"mpFFDVersionFieldNumber", 77, u""},
    {u"mpCapTagAutoPrint", 78, u""},
    {u"mpCap2DBarcodeFooter", 79, u""},
    {u"mpCapFN11", 80, u""},
    {u"mpCapCorrectionAsRec", 81, u"Поддержка чеков коррекции как обычных чеков"},
    {u"mpCapExtendedErrorCode", 82, u""},
    {u"mpCapFDExtendedAnswer", 83, u""},
    {u"mpCapAuthorization", 84, u""},
};
// The value is a choice and not the command's code: 1 selects command 10h and 2 selects 11h, while
// 0 leaves the selection to the driver.
inline constexpr EnumValue kStatusCommandValues[] = {
    {u"STATUS_COMMAND_DRIVER_SELECTION", 0, u"Driver selection for status command"},
    {u"STATUS_COMMAND_SHORT", 1, u"Short status command, 10h"},
    {u"STATUS_COMMAND_LONG", 2, u"Long status command, 11h"},
};
inline constexpr EnumValue kBinaryConversionValues[] = {
    {u"BINARY_CONVERSION_NONE", 0, u""},
    {u"BINARY_CONVERSION_HEX", 1, u""},
};
// These are the library's own numbers and not Windows code page numbers: Russian is 1, not 1251.
// Armenian has two entries, one for each encoding.
inline constexpr EnumValue kCodePageValues[] = {
    {u"CODE_PAGE_DEFAULT", 0, u"Нет перекодировки"},
    {u"CODE_PAGE_RUSSIAN", 1, u"Русская кодовая страница"},
    {u"CODE_PAGE_ARMENIAN_UNICODE", 2, u"Армянская UNICODE"},
    {u"CODE_PAGE_ARMENIAN_ANSI", 3, u"Армянская ANSI"},
    {u"CODE_PAGE_KAZAKH_UNICODE", 4, u"Казахская Unicode"},
    {u"CODE_PAGE_TURKMEN_UNICODE", 5, u"Туркменская Unicode"},
};
// Zero is a real type here, ttByte, so it cannot serve as a mark for a type not set. The double
// variant of FVLN has the value 11, well away from ttFVLN at 4.
inline constexpr EnumValue kTagTypeValues[] = {
    {u"ttByte", 0, u""},
    {u"ttUint16", 1, u""},
    {u"ttUInt32", 2, u""},
    {u"ttVLN", 3, u""},
    {u"ttFVLN", 4, u""},
    {u"ttBitMask", 5, u""},
    {u"ttUnixTime", 6, u""},
    {u"ttString", 7, u""},
    {u"ttSTLV", 8, u"STLV"},
    {u"ttByteArray", 9, u"ByteArray"},
    {u"ttStringNotFixed", 10, u""},
    {u"ttFVLND", 11, u"FVLN double"},
};
// Zero already means the loader, so neither value is a neutral default.
inline constexpr EnumValue kFileTypeValues[] = {
    {u"ftLoader", 0, u""},
    {u"ftFirmware", 1, u""},
};
inline constexpr EnumValue kRequestDocumentTypeValues[] = {
    {u"rdtDocument", 0, u"Документ ФН"},
    {u"rdtRegistration", 1, u"Регистрация"},
};
inline constexpr EnumValue kFwUpdateMethodValues[] = {
    {u"umDFU", 0, u""},
    {u"umXModem", 1, u""},
};

// One enumeration with its constants. The span does not own them, so it has to refer to an array
// that lasts as long as the row, as the constants above do.
struct EnumInfo {
  QStringView name, id, help;
  // The length comes from the array itself, so a constant added there needs no count changed here.
  std::span<const EnumValue> values;
};

// Ties each array of values above to the name and id that clients see. A new array becomes part of
// this table only through a row of its own, and has to be declared before it.
inline constexpr EnumInfo kEnums[] = {
    {u"TCashControlProtocol", u"{B05731FB-478E-4920-AF0B-32594E5770FD}", u"", kCashControlProtocolValues},
    {u"TBarcodePrintType", u"{08BEDFEA-6C64-452D-B2D4-751549488FBE}", u"", kBarcodePrintTypeValues},
    {u"TBarcodeAlignment", u"{E6D6AEFE-F942-45D9-847F-B307AA023A83}", u"Выравнивание штрих-кода",
     kBarcodeAlignmentValues},
    {u"TFinishDocumentMode", u"{1022A917-B157-4502-AC57-EAD55E775CD2}", u"Режим завершения документа",
     kFinishDocumentModeValues},
    {u"TBufferingType", u"{E12A4304-2F69-451E-9B18-A128A943E4AF}", u"", kBufferingTypeValues},
    {u"TModelParam", u"{16E55B32-F925-47E9-9FB9-2EEB5F3B02D5}", u"", kModelParamValues},
    {u"TStatusCommand", u"{6EA1CA35-909C-4DF5-B76F-8C137BB3CC45}", u"", kStatusCommandValues},
    {u"TBinaryConversion", u"{1611ABC8-F898-4DE1-8CA3-4E68F191F9B1}", u"", kBinaryConversionValues},
    {u"TCodePage", u"{1E46A00E-BE01-478F-98C0-60FAF73A305A}", u"", kCodePageValues},
    {u"TTagType", u"{BAE10BB5-866B-43DB-A935-06DE21880B20}", u"", kTagTypeValues},
    {u"TFileType", u"{5EF92815-4437-4E08-9221-E698FA4FFA90}", u"ТипФайла", kFileTypeValues},
    {u"TRequestDocumentType", u"{8EEA5297-3828-4E85-AEEF-5908BF0EF4D1}", u"Тип запрашиваемого документа",
     kRequestDocumentTypeValues},
    {u"TFwUpdateMethod", u"{F8494853-1D45-4790-851B-8C709F384CC9}", u"Метод обновления прошивки",
     kFwUpdateMethodValues},
};

}  // namespace tillon::driver::library
