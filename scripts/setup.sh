#!/usr/bin/env bash
# Installs everything the build, the run and the tests need. Idempotent and quiet
# when nothing is missing. Runs as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates curl
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libbrotli-dev nlohmann-json3-dev libsqlite3-dev libssl-dev libsodium-dev
  libboost-dev libcpp-httplib-dev libgtest-dev googletest libicu-dev
  libpng-dev libjpeg62-turbo-dev libqrencode-dev libpq-dev postgresql postgresql-contrib
  libxlsxwriter-dev python3-openpyxl xdotool
  nodejs npm
  xvfb xauth x11-utils openbox webkit2gtk-driver chromium fonts-noto-cjk sqlite3
  clang-format clang-tidy clang libclang-rt-14-dev
)

# Nothing to ask dpkg when this list was found installed after dpkg's database last changed.
apt_stamp=node_modules/.setup-apt-stamp
wanted=$(printf '%s\n' "${APT_PACKAGES[@]}")
missing=()
if [[ ! -f "$apt_stamp" || /var/lib/dpkg/status -nt "$apt_stamp" || "$(<"$apt_stamp")" != "$wanted" ]]; then
  # One query for the whole list; a package dpkg has never heard of is simply not printed.
  declare -A installed=()
  while read -r name; do installed[$name]=1; done < <(
    dpkg-query -W -f='${Package} ${Status}\n' "${APT_PACKAGES[@]}" 2>/dev/null |
      awk '$2 == "install" && $NF == "installed" { print $1 }'
  )
  for p in "${APT_PACKAGES[@]}"; do
    [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
  done
fi
# A machine may carry its own Node.js outside dpkg; keep it when new enough.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/nodejs/}")
  missing=("${missing[@]/npm/}")
fi
filtered=()
for p in "${missing[@]}"; do [[ -n "$p" ]] && filtered+=("$p"); done

if ((${#filtered[@]})); then
  echo "setup: installing ${filtered[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${filtered[@]}" >/dev/null
fi

# Interface packages: reinstall only when the lock file changed since the last install.
stamp=node_modules/.setup-stamp
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
echo "$wanted" >"$apt_stamp"
