#!/bin/sh
# Rasterises the world map's land mask, resources/art/land_mask.txt, from the
# GSHHG shorelines (low resolution) that Debian packages for GMT. Run it once
# by hand; the build only reads the committed mask, so neither package is
# part of scripts/setup.
#   apt-get install gmt gmt-gshhg-low
#   tools/make_land_mask.sh [output]
# The mask is 504 x 252: longitude -180 to 180 left to right, latitude 90 to
# -90 top to bottom, 14 characters per 10 degrees. Each character is the
# majority of a 3 x 3 block of GMT's land test at the block's sample centres
# (lakes count as water, islands in lakes as land).
set -eu
out=$(realpath -m "${1:-$(dirname "$0")/../resources/art/land_mask.txt}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
gmt grdlandmask -R-180/180/-90/90 -I1512+n/756+n -r -Dl -Gmask.nc
gmt grd2xyz mask.nc -ZTLa > mask.txt
gmt_version=$(gmt --version)
gshhg_version=$(dpkg-query -W -f '${Version}' gmt-gshhg-low 2>/dev/null || echo unknown)
python3 - mask.txt "$out" "$gmt_version" "$gshhg_version" <<'PY'
import sys
src, out, gmt_version, gshhg_version = sys.argv[1:5]
W, H, K = 504, 252, 3
values = [v.strip() == "1" for v in open(src) if v.strip()]
assert len(values) == W * K * H * K, len(values)
rows = []
for r in range(H):
    line = []
    for c in range(W):
        land = sum(values[(r * K + dy) * W * K + c * K + dx] for dy in range(K) for dx in range(K))
        line.append("#" if land * 2 > K * K else ".")
    rows.append("".join(line))
with open(out, "w") as f:
    f.write("% World map land mask: 504 columns x 252 rows, '#' land, '.' water.\n")
    f.write("% Longitude -180 to 180 left to right, latitude 90 to -90 top to bottom.\n")
    f.write("%% Made by tools/make_land_mask.sh with GMT %s from GSHHG %s (gmt-gshhg-low),\n"
            % (gmt_version, gshhg_version))
    f.write("% low resolution shorelines, copyright the GMT Team, LGPL-3+.\n")
    for row in rows:
        f.write(row + "\n")
PY
echo "wrote $out"
