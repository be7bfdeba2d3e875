// EGAIS documents as the UTM hands them over: a waybill of format version 4 with its certificate B,
// and one of the first version with its certificate.
#pragma once

namespace tillon::cashier {

// Holds four XML texts as constants, in two pairs of a waybill and its certificate, for tests of
// code that reads incoming documents. The two texts of a pair meet through position Identity:
// position 1 below has FB-0001, and its certificate gives FB-1001 for the same Identity. An
// Identity must therefore be changed in both texts. The waybill below also mixes marks that a
// reader has to tell apart: MARK-1 and the padded MARK-2 lie in amc nodes under amclist, OUTSIDE
// lies in an amc directly under boxpos, and MARK-3 lies in a node that is not amc.
inline constexpr char16_t kWaybillV4[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents Version="1.0" xmlns:ns="http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01" xmlns:wb="http://fsrar.ru/WEGAIS/TTNSingle_v4" xmlns:ce="http://fsrar.ru/WEGAIS/CommonV3" xmlns:pref="http://fsrar.ru/WEGAIS/ProductRef_v2" xmlns:oref="http://fsrar.ru/WEGAIS/ClientRef_v2">
<ns:Owner><ns:FSRAR_ID>010000000435</ns:FSRAR_ID></ns:Owner>
<ns:Document>
<ns:WayBill_v4>
<wb:Identity>WB-7</wb:Identity>
<wb:Header>
<wb:Type>WBInvoiceFromMe</wb:Type>
<wb:NUMBER>T-15</wb:NUMBER>
<wb:Date>2018-05-20</wb:Date>
<wb:ShippingDate>2018-05-21</wb:ShippingDate>
<wb:Transport><wb:ChangeOwnership> ischange </wb:ChangeOwnership><wb:TRAN_TYPE>413</wb:TRAN_TYPE><wb:TRAN_CAR>А123ВС</wb:TRAN_CAR></wb:Transport>
<wb:Shipper><oref:UL><oref:INN>7701000001</oref:INN><oref:KPP>770101001</oref:KPP><oref:ClientRegId>010000000435</oref:ClientRegId><oref:FullName>ООО "Поставщик"</oref:FullName><oref:ShortName>Поставщик</oref:ShortName><oref:address><oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode><oref:description>Москва</oref:description></oref:address></oref:UL></wb:Shipper>
<wb:Consignee><oref:UL><oref:INN>7702000002</oref:INN><oref:KPP>770201001</oref:KPP><oref:ClientRegId>030000000001</oref:ClientRegId><oref:FullName>ООО "Магазин"</oref:FullName><oref:ShortName>Магазин</oref:ShortName><oref:address><oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode><oref:description>Москва, Тверская 1</oref:description></oref:address></oref:UL></wb:Consignee>
<wb:Base>Договор 5</wb:Base>
<wb:Note>Без замечаний</wb:Note>
</wb:Header>
<wb:Content>
<wb:Position>
<wb:Identity>1</wb:Identity>
<wb:Product><pref:FullName>Водка "Тест" 0,5</pref:FullName><pref:ShortName>Водка</pref:ShortName><pref:AlcCode>0000000000012345678</pref:AlcCode><pref:Capacity>0.5000</pref:Capacity><pref:UnitType>Packed</pref:UnitType><pref:AlcVolume>40.000</pref:AlcVolume><pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000100</oref:ClientRegId><oref:FullName>АО "Завод"</oref:FullName><oref:INN>5001000003</oref:INN><oref:KPP>500101001</oref:KPP><oref:address><oref:Country>643</oref:Country><oref:RegionCode>50</oref:RegionCode><oref:description>Подмосковье</oref:description></oref:address></oref:UL></pref:Producer></wb:Product>
<wb:Quantity>6</wb:Quantity>
<wb:Price>250.50</wb:Price>
<wb:Party>P-1</wb:Party>
<wb:FARegId>FA-1</wb:FARegId>
<wb:InformF2><ce:F2RegId>FB-0001</ce:F2RegId><ce:MarkInfo><ce:boxpos><ce:boxnumber>1</ce:boxnumber><ce:amclist><ce:amc>MARK-1</ce:amc><ce:amc> MARK-2 </ce:amc></ce:amclist></ce:boxpos><ce:boxpos><ce:amc>OUTSIDE</ce:amc></ce:boxpos><ce:boxpos><ce:amclist><ce:other>MARK-3</ce:other></ce:amclist></ce:boxpos></ce:MarkInfo></wb:InformF2>
</wb:Position>
<wb:Position>
<wb:Identity>2</wb:Identity>
<wb:Product><pref:FullName>Коньяк</pref:FullName><pref:AlcCode>0000000000087654321</pref:AlcCode><pref:ProductVCode>230</pref:ProductVCode></wb:Product>
<wb:Quantity>1</wb:Quantity>
<wb:Price>900</wb:Price>
<wb:FARegId>FA-2</wb:FARegId>
<wb:InformF2><ce:F2RegId>FB-0002</ce:F2RegId></wb:InformF2>
</wb:Position>
</wb:Content>
</ns:WayBill_v4>
</ns:Document>
</ns:Documents>)";

// Repeats WB-7, T-15 and 2018-05-20 from kWaybillV4, so the two can be matched by identity, number
// or date. The owner here is the waybill's consignee, 030000000001, while the waybill itself is
// owned by the shipper, 010000000435. Both positions carry numbers that differ from those in the
// waybill: FB-0001 against FB-1001 for position 1, FB-0002 against FB-1002 for position 2. A test
// can thus see which document a number was taken from; equal values would hide a reader that took
// the wrong one.
inline constexpr char16_t kCertificateV4[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents Version="1.0" xmlns:ns="http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01" xmlns:wbr="http://fsrar.ru/WEGAIS/TTNInformF2Reg" xmlns:oref="http://fsrar.ru/WEGAIS/ClientRef_v2">
<ns:Owner><ns:FSRAR_ID>030000000001</ns:FSRAR_ID></ns:Owner>
<ns:Document>
<ns:TTNInformF2Reg>
<wbr:Header>
<wbr:Identity>WB-7</wbr:Identity>
<wbr:WBRegId>TTN-0000001</wbr:WBRegId>
<wbr:EGAISFixNumber>FIX-1</wbr:EGAISFixNumber>
<wbr:EGAISFixDate>2018-05-21</wbr:EGAISFixDate>
<wbr:WBNUMBER>T-15</wbr:WBNUMBER>
<wbr:WBDate>2018-05-20</wbr:WBDate>
<wbr:Shipper><oref:UL><oref:ClientRegId>010000000435</oref:ClientRegId></oref:UL></wbr:Shipper>
</wbr:Header>
<wbr:Content>
<wbr:Position><wbr:Identity>1</wbr:Identity><wbr:InformF2RegId>FB-1001</wbr:InformF2RegId></wbr:Position>
<wbr:Position><wbr:Identity>2</wbr:Identity><wbr:InformF2RegId>FB-1002</wbr:InformF2RegId></wbr:Position>
</wbr:Content>
</ns:TTNInformF2Reg>
</ns:Document>
</ns:Documents>)";

// Organisations here hold their fields directly, without the UL node of version 4, and the
// Supplier has a name but no ClientRegId. The namespaces are short urn names, so a reader that
// insists on the fsrar.ru addresses would find nothing. Values are irregular: the quantity 1,5 has
// a decimal comma, 12 шт has a unit after the number, the strength is 12%, the price 0.12346 has
// five decimals, and IsRetail ends in a space. Position 3 has neither InformA nor InformB, while
// positions 1 and 2 have both, so absent certificates are covered too.
inline constexpr char16_t kWaybillV1[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents xmlns:ns="urn:ns" xmlns:wb="urn:wb" xmlns:oref="urn:oref" xmlns:pref="urn:pref">
<ns:Owner><ns:FSRAR_ID>010000000435</ns:FSRAR_ID></ns:Owner>
<ns:Document><ns:WayBill>
<wb:Identity>WB-1</wb:Identity>
<wb:Header><wb:Type>WBInvoiceFromMe</wb:Type><wb:UnitType>Packed</wb:UnitType><wb:NUMBER>N-1</wb:NUMBER><wb:Date>2015-03-01</wb:Date>
<wb:Shipper><oref:ClientRegId>010000000435</oref:ClientRegId><oref:FullName>ООО Поставщик</oref:FullName><oref:INN>7701</oref:INN><oref:address><oref:Country>643</oref:Country><oref:City>Москва</oref:City></oref:address></wb:Shipper>
<wb:Consignee><oref:ClientRegId>030000000001</oref:ClientRegId><oref:FullName>Магазин</oref:FullName><oref:IsRetail>true </oref:IsRetail></wb:Consignee>
<wb:Supplier><oref:FullName>Без кода</oref:FullName></wb:Supplier>
</wb:Header>
<wb:Content>
<wb:Position><wb:Identity>1</wb:Identity><wb:Product><pref:FullName>Вино</pref:FullName><pref:AlcCode>A1</pref:AlcCode><pref:AlcVolume>12%</pref:AlcVolume><pref:Capacity>0.75</pref:Capacity><pref:ProductVCode>400</pref:ProductVCode><pref:ProductType>вино</pref:ProductType><pref:Producer><oref:ClientRegId>P1</oref:ClientRegId><oref:FullName>Винзавод</oref:FullName></pref:Producer></wb:Product><wb:Quantity>1,5</wb:Quantity><wb:Price>0.12346</wb:Price><wb:InformA><pref:RegId>A-1</pref:RegId></wb:InformA><wb:InformB><pref:InformBItem><pref:BRegId>B-1</pref:BRegId></pref:InformBItem></wb:InformB></wb:Position>
<wb:Position><wb:Identity>2</wb:Identity><wb:Product><pref:FullName>Коньяк</pref:FullName><pref:AlcCode>A2</pref:AlcCode></wb:Product><wb:Quantity>12 шт</wb:Quantity><wb:Price>10</wb:Price><wb:InformA><pref:RegId>A-2</pref:RegId></wb:InformA><wb:InformB><pref:InformBItem><pref:BRegId>B-2</pref:BRegId></pref:InformBItem></wb:InformB></wb:Position>
<wb:Position><wb:Identity>3</wb:Identity><wb:Product><pref:FullName>Ликёр</pref:FullName><pref:AlcCode>A3</pref:AlcCode></wb:Product><wb:Quantity>1</wb:Quantity><wb:Price>1</wb:Price></wb:Position>
</wb:Content>
</ns:WayBill></ns:Document></ns:Documents>)";

// Covers fewer positions than kWaybillV1 has and leaves one of its own without an Identity.
// B-NEW-1 can be matched to waybill position 1, whose old number is B-1; B-NEW-9 has nothing to be
// matched by, and waybill positions 2 and 3 have no entry here at all. There is also no Owner node
// and no Identity in the header, so a link to WB-1 cannot be found in the text itself. Adding an
// Identity to the second position would remove that case.
inline constexpr char16_t kCertificateV1[] =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<ns:Documents xmlns:ns="urn:ns" xmlns:wbr="urn:wbr">
<ns:Document><ns:TTNInformBReg>
<wbr:Header><wbr:WBRegId>TTN-1</wbr:WBRegId><wbr:EGAISFixNumber>F-1</wbr:EGAISFixNumber><wbr:EGAISFixDate>2015-03-02</wbr:EGAISFixDate></wbr:Header>
<wbr:Content><wbr:Position><wbr:Identity>1</wbr:Identity><wbr:InformBRegId>B-NEW-1</wbr:InformBRegId></wbr:Position><wbr:Position><wbr:InformBRegId>B-NEW-9</wbr:InformBRegId></wbr:Position></wbr:Content>
</ns:TTNInformBReg></ns:Document></ns:Documents>)";

}  // namespace tillon::cashier
