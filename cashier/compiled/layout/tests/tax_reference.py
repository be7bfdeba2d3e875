"""The taxes of a check in exact decimals, for the layout tests to agree with.

Reads the checks that the test computed (JSON on stdin) and prints "N checks agree", or the first
check that does not. Amounts are fixed-point with four decimals, each quotient rounded half to
even; the configuration rounds money to kopecks, halves away from zero.
"""
import json
import sys
from collections import OrderedDict
from decimal import Decimal, ROUND_HALF_EVEN, ROUND_HALF_UP

FOUR = Decimal("0.0001")
TWO = Decimal("0.01")


def quotient(numerator, denominator):
    return (numerator / denominator).quantize(FOUR, rounding=ROUND_HALF_EVEN)


def round_sum(value):
    return value.quantize(TWO, rounding=ROUND_HALF_UP)


def included_tax(amount, rate):
    return round_sum(quotient(amount * rate, 100 + rate))


def add_group(rows, line, amount, discount):
    for tax in line["taxes"]:
        key = (line["group"], tax["code"], line["section"])
        row = rows.setdefault(key, [Decimal(0)] * 4)
        rate = Decimal(tax["rate"])
        amount_tax, discount_tax = included_tax(amount, rate), included_tax(discount, rate)
        for i, value in enumerate((amount, amount_tax, discount, discount_tax)):
            row[i] += value
        amount -= amount_tax
        discount -= discount_tax


def expected(check):
    rows = OrderedDict()
    lines = check["lines"]
    sums = [Decimal(line["sum"]) for line in lines]
    for line, amount in zip(lines, sums):
        add_group(rows, line, amount, Decimal(0))
    discount = round_sum(Decimal(check["discount"]))
    weighted = sum(sums)
    if discount != 0 and weighted != 0:
        shares = [round_sum(quotient(amount * discount, weighted)) for amount in sums]
        shares[-1] += discount - sum(shares)
        for line, share in zip(lines, shares):
            add_group(rows, line, -share, share)
    return rows


def main():
    checks = json.load(sys.stdin)
    for number, check in enumerate(checks):
        want = expected(check)
        got = OrderedDict()
        for row in check["rows"]:
            key = (row["group"], row["code"], row["section"])
            got[key] = [Decimal(row[name]) for name in ("sum", "tax", "discount", "discount_tax")]
        if got != want:
            print(f"check {number}: expected {dict(want)}, got {dict(got)}")
            return 1
    print(f"{len(checks)} checks agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
