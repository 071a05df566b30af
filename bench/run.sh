#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Not part of `make test`.
set -euo pipefail
cd "$(dirname "$0")"
echo "== interface: first-screen size =="
node interface-size.mjs
echo
echo "== interface: data table render and sort =="
node datatable.mjs
echo
echo "== service: GET /api/v1/auth/status vs nginx =="
bash service.sh
echo
echo "== service: auth status and inventory list alone and beside 500 slow connections =="
bash slow_clients.sh
echo
echo "== service: 64 concurrent wrong sign-ins: memory and a signed-in user's list =="
bash sign_in_burst.sh
echo
echo "== interface: inventory page of 100 rows =="
node inventory.mjs
echo
echo "== interface: account entry open and save =="
node account_entry.mjs
echo
echo "== interface: preparing a 12-megapixel picture for upload =="
node picture_preparation.mjs
echo
echo "== service: inventory list at 100 000 and 1 000 000 accounts, SQLite beside PostgreSQL =="
bash accounts_list.sh
echo
echo "== service: workbook export of 100 000 accounts: time and peak memory =="
bash export.sh
echo
echo "== service: account creates per second, 16 clients, SQLite and PostgreSQL =="
bash write_throughput.sh
echo
echo "== service: platform-task runner through the gateway vs plain platform reads =="
bash dispatch.sh
echo
echo "== desktop shell: start-up time and memory vs a minimal GTK + WebKitGTK program =="
xvfb-run -a -s "-screen 0 1600x1000x24" bash shell.sh
