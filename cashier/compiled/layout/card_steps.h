// The card and reason tags that the top and bottom blocks and the advertising block fill alike.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// "<ДисконтнаяКарта.Код>" and the seven other tags of the loyalty card, with its accumulation,
// bonuses and check count as this check changes them while it is being registered.
void FillLoyaltyCardTags(QString& text, const Register& kkm, const Value& form);
// "<ДБКарта.Код>" and "<ДБКарта.СуммаБонусов>": the discount-bonus card's track and what is left of
// its bonuses after the check's payments with them.
void FillBonusCardTags(QString& text, const Value& form);
// "<КодПричиныВнесенияВыплаты>" and "<ПричинаВнесенияВыплаты>".
void FillReasonTags(QString& text, const Register& kkm);

// Both blocks' "ДФ=dd.MM.yy" and "ДФ=HH:mm" of the computer's time now, each taken afresh.
Value ComputerTime();

}  // namespace tillon::cashier
