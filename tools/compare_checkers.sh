#!/usr/bin/env bash
# Compares ellipsoid-check as built from this tree with the one of an
# earlier revision, on generated documents and on damaged and edited
# copies of them: the status, every diagnostic line and the summary must
# be the same.
#   tools/compare_checkers.sh REVISION [DAMAGED_PER_DOCUMENT]
# Prints each difference; exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
revision=${1:?usage: tools/compare_checkers.sh REVISION [DAMAGED_PER_DOCUMENT]}
per_document=${2:-100}
work=build/compare
old_tree=$work/old-tree
mkdir -p "$work"

cmake --preset release >/dev/null && cmake --build build/release -j 8 >/dev/null
new=build/release/ellipsoid-check
gen=build/release/ellipsoid-gen
if [ ! -x "$old_tree/build/ellipsoid-check" ] || [ "$(cat "$work/old-revision" 2>/dev/null)" != "$revision" ]; then
  rm -rf "$old_tree"
  git worktree add --force --detach "$old_tree" "$revision" >/dev/null
  cmake -S "$old_tree" -B "$old_tree/build" -DCMAKE_BUILD_TYPE=Release -DELLIPSOID_BUILD_TESTS=OFF >/dev/null
  cmake --build "$old_tree/build" -j 8 --target ellipsoid-check >/dev/null
  echo "$revision" >"$work/old-revision"
fi
old=$old_tree/build/ellipsoid-check

corpus=$work/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
for size in "2 3 ball" "3 4 ball" "5 9 my body" "8 16 e" "2 3 x"; do
  read -r stacks slices prefix <<<"$size"
  "$gen" "$stacks" "$slices" "$prefix" >"$corpus/$stacks-$slices-${prefix// /-}.scene"
done
# Documents of many pieces, lexed on several threads, and a scene of two
# bodies, for the edits of the blocks the lexers take whole.
big=$work/big
rm -rf "$big" && mkdir -p "$big"
"$gen" 40 60 big >"$big/40-60.scene"
"$gen" 3 4 ball >"$work/ball.part" && "$gen" 4 5 moon >"$work/moon.part"
build/release/ellipsoid-merge "$work/ball.part" "$work/moon.part" >"$big/scene.scene"
# Damaged copies: one line dropped, doubled or cut, a byte changed, two
# lines swapped; chosen by a fixed seed so that runs repeat.
python3 - "$corpus" "$per_document" <<'PY'
import os, random, sys
corpus, per = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
for name in sorted(os.listdir(corpus)):
    lines = open(os.path.join(corpus, name), 'rb').read().split(b'\n')
    for k in range(per):
        l = list(lines)
        i = rng.randrange(len(l))
        kind = rng.randrange(6)
        if kind == 0:
            del l[i]
        elif kind == 1:
            l.insert(i, l[i])
        elif kind == 2:
            l[i] = l[i][: rng.randrange(len(l[i]) + 1)]
        elif kind == 3 and l[i]:
            j = rng.randrange(len(l[i]))
            l[i] = l[i][:j] + bytes([rng.choice(b'{}()"#,.-+*/|x0123456789aAeE \t')]) + l[i][j + 1:]
        elif kind == 4:
            j = rng.randrange(len(l))
            l[i], l[j] = l[j], l[i]
        else:
            l[i] = l[i].replace(b'1', b'-1', 1).replace(b'0.2', b'0', 1)
        open(os.path.join(corpus, '%s.damaged-%03d' % (name, k)), 'wb').write(b'\n'.join(l))
PY
# Edited copies, with edits that land inside the blocks the lexers take
# whole: a number or a name's node changed (the block still fits its
# stencil), a block doubled, moved or dropped, its spacing changed, or a
# few of these at once. Its own seed, so that the copies above stay as
# they were.
python3 - "$corpus" "$big" "$per_document" <<'PY'
import os, random, re, sys
corpus, big, per = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(2)
heads = re.compile(rb'^(object|connection|\tvariable vector|\tvertex|\ttriangle)\n\t?\{\n', re.M)
number = re.compile(rb'(?<=\* )-?[0-9]+\.[0-9]+(?= \*)')
tail = re.compile(rb'(?<=[ "])(vx )?([0-9]+_[0-9]+|end1|end2|center)(?=["-])')
numbers = [b'0', b'-0.000000', b'1e308', b'2.5e-320', b'12.5', b'-3', b'1e-5', b'0.5e', b'7x']
def block_spans(t):
    spans = []
    for m in heads.finditer(t):
        close = b'\n\t}\n' if m.group(1).startswith(b'\t') else b'\n}\n'
        end = t.find(close, m.end())
        if end >= 0:
            spans.append((m.start(), end + len(close)))
    return spans
def edit(t):
    spans = block_spans(t)
    kind = rng.randrange(7)
    if kind == 0:
        found = list(number.finditer(t))
        m = rng.choice(found)
        return t[:m.start()] + rng.choice(numbers) + t[m.end():]
    if kind == 1:
        found = list(tail.finditer(t))
        m = rng.choice(found)
        nodes = [b'%d_%d' % (rng.randrange(12), rng.randrange(18)), b'999_0', b'end1', b'end2', b'center', b'01_2',
                 b'0_0x', b'%d_%d' % (rng.randrange(3), rng.randrange(4))]
        return t[:m.start(2)] + rng.choice(nodes) + t[m.end(2):]
    a, b = rng.choice(spans)
    if kind == 2:
        return t[:b] + t[a:b] + t[b:]
    if kind == 3:
        block = t[a:b]
        rest = t[:a] + t[b:]
        c, _ = rng.choice(block_spans(rest))
        return rest[:c] + block + rest[c:]
    if kind == 4:
        return t[:a] + t[b:]
    if kind == 5:
        inner = t[a:b]
        tabs = [i for i in range(len(inner)) if inner[i:i + 1] == b'\t']
        i = rng.choice(tabs)
        return t[:a] + inner[:i] + rng.choice([b' ', b'  ', b'\t ']) + inner[i + 1:] + t[b:]
    for _ in range(rng.randrange(2, 4)):
        t = edit(t)
    return t
for folder, count in ((corpus, per), (big, max(1, per // 5))):
    for name in sorted(n for n in os.listdir(folder) if n.endswith('.scene')):
        text = open(os.path.join(folder, name), 'rb').read()
        for k in range(count):
            open(os.path.join(corpus, '%s.edited-%03d' % (name, k)), 'wb').write(edit(text))
    if folder == big:
        for name in os.listdir(big):
            os.replace(os.path.join(big, name), os.path.join(corpus, name))
PY

differences=0
count=0
for doc in "$corpus"/*; do
  count=$((count + 1))
  set +e
  "$old" "$doc" >"$work/old.out" 2>"$work/old.err"
  old_status=$?
  "$new" "$doc" >"$work/new.out" 2>"$work/new.err"
  new_status=$?
  set -e
  if [ "$old_status" != "$new_status" ] || ! cmp -s "$work/old.out" "$work/new.out" ||
    ! cmp -s "$work/old.err" "$work/new.err"; then
    differences=$((differences + 1))
    echo "=== $doc: status $old_status -> $new_status"
    diff "$work/old.err" "$work/new.err" | head -n 6 || true
    diff "$work/old.out" "$work/new.out" | head -n 6 || true
  fi
done
echo "compared $count documents: $differences differ"
[ "$differences" -eq 0 ]
