#!/usr/bin/env bash
# Peak memory (the maximum resident set, /usr/bin/time -v) of printing and reading back
# large jobs as a user does, against the aim of 100 MB whatever the job, in one run:
# an A1 plan (CAD line work, hatched and filled rooms, labels) printed by `zuntpdf print`
# in vector and raster mode at 300 dpi, and a 36 x 120 inch banner in raster mode at
# 600 dpi (a job of about 4.6 GB), each job then dumped by `zunthost decode` and drawn
# back by `zunthost render`; and the sample PDF at 600 dpi in raster mode, whose second page
# uses transparency and goes as one picture MuPDF draws whole (the front end's own
# picture: not yet bounded). Each figure is shown beside the job's size (peak / job).
# The PDFs are written by this script; the machine and the jobs live under a temporary
# folder removed at the end. Built with the bench preset (Release; sanitizer builds'
# memory means nothing):
#   bench/memory.sh [BUILD_DIR]        (default build/bench, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/bench}"
if [[ ! -x "$build/tools/zuntpdf/zuntpdf" || ! -f "$build/samples/sample.pdf" ]]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j 4 --target zunthost zuntpdf zuntgr zuntui zuntexc zuntspl sample_pdf
fi
host="$PWD/$build/tools/zunthost/zunthost"
pdf="$PWD/$build/tools/zuntpdf/zuntpdf"
work="$(mktemp -d "${TMPDIR:-/tmp}/zunt-memory.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$build/samples/sample.pdf" "$work/sample.pdf"
export ZUNT_MACHINE="$work/machine"
export ZUNT_MODULE_PATH="${ZUNT_MODULE_PATH:-$PWD/$build/modules}"
"$host" create >/dev/null
"$host" install >/dev/null

# The two documents, as PDF 1.4 with one content stream a page.
python3 - "$work" <<'PY'
import sys, zlib
out = sys.argv[1]

def pdf(path, width_pt, height_pt, content):
    data = zlib.compress(content.encode())
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> >> >>" % (width_pt, height_pt)).encode(),
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    body = b"%PDF-1.4\n"
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        body += b"%010d 00000 n \n" % off
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    open(path, "wb").write(body)

# A1 landscape plan: a 10 mm grid in light grey, walls, hatched and filled rooms, labels.
w, h = 2384, 1684
c = ["0.8 G 0.25 w"]
for x in range(0, w, 28): c.append("%d 0 m %d %d l S" % (x, x, h))
for y in range(0, h, 28): c.append("0 %d m %d %d l S" % (y, w, y))
c.append("0 G 3 w")
for i in range(12):
    for j in range(8):
        x, y = 120 + i * 180, 120 + j * 180
        c.append("%d %d 160 160 re S" % (x, y))
        if (i + j) % 3 == 0:
            c.append("q 0.95 0.9 0.6 rg %d %d 160 160 re f Q" % (x, y))
        elif (i + j) % 3 == 1:
            c.append("q 0.3 w %d %d 160 160 re W n" % (x, y))
            for k in range(-160, 160, 8): c.append("%d %d m %d %d l S" % (x + k, y, x + k + 160, y + 160))
            c.append("Q")
        c.append("BT /F1 14 Tf %d %d Td (Room %d.%d) Tj ET" % (x + 10, y + 140, i, j))
pdf(out + "/plan-a1.pdf", w, h, "\n".join(c))

# A 36 x 120 inch banner: colour bands, a large circle of Beziers, lettering.
w, h = 36 * 72, 120 * 72
c = []
for i in range(40):
    c.append("%.2f %.2f %.2f rg 0 %d %d 216 re f" % ((i * 37 % 100) / 100, (i * 53 % 100) / 100, (i * 71 % 100) / 100, i * 216, w))
c.append("1 1 1 rg 1296 4320 m 1296 5035 716 5616 0 5616 c 0 3024 l f")
c.append("0 g BT /F1 400 Tf 200 7000 Td (BANNER) Tj ET")
pdf(out + "/banner.pdf", w, h, "\n".join(c))
PY

# Runs a command under /usr/bin/time -v: its output in $work/out, its peak in MB in $peak.
run() {
  /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time")
}
rows=()
figure() {  # what, job bytes, peak MB
  local ratio
  ratio=$(awk -v p="$3" -v j="$2" 'BEGIN { printf "%.3f", p * 1048576 / j }')
  local aim
  aim=$(awk -v p="$3" 'BEGIN { print (p < 100 ? "met" : "NOT met") }')
  rows+=("$(printf '%-44s %10.1f MB %9.1f MB %8s %8.2fx  %s' "$1" "$(awk -v j="$2" 'BEGIN { print j / 1048576 }')" "$3" "$ratio" "$(awk -v p="$3" 'BEGIN { print p / 100 }')" "$aim")")
}
job_of() { sed -n 's/^Job file: \(.*\) (\([0-9]*\) bytes)$/\1 \2/p' "$work/out"; }

for job in "plan-a1.pdf --dpi 300|A1 plan, vector, 300 dpi" "plan-a1.pdf --raster --dpi 300|A1 plan, raster, 300 dpi" \
           "banner.pdf --raster --dpi 600|36 x 120 in banner, raster, 600 dpi" \
           "sample.pdf --raster --dpi 600|sample PDF (transparency), raster, 600 dpi"; do
  args="${job%%|*}" name="${job#*|}"
  # shellcheck disable=SC2086
  run "$pdf" print "$work"/$args
  read -r file bytes < <(job_of)
  figure "zuntpdf print: $name" "$bytes" "$peak"
  run "$host" decode "$file"
  figure "zunthost decode of it" "$bytes" "$peak"
  run "$host" render "$file" --out "$work/pictures"
  figure "zunthost render of it" "$bytes" "$peak"
  rm -f "$file" "$work"/pictures/*
done

printf '%-44s %13s %12s %8s %9s\n' "" "job" "peak" "peak/job" "peak/aim"
printf '%s\n' "${rows[@]}"
echo "(aim: a peak under 100 MB for any job; peak/aim below 1 meets it)"
