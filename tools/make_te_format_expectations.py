#!/usr/bin/env python3
"""Writes libs/s57/draw/testdata/te_format_expectations.txt: numeric TE conversions as Python's %
operator formats them, for the text-format tests to compare with. Run once; commit the result.

Each line: kind (i for an integer attribute, f for a float one), the format, the stored value text and
the expected text, separated by tabs. Conversions without "l" take the value in single precision, as
the drawing does; F and G are f and g with trailing zeros and then the point trimmed; widths and
precisions above 64 are cut to 64. Left out are the cases where Python's % and C's printf differ (the
zero flag together with an integer precision, a zero precision on the integer 0).
"""
import os
import re
import struct

CAP = 64


def single(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def capped(fmt):
    def cap(m):
        digits = m.group()
        zeros = len(digits) - len(digits.lstrip('0'))
        value = int(digits)
        return '0' * zeros + str(CAP) if value > CAP else digits
    return re.sub(r'\d+', cap, fmt)


def python_format(fmt, value):
    body = capped(fmt).replace('l', '')
    letter = body[-1]
    trimmed = letter in 'FG'
    body = body[:-1] + letter.lower()
    text = body % value
    if trimmed and '.' in text:
        text = text.rstrip('0').rstrip('.')
    return text


rows = []
ints = ['0', '1', '-1', '42', '-42', '7', '2147483647', '-2147483648', '1000000', '123456789']
int_formats = ['%d', '%i', '%ld', '%5d', '%05d', '%1d', '%.3d', '%8.3d', '%12d', '%012d', '%99d', '%064d']
for fmt in int_formats:
    for v in ints:
        rows.append(('i', fmt, v, python_format(fmt, int(v))))

doubles = ['0', '1', '-1', '0.5', '1.5', '2.5', '-2.5', '3.0', '2.50', '12.34', '-12.34', '99.95', '0.125',
           '123456.789', '0.000123', '1e-05', '1e20', '-1e20', '1e300', '3.14159265358979', '0.1', '1023.999']
double_formats = ['%f', '%lf', '%.0f', '%.0lf', '%.1f', '%.1lf', '%5.1f', '%5.1lf', '%05.1lf', '%03.0lf',
                  '%10.3lf', '%.2lf', '%.12lf', '%.99lf', '%g', '%lg', '%.3g', '%.0g', '%10g', '%010.4g',
                  '%.17g', '%F', '%lF', '%5.1F', '%5.2F', '%5.2lF', '%.3F', '%G', '%.2G', '%8.3G', '%d']
for fmt in double_formats:
    for v in doubles:
        value = float(v)
        letter = fmt[-1]
        if letter == 'd':
            if abs(value) >= 2147483648:
                continue
            rows.append(('f', fmt, v, python_format(fmt, int(value))))
            continue
        if 'l' not in fmt and letter in 'fF':
            value = single(value)
            if value in (float('inf'), float('-inf')):
                continue
        rows.append(('f', fmt, v, python_format(fmt, value)))

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, '..', 'libs', 's57', 'draw', 'testdata', 'te_format_expectations.txt')
with open(out, 'w', encoding='utf-8', newline='\n') as f:
    f.write('# Made by tools/make_te_format_expectations.py with Python %s formatting; do not edit.\n' % '%')
    for row in rows:
        f.write('\t'.join(row) + '\n')
print(len(rows), 'rows written to', os.path.normpath(out))
