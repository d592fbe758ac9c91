#!/usr/bin/env python3
"""Writes the GS1 AI table (GS1Table.inc) from GS1's Barcode Syntax
Dictionary and the ISO 3166 / ISO 4217 codes of Debian's iso-codes, so that a
new revision of the dictionary is one file. Run by CMake at build time.

  generate_gs1_table.py DICTIONARY ISO3166_JSON ISO4217_JSON OUTPUT
"""
import json
import os
import re
import sys

# Fixed sizes of the rows in GS1.h; a revision that needs more says so here.
MAX_COMPONENTS = 5
MAX_LINTERS = 3
MAX_REQ = 2
MAX_EX = 2

# The linters GS1.cpp implements, by their names in the dictionary.
LINTERS = {
    'couponcode': 'glCouponCode', 'couponposoffer': 'glCouponPosOffer', 'csum': 'glCsum',
    'csumalpha': 'glCsumAlpha', 'gcppos1': 'glGcpPos1', 'gcppos2': 'glGcpPos2',
    'hasnondigit': 'glHasNonDigit', 'hh': 'glHh', 'hhmi': 'glHhMi', 'hyphen': 'glHyphen',
    'iban': 'glIban', 'importeridx': 'glImporterIdx', 'iso3166': 'glIso3166',
    'iso3166999': 'glIso3166999', 'iso3166alpha2': 'glIso3166Alpha2', 'iso4217': 'glIso4217',
    'iso5218': 'glIso5218', 'latitude': 'glLatitude', 'longitude': 'glLongitude',
    'mediatype': 'glMediaType', 'mi': 'glMi', 'nonzero': 'glNonZero',
    'nozeroprefix': 'glNoZeroPrefix', 'packagetype': 'glPackageType', 'pcenc': 'glPcEnc',
    'pieceoftotal': 'glPieceOfTotal', 'posinseqslash': 'glPosInSeqSlash', 'ss': 'glSs',
    'winding': 'glWinding', 'yesno': 'glYesNo', 'yymmd0': 'glYyMmD0', 'yymmdd': 'glYyMmDd',
    'yyyymmdd': 'glYyyyMmDd', 'zero': 'glZero',
}
SETS = {'N': 'gsN', 'X': 'gsX', 'Y': 'gsY', 'Z': 'gsZ'}


def fail(line_number, message):
    sys.exit(f'gs1-syntax-dictionary.txt:{line_number}: {message}')


def component(text, line_number):
    optional = text.startswith('[')
    m = re.fullmatch(r'\[?([NXYZ])(\.\.)?(\d+)\]?((?:,\w+)*)', text)
    if not m:
        fail(line_number, f'cannot read component {text!r}')
    kind, variable, length, linters = m.groups()
    names = [n for n in linters.split(',') if n]
    if len(names) > MAX_LINTERS:
        fail(line_number, f'more than {MAX_LINTERS} linters: raise kGS1MaxLinters')
    for n in names:
        if n not in LINTERS:
            fail(line_number, f'linter {n!r} has no implementation in GS1.cpp')
    low = 1 if variable else int(length)
    linters = ', '.join(LINTERS[n] for n in names)
    return (f'{{{SETS[kind]}, {low}, {int(length)}, {"true" if optional else "false"}, '
            f'{{{linters}}}}}')


def cstring(text):
    return 'nullptr' if text is None else '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def rows(path):
    out = []
    for number, raw in enumerate(open(path, encoding='utf-8'), 1):
        line = raw.rstrip('\n')
        if not line.strip() or line.lstrip().startswith('#'):
            continue
        body, _, title = line.partition('#')
        tokens = body.split()
        ais = tokens.pop(0)
        first, _, last = ais.partition('-')
        last = last or first
        flags = ''
        if tokens and re.fullmatch(r'[*?!"$%&\'()+,\-./:;<=>@\[\\\]^_`{|}~]+', tokens[0]):
            flags = tokens.pop(0)
        components, req, ex, dlkey = [], [], [], None
        for t in tokens:
            if t.startswith('req='):
                req.append(t[4:])
            elif t.startswith('ex='):
                ex.append(t[3:])
            elif t == 'dlpkey':
                dlkey = ''
            elif t.startswith('dlpkey='):
                dlkey = t[7:]
            elif re.match(r'\[?[NXYZ]', t):
                components.append(component(t, number))
            else:
                fail(number, f'unknown attribute {t!r}')
        if len(components) > MAX_COMPONENTS or len(req) > MAX_REQ or len(ex) > MAX_EX:
            fail(number, 'a row larger than GS1.h allows')
        out.append('    {%s, %s, %s, %s, {{%s}}, {%s}, {%s}, %s, %s},' % (
            cstring(first), cstring(last), 'true' if '*' in flags else 'false',
            'true' if '?' in flags else 'false', ', '.join(components),
            ', '.join(cstring(r) for r in req), ', '.join(cstring(e) for e in ex),
            cstring(dlkey), cstring(title.strip())))
    return out


def main():
    dictionary, iso3166, iso4217, output = sys.argv[1:5]
    countries = json.load(open(iso3166, encoding='utf-8'))['3166-1']
    currencies = json.load(open(iso4217, encoding='utf-8'))['4217']
    numeric = sorted({int(c['numeric']) for c in countries})
    alpha2 = sorted({c['alpha_2'] for c in countries})
    money = sorted({int(c['numeric']) for c in currencies if 'numeric' in c})
    text = ['// Generated from gs1-syntax-dictionary.txt and iso-codes by',
            '// qrcode/gs1/generate_gs1_table.py at build time: do not edit.',
            'constexpr TGS1AI kAIs[] = {']
    text += rows(dictionary)
    text += ['};', '',
             'constexpr uint16_t kISO3166Numeric[] = {' + ', '.join(map(str, numeric)) + '};',
             'constexpr char kISO3166Alpha2[][3] = {' + ', '.join(cstring(a) for a in alpha2) + '};',
             'constexpr uint16_t kISO4217Numeric[] = {' + ', '.join(map(str, money)) + '};', '']
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, 'w', encoding='utf-8') as f:
        f.write('\n'.join(text))


main()
