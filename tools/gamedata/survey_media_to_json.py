#!/usr/bin/env python3
# One-off: turns the asset survey's sprite and sound tables into
# game/assets/sprites.json and game/assets/sounds.json. After that the JSON is
# the source of truth; run this again only to start over.
#   survey_media_to_json.py <sprites.tsv> <sounds.tsv> <out folder>
import csv, json, re, sys

csv.field_size_limit(1 << 24)


def rows(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return list(csv.reader(f, delimiter='\t'))[1:]


def role(roles):
    # The first plain phrase of the extracted roles (no code fragments).
    parts = [p.strip() for p in roles.split('|') if p.strip()]
    for p in parts:
        if '`' not in p and len(p) >= 8:
            return p
    return parts[0].replace('`', '') if parts else ''


sprites = []
named = []
for r in rows(sys.argv[1]):
    idx, roles, detail = r[0], r[1], r[4] if len(r) > 4 else ''
    m = re.match(r'named sprite (\w+)', roles)
    if not re.fullmatch(r'\d+', idx):
        if m:
            named.append(m.group(1))
        continue
    i = int(idx)
    s = {'index': i, 'role': role(roles)}
    text = roles + ' ' + detail
    frames = 1
    if re.search(r'per rarity|frame = `rarity`|`image_index` = the \w+\'s `rarity`', text):
        frames = 3   # one frame per rarity (0, 1, 2)
    for n in re.findall(r'(?:[^-]\bframe|`image_index` =) (\d+)\b', text):
        frames = max(frames, int(n) + 1)
    if i == 399:   # its snippet is shared with sprite 874, whose frame 1 is drawn
        frames = 1
    if frames > 1:
        s['frames'] = frames
    if i == 1261:   # the plate: three parts side by side, all 116 high
        s.update({'width': 1200, 'height': 116, 'nine_slice': [100, 0, 100, 0],
                  'note': 'left cap 0-100, middle 100-1100, right cap 1100-1200'})
    sprites.append(s)
# Names without an index follow the highest named index, in name order.
nxt = 1348
for name in sorted(named, key=str.lower):
    sprites.append({'index': nxt, 'name': name, 'role': 'HUD sprite named by the game code',
                    'index_rule': 'after the indexed sprites'})
    nxt += 1
sprites.sort(key=lambda s: s['index'])

music = {231, 232, 244, 274, 277, 279} | set(range(233, 290))
sounds = []
for r in rows(sys.argv[2]):
    if not re.fullmatch(r'\d+', r[0]):
        continue
    i = int(r[0])
    text = r[1] + ' ' + (r[4] if len(r) > 4 else '')
    s = {'index': i, 'role': role(r[1])}
    if i in music and re.search(r'music|track|playlist|song|BGM|bgm', text):
        s['kind'] = 'music'
    sounds.append(s)
sounds.sort(key=lambda s: s['index'])

out = sys.argv[3]
json.dump({'sprites': sprites}, open(out + '/sprites.json', 'w'), indent=1, ensure_ascii=False)
json.dump({'sounds': sounds}, open(out + '/sounds.json', 'w'), indent=1, ensure_ascii=False)
print(len(sprites), 'sprites,', len(sounds), 'sounds')
