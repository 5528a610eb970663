#!/usr/bin/env python3
# One-off: turns the asset survey's object table into game/assets/objects.json.
# After that the JSON is the source of truth; run this again only to start over.
#   survey_to_json.py <objects.tsv> <objects.json>
import csv, json, re, sys

rows = list(csv.DictReader(open(sys.argv[1]), delimiter='\t'))
taken = {}      # index -> name
index_of = {}
ranged, unknown = [], []
for r in rows:
    name, idx = r['name'], r['index']
    if re.fullmatch(r'\d+', idx):
        i = int(idx)
        if i in taken:      # an alias of the object already on this index
            index_of[name] = i
            continue
        taken[i] = name
        index_of[name] = i
    elif '..' in idx:
        lo, hi = idx.split('..')
        lo, hi = int(lo), (int(hi) if hi != '?' else 1 << 30)
        ranged.append((name.lower(), name, lo, hi))
    elif not name.startswith('('):   # unnamed kinds take placeholder slots
        unknown.append(name)

# Names within a range: case-insensitive name order, first free index.
for _, name, lo, hi in sorted(ranged):
    i = lo
    while i in taken:
        i += 1
    if i > hi:
        sys.exit(f'no free index for {name} in {lo}..{hi}')
    taken[i] = name
    index_of[name] = i

# Names that fit nowhere in the order go after the highest index; the three
# names of the threat marker share one.
nxt = max(taken) + 1
threat = ['oPendingSpawn', 'oThreatMarker', 'oWaveHold']
for name in sorted(unknown, key=str.lower):
    if name in threat and name != threat[0]:
        continue
    taken[nxt] = name
    index_of[name] = nxt
    nxt += 1
for t in threat[1:]:
    index_of[t] = index_of[threat[0]]

by_name = {r['name']: r for r in rows}
aliases = {}
for name, i in index_of.items():
    if taken[i] != name:
        aliases.setdefault(taken[i], []).append(name)

objects = []
for i in range(max(taken) + 1):
    if i not in taken:
        objects.append({'index': i, 'name': f'oPlaceholder{i}', 'note': 'event-less placeholder: nothing in the game names this index'})
        continue
    name = taken[i]
    r = by_name[name]
    if name.startswith('('):   # a kind with an index but no name
        name = f'oUnnamed{i}'
    o = {'index': i, 'name': name}
    if name in aliases:
        o['aliases'] = sorted(aliases[name])
    parent = r['parent']
    if parent and parent not in ('(none stated)', 'OPEN') and parent in by_name:
        o['parent'] = parent
    elif parent == 'OPEN':
        o['note'] = 'parent left open: none chosen yet'
    depth = next((v for k, v in r.items() if k.startswith('default_depth')), '')
    if depth:
        o['depth'] = int(float(depth))
    if r['flags'].startswith('persistent'):
        o['persistent'] = True
    src = r['index_source']
    if not src.startswith('spec'):   # the survey's word for an index it states outright
        o['index_rule'] = 'alphabetical' if '..' in r['index'] or src.startswith('derived') else 'after the named objects'
    o['events'] = []
    objects.append(o)

json.dump({'objects': objects}, open(sys.argv[2], 'w'), indent=1)
print(len(objects), 'objects,', len(rows), 'names')
