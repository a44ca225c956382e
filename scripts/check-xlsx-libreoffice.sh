#!/usr/bin/env bash
# Run by hand: LibreOffice as a third reader of the worksheets we write.
# python3-openpyxl writes a book of numbers, texts, Booleans, formulas,
# merges and sizes; bench_xlsx_sheet_cells loads it through our storage and
# saves a copy; LibreOffice converts the source and our copy to CSV, and the
# two must be equal. The million-cell package of the benchmark goes the
# same way. Installs libreoffice-calc-nogui when it is missing.
#   BUILD_DIR   release build folder with the benchmark (build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
command -v soffice >/dev/null || apt-get install -y -qq libreoffice-calc-nogui >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_xlsx_sheet_cells >/dev/null
tool="$build/bench/bench_xlsx_sheet_cells"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/source.xlsx" <<'EOF'
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Numbers'
rows = [['label', 2.5, True, '=B1*4', 1e-13], ['a & <b>', -7, False, '=SUM(B1:B2)', 'x']]
for row in rows:
    ws.append(row)
ws.merge_cells('A4:C5')
ws.column_dimensions['B'].width = 17.5
ws.row_dimensions[2].height = 30
wb.save(sys.argv[1])
EOF
"$tool" make "$work/cells.xlsx"

status=0
for name in source cells; do
  "$tool" save "$work/$name.xlsx" "$work/ours-$name.xlsx"
  mkdir -p "$work/csv-$name" "$work/csv-ours-$name"
  soffice --headless --convert-to csv --outdir "$work/csv-$name" "$work/$name.xlsx" >/dev/null 2>&1
  soffice --headless --convert-to csv --outdir "$work/csv-ours-$name" "$work/ours-$name.xlsx" >/dev/null 2>&1
  if cmp -s "$work/csv-$name/$name.csv" "$work/csv-ours-$name/ours-$name.csv"; then
    echo "$name: LibreOffice reads our copy with the same values"
  else
    echo "$name: LibreOffice reads our copy differently:"
    diff "$work/csv-$name/$name.csv" "$work/csv-ours-$name/ours-$name.csv" | head -20
    status=1
  fi
done
exit $status
