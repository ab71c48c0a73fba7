#!/usr/bin/env bash
# Installs what is missing, builds the standalone program and starts it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

exec "$here/build/Tonewisp_artefacts/RelWithDebInfo/Standalone/Tonewisp" "$@"
