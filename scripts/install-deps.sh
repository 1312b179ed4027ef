#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Skips the package
# manager when everything is there already. clang-format checks the layout of the sources,
# help2man writes the manual pages, lintian checks the .deb, and zsh and fish let the tests
# try the shell completions.
set -euo pipefail
packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
          qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
          ffmpeg fonts-wqy-microhei fonts-droid-fallback fonts-noto-color-emoji fontconfig libfontconfig-dev xvfb xauth python3 desktop-file-utils appstream
          gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
          gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav mkvtoolnix
          slurmctld slurmd slurm-client munge
          clang-format-14 help2man lintian zsh fish)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
