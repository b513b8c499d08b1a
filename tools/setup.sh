#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine lacks to build, run and test
# the app. Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

DEBS=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  nlohmann-json3-dev libfmt-dev libbrotli-dev libcurl4-openssl-dev libssl-dev libsecret-1-dev libsecret-tools libidn2-dev openssl
  libgtest-dev googletest clang libclang-rt-14-dev
  xvfb xauth openbox dbus dbus-x11 gnome-keyring x11-utils xdotool imagemagick
  chromium libnss3-tools librsvg2-bin nodejs npm
)

missing=()
for p in "${DEBS[@]}"; do
  # Node.js may come from elsewhere than Debian; any node >= 20 will do.
  if [ "$p" = nodejs ] || [ "$p" = npm ]; then
    command -v "${p/nodejs/node}" >/dev/null 2>&1 && continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Native npm modules build against the installed Node's own headers; node-gyp
# would otherwise try to download them, and only the registry is reachable.
if [ -f /usr/include/node/node.h ]; then export npm_config_nodedir=/usr; fi

# npm projects: install exactly what the lock files say, only when they changed.
for dir in ui tests/e2e tools/standin bench third_party/sqlite; do
  [ -f "$dir/package.json" ] || continue
  stamp="$dir/node_modules/.setup-stamp"
  sum=$(cat "$dir/package.json" "$dir/package-lock.json" 2>/dev/null | sha256sum | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
    echo "setup: npm install in $dir"
    if [ -f "$dir/package-lock.json" ]; then
      # third_party/sqlite only carries the SQLite source; nothing is built there.
      extra=(); [ "$dir" = third_party/sqlite ] && extra=(--ignore-scripts)
      (cd "$dir" && npm ci "${extra[@]}" --no-audit --no-fund --loglevel=error)
    else
      (cd "$dir" && npm install --no-audit --no-fund --loglevel=error)
    fi
    mkdir -p "$dir/node_modules"
    echo "$sum" > "$stamp"
  fi
done
