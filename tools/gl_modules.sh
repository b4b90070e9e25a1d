#!/usr/bin/env bash
# What the software GL driver (llvmpipe) compiles before a scene's first frame, and how long
# each kind of module takes from its creation to the end of its compilation: fragment shaders
# ("fs"), vertex shaders ("draw_llvm_vs") and per-triangle set-up routines ("setup_variant_").
# Mesa's shader cache serves the first two; the set-up routines are compiled anew in every run,
# one per distinct set of inputs a fragment program reads.
#
#   tools/gl_modules.sh BINARY SCENE [SCRIPT]     (as root: it places perf probes in libLLVM)
#
# Needs perf, an X display in DISPLAY (e.g. Xvfb) and Debian's libLLVM-15.
set -euo pipefail
bin="$1"
scene="$2"
script=()
[ -n "${3:-}" ] && script=(--script "$3")
llvm="$(ldconfig -p | awk '/libLLVM-15.so.1 /{a = $NF} END {print a}')"
[ -n "$llvm" ] || { echo "no libLLVM-15.so.1 on this machine" >&2; exit 1; }
probes="$(perf probe -l 2>/dev/null || true)"
grep -q "probe_libLLVM:vmod" <<<"$probes" ||
  perf probe -q -x "$llvm" -a 'vmod=LLVMModuleCreateWithNameInContext name=+0(%di):string'
# perf cannot name a versioned C++ symbol: the probe goes on its address.
finalize="$(nm -D "$llvm" | awk '/ _ZN4llvm5MCJIT14finalizeObjectEv@@/{a = $1} END {print a}')"
[ -n "$finalize" ] || { echo "no MCJIT::finalizeObject in $llvm" >&2; exit 1; }
grep -q "probe_libLLVM:vfin__return" <<<"$probes" ||
  perf probe -q -x "$llvm" -a "vfin=0x$finalize%return"
data="$(mktemp)"
trap 'rm -f "$data"' EXIT
LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy VELTO_LOG_STDERR=0 \
  perf record -q -e probe_libLLVM:vmod -e probe_libLLVM:vfin__return -o "$data" \
  "$bin" --scene "$scene" --save :memory: --width 540 --height 960 --frames 1 "${script[@]}" 2>&1 >/dev/null |
  grep "first frame" || true
perf script -i "$data" -F time,event,trace 2>/dev/null | python3 -c '
import collections, re, sys
total, count, open_ = collections.defaultdict(float), collections.Counter(), None
for line in sys.stdin:
    parts = line.split()
    t = float(parts[0].rstrip(":")) * 1000
    if "vmod" in parts[1]:
        m = re.search(r"name=\"([a-z_]*?)[0-9]*(_variant)?[0-9]*\"", line)
        open_ = (m.group(1) if m else "?", t)
    elif open_:
        total[open_[0]] += t - open_[1]
        count[open_[0]] += 1
        open_ = None
for kind in sorted(total):
    print("%-16s %3d modules %7.1f ms" % (kind, count[kind], total[kind]))
'
