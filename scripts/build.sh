#!/usr/bin/env bash
# Configures and builds one build folder: build.sh <folder> [extra cmake arguments...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"
shift

# ccache keyed on paths relative to the checkout, so clones and worktrees share compiled JUCE.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The precompiled headers: ccache caches the files that use them only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# TONEWISP_JOBS limits the compile jobs where several builds share the machine.
jobs="${TONEWISP_JOBS:-$(nproc)}"
cmake -S "$here" -B "$dir" -G Ninja "$@"
cmake --build "$dir" --parallel "$jobs"
