#!/usr/bin/env bash
# Compares ellipsoid-check as built from this tree with the one of an
# earlier revision, on generated documents and on damaged copies of them:
# the status, every diagnostic line and the summary must be the same.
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
  "$gen" "$stacks" "$slices" "$prefix" >"$corpus/$stacks-$slices.scene"
done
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
