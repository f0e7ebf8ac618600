#!/usr/bin/env bash
# Installs the Debian 12 packages Sortilo needs to build, test and run.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  g++ cmake make libgtest-dev \
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev qt6-translations-l10n \
  xvfb xauth openbox imagemagick python3 desktop-file-utils parallel \
  clang libclang-rt-14-dev
