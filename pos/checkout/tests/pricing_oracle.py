#!/usr/bin/env python3
"""Independent reference for the pricing rules, written from the rules themselves.

Reads cases from the file named first, one per line, fields separated by "|", texts hex-encoded;
writes one outcome per line to the file named second:
  D value disc                      discounted value (no validity check)
  V disc                            validity: 1 or 0
  T value rate                      tax-exclusive tax
  I amount rate inclusive           tax with the inclusive flag (a leading "E" dropped)
  L price qty disc rate exrate incl exempt   line: DiscAmt TaxAmt ExemptedTaxAmt DiscountedPrice FinalPrice
Amounts are raw four-decimal integers. Outcomes: "OK <raw>..." or "ERR <kind>".
"""
import math
import re
import sys
from decimal import Decimal, ROUND_HALF_EVEN, localcontext

INT64 = 2**63
NUMBER = re.compile(r'^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$')


class Fail(Exception):
    def __init__(self, kind):
        self.kind = kind


def blank(c):
    return ord(c) <= 32


def trim(s):
    a, b = 0, len(s)
    while a < b and blank(s[a]):
        a += 1
    while b > a and blank(s[b - 1]):
        b -= 1
    return s[a:b]


def parse(text, kind):
    """A number to raw four decimals, halves to even; Fail(kind) when it is not one."""
    t = trim(text)
    if not NUMBER.match(t):
        raise Fail(kind)
    with localcontext() as ctx:
        ctx.prec = 80
        raw = (Decimal(t) * 10000).quantize(Decimal(1), rounding=ROUND_HALF_EVEN)
    raw = int(raw)
    if raw >= INT64 or raw < -INT64:
        raise Fail(kind)
    return raw


def check(raw):
    if raw >= INT64 or raw < -INT64:
        raise Fail('OVERFLOW')
    return raw


def div_even(n, d):
    with localcontext() as ctx:
        ctx.prec = 80
        return int((Decimal(n) / Decimal(d)).quantize(Decimal(1), rounding=ROUND_HALF_EVEN))


def percent_of(value, factor):
    return check(div_even(div_even(value * factor, 10000), 100))


def round_to_cents(raw):
    q = (raw / 10000.0) / 0.01
    q += -0.5 if q < 0 else 0.5
    return check(round(math.trunc(q) * 0.01 * 10000.0))


def split(text):
    """Parts of a discount text: "&"/"+" and blank runs separate, quoted parts lose their quotes."""
    s = trim(trim(text).replace('+', '&'))
    parts = []
    i = 0
    while i < len(s):
        if s[i] == '"':
            i += 1
            buf = ''
            while i < len(s):
                if s[i] == '"':
                    if i + 1 < len(s) and s[i + 1] == '"':
                        buf += '"'
                        i += 2
                        continue
                    i += 1
                    break
                buf += s[i]
                i += 1
            parts.append(buf)
        else:
            j = i
            while j < len(s) and not blank(s[j]) and s[j] != '&':
                j += 1
            parts.append(s[i:j])
            i = j
        while i < len(s) and blank(s[i]):
            i += 1
        if i < len(s) and s[i] == '&':
            if i == len(s) - 1:
                parts.append('')
            i += 1
            while i < len(s) and blank(s[i]):
                i += 1
    return parts


def strip_percent(part):
    part = trim(part)
    if part.endswith('%'):
        return True, trim(part[:-1])
    return False, part


def valid(text):
    if trim(text) == '':
        return True
    for p in split(text):
        _, rest = strip_percent(p)
        try:
            parse(rest, 'X')
        except Fail:
            return False
    return True


def discounted(value, text):
    for p in split(text):
        pct, rest = strip_percent(p)
        n = parse(rest, 'CONVERT')
        if pct:
            value = percent_of(value, check(1000000 - n))
        else:
            value = check(value - n)
    return round_to_cents(value)


def tax_exclusive(value, rate):
    if trim(rate) == '':
        return 0
    for p in split(rate):
        pct, rest = strip_percent(p)
        n = parse(rest, 'FORMAT')
        value = percent_of(value, n) if pct else n
    return value


def tax_flag(amount, rate, inclusive):
    if rate.startswith('E'):
        rate = rate[1:]
    if trim(rate) == '':
        return 0
    if not inclusive:
        return tax_exclusive(amount, rate)
    first = trim(trim(rate.replace('+', '&')).split('&')[0])
    pct, rest = strip_percent(first)
    r = parse(rest, 'FORMAT')
    if not pct:
        return r
    try:
        net = round(amount / (r / 100.0 + 10000.0) * 10000.0)
    except (ZeroDivisionError, OverflowError, ValueError):
        raise Fail('OVERFLOW')
    return check(amount - check(net))


def line(price, qty, disc, rate, exrate, incl, exempt):
    amount = check(div_even(price * qty, 10000))
    if not valid(disc):
        raise Fail('INVALID')
    disc_price = discounted(amount, disc)
    disc_amt = 0 if disc == '' else round_to_cents(check(amount - disc_price))
    tax = round_to_cents(tax_flag(disc_price, exrate, False) if exempt else tax_flag(disc_price, rate, incl))
    tax_amt, ex_amt = (0, tax) if exempt else (tax, 0)
    net = disc_price if (not incl or exempt) else check(disc_price - tax)
    return [disc_amt, tax_amt, ex_amt, net, check(net + tax_amt)]


def run(fields):
    kind = fields[0]
    text = lambda k: bytes.fromhex(fields[k]).decode('utf-8')
    if kind == 'D':
        return [discounted(int(fields[1]), text(2))]
    if kind == 'V':
        return [1 if valid(text(1)) else 0]
    if kind == 'T':
        return [tax_exclusive(int(fields[1]), text(2))]
    if kind == 'I':
        return [tax_flag(int(fields[1]), text(2), fields[3] == '1')]
    if kind == 'L':
        return line(int(fields[1]), int(fields[2]), text(3), text(4), text(5), fields[6] == '1', fields[7] == '1')
    raise ValueError(kind)


def main():
    with open(sys.argv[1], encoding='ascii') as src, open(sys.argv[2], 'w', encoding='ascii') as out:
        for raw in src:
            try:
                out.write('OK ' + ' '.join(str(v) for v in run(raw.rstrip('\n').split('|'))) + '\n')
            except Fail as f:
                out.write('ERR ' + f.kind + '\n')


main()
