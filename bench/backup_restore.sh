#!/usr/bin/env bash
# Backup and restore of a database of 500,000 orders: ovractl backup and
# ovractl restore (Firebird's services, embedded engine, verbose output read
# as progress) against gbak on the same file, in the same run. Prints the
# median and the best of each, and their ratios.
#
#   bench/backup_restore.sh [FOLDER] [ROUNDS]
#
# FOLDER (default build/bench-backup) holds the database and the backups;
# ROUNDS (default 3) runs of each, interleaved.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$here/build/bench-backup}"
rounds="${2:-3}"
ovractl="$here/build/bin/ovractl"
[ -x "$ovractl" ] || { echo "build ovractl first (scripts/build)" >&2; exit 1; }
mkdir -p "$folder/lock"
folder="$(cd "$folder" && pwd)"
# A lock folder of the benchmark's own: an embedded run as root leaves files
# in the default one that a server run by hand could not open.
export FIREBIRD_LOCK="$folder/lock"
export OVRA_NO_KEYCHAIN=1
settings="$folder/ovraclient.ini"
db="$folder/orders.fdb"

if [ ! -f "$db" ]; then
  echo "Making $db with 500,000 orders . . ."
  "$ovractl" create-database "$db" --demo --settings "$settings" >/dev/null
  # 1,000 users, 50 weeks, 10 water years: one order for each.
  isql-fb -q -b -user SYSDBA "$db" <<'EOF'
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE u INTEGER = 1;
  DECLARE w INTEGER;
  DECLARE y INTEGER;
BEGIN
  WHILE (u <= 1000) DO
  BEGIN
    w = 1;
    WHILE (w <= 50) DO
    BEGIN
      y = 24;
      WHILE (y <= 33) DO
      BEGIN
        INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, OPENTIME,
          SOD1Q, SOD1H, SON1Q, SON1H, MADQ, MADH, TOTALQ, TOTALH, NOTE)
        VALUES (1, :y, 'U' || LPAD(:u, 4, '0'), :w, 'O', 'K', '08:00',
          120, 12, 120, 12, 80, 6, 3360, 30, 'Bench order');
        y = y + 1;
      END
      w = w + 1;
    END
    u = u + 1;
  END
END^
SET TERM ;^
COMMIT;
EOF
fi
echo "Orders: $(echo 'SELECT COUNT(*) FROM T_ORDERS;' | isql-fb -q -b -user SYSDBA "$db" |
  awk 'NF == 1 && $1 ~ /^[0-9]+$/ {print $1}')"
echo "Database: $(du -h "$db" | cut -f1)"

# Seconds a command takes, its output kept aside.
timed() {
  local start end
  start="$(date +%s.%N)"
  "$@" >"$folder/last.log" 2>&1 || { cat "$folder/last.log" >&2; exit 1; }
  end="$(date +%s.%N)"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}

median() {
  tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

ob="" gb="" orr="" gr=""
for i in $(seq 1 "$rounds"); do
  rm -f "$folder/ovractl.fbk" "$folder/gbak.fbk"
  ob="$ob $(timed "$ovractl" backup "$folder/ovractl.fbk" --database "$db" --settings "$settings")"
  gb="$gb $(timed gbak -b -user SYSDBA "$db" "$folder/gbak.fbk")"
  orr="$orr $(timed "$ovractl" restore "$folder/ovractl.fbk" "$folder/restored-ovractl.fdb" \
    --replace --settings "$settings")"
  gr="$gr $(timed gbak -c -rep -user SYSDBA "$folder/gbak.fbk" "$folder/restored-gbak.fdb")"
done

best() {
  tr ' ' '\n' | sed '/^$/d' | sort -g | head -1
}

report() {
  local name="$1" ours theirs ours_best theirs_best
  ours="$(echo "$2" | median)"
  theirs="$(echo "$3" | median)"
  ours_best="$(echo "$2" | best)"
  theirs_best="$(echo "$3" | best)"
  printf '%-8s median: ovractl %6.2f s, gbak %6.2f s, ratio %.2f;' "$name" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {print a / b}')"
  printf ' best: ovractl %6.2f s, gbak %6.2f s, ratio %.2f (%s rounds)\n' "$ours_best" \
    "$theirs_best" "$(awk -v a="$ours_best" -v b="$theirs_best" 'BEGIN {print a / b}')" "$rounds"
}
echo "Backup size: ovractl $(du -h "$folder/ovractl.fbk" | cut -f1)," \
  "gbak $(du -h "$folder/gbak.fbk" | cut -f1)"
report backup "$ob" "$gb"
report restore "$orr" "$gr"
